-- Identifier counters: each table's NextUID starts just beyond its largest built-in UID,
-- computed here so that adding a built-in row can never leave a counter behind it.
-- Units rows take the Unit's serial number as their UID; their counter only moves when
-- a merge reserves UIDs beyond the largest one present.
INSERT INTO Pages ("Table", NextUID) SELECT 'Results',   CAST(MAX(UID) + 1 AS TEXT) FROM Results;
INSERT INTO Pages ("Table", NextUID) SELECT 'Users',     CAST(MAX(UID) + 1 AS TEXT) FROM Users;
INSERT INTO Pages ("Table", NextUID) SELECT 'WorkList',  CAST(MAX(UID) + 1 AS TEXT) FROM WorkList;
INSERT INTO Pages ("Table", NextUID) SELECT 'Locations', CAST(MAX(UID) + 1 AS TEXT) FROM Locations;
INSERT INTO Pages ("Table", NextUID) SELECT 'TestPlans', CAST(MAX(UID) + 1 AS TEXT) FROM TestPlans;
INSERT INTO Pages ("Table", NextUID) SELECT 'Sites',     CAST(MAX(UID) + 1 AS TEXT) FROM Sites;
INSERT INTO Pages ("Table", NextUID) SELECT 'Protocols', CAST(MAX(UID) + 1 AS TEXT) FROM Protocols;
INSERT INTO Pages ("Table", NextUID) SELECT 'Assays',    CAST(MAX(UID) + 1 AS TEXT) FROM Assays;
INSERT INTO Pages ("Table", NextUID) SELECT 'Units',     CAST(MAX(UID) + 1 AS TEXT) FROM Units;
INSERT INTO Pages ("Table", NextUID) SELECT 'Filters',   CAST(MAX(UID) + 1 AS TEXT) FROM Filters;
INSERT INTO Pages ("Table", NextUID) SELECT 'Settings',  CAST(MAX(UID) + 1 AS TEXT) FROM Settings;
