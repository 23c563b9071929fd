-- Settings: application-wide settings, read from the first row (UID 1). No page shows
-- the table; the administration dialogs edit it.
--
-- The row is not Locked: an upgrade must carry the site's own settings into the new
-- template, and only DBVersion is then set to the template's version.
CREATE TABLE Settings (
    UID           INTEGER PRIMARY KEY,
    DBVersion     VARCHAR(11)  DEFAULT '',  -- major * 100000 + minor * 1000 + revision
    AppCode       VARCHAR(16)  DEFAULT '',  -- databases of other codes are incompatible
    UnitOEM       VARCHAR(11)  DEFAULT '',  -- OEM number written into the Units
    TimeFormat    VARCHAR(11)  DEFAULT '',  -- 0 AM/PM, 1 24H
    DateFormat    VARCHAR(11)  DEFAULT '',  -- 0 YYYY/MM/DD, 1 DD/MM/YYYY, 2 MM/DD/YYYY
    TimeSync      VARCHAR(1)   DEFAULT '',  -- set the Units' clock at synchronisation
    SyncRemove    VARCHAR(1)   DEFAULT '',  -- remove uploaded results from the Unit
    UnitLogin     VARCHAR(1)   DEFAULT '',  -- login on the Unit after power-up
    UnitTimeout   VARCHAR(11)  DEFAULT '',  -- Unit login inactivity timeout, minutes, 0 never
    AppLogin      VARCHAR(1)   DEFAULT '',  -- login to start this application
    AppProtection VARCHAR(11)  DEFAULT '',  -- bit set of administrator-protected features
    Support       VARCHAR(255) DEFAULT ''   -- opened by Help > Support...
);

INSERT INTO ColumnInfo (TableName, ColumnName, Remarks) VALUES
    ('Settings', 'UID',           '$;*;N'),
    ('Settings', 'DBVersion',     'Database Version;R;N'),
    ('Settings', 'AppCode',       'Application Code;C;S'),
    ('Settings', 'UnitOEM',       'Unit OEM;R;N'),
    ('Settings', 'TimeFormat',    'Time Format;C;N'),
    ('Settings', 'DateFormat',    'Date Format;C;N'),
    ('Settings', 'TimeSync',      'Set Unit Time;C;B'),
    ('Settings', 'SyncRemove',    'Remove Uploaded Results;C;B'),
    ('Settings', 'UnitLogin',     'Unit Login;C;B'),
    ('Settings', 'UnitTimeout',   'Unit Login Timeout;R;N'),
    ('Settings', 'AppLogin',      'Application Login;C;B'),
    ('Settings', 'AppProtection', 'Protected Features;R;N'),
    ('Settings', 'Support',       'Support;;S');

-- Default record: the factory settings, without the version and code that identify a
-- database.
INSERT INTO Settings (UID, UnitOEM, TimeFormat, DateFormat, TimeSync, SyncRemove,
                      UnitLogin, UnitTimeout, AppLogin, AppProtection, Support)
    VALUES (0, '0', '1', '1', '1', '1', '0', '0', '0', '0',
            'mailto:support@tavrel-products.example');

-- The settings of a fresh database: version 1.06 revision 1 of the PQ47 schema; the
-- house brand (OEM 0, also the number in the name of a /dbmerge output); 24-hour time
-- and day-first dates; the Units' clocks set and their results removed at every sync;
-- no login and no protected feature until an administrator chooses them. Support is a
-- mailto: address so that opening it starts the e-mail program.
INSERT INTO Settings (UID, DBVersion, AppCode, UnitOEM, TimeFormat, DateFormat, TimeSync,
                      SyncRemove, UnitLogin, UnitTimeout, AppLogin, AppProtection, Support)
    VALUES (1, '106001', 'PQ47', '0', '1', '1', '1',
            '1', '0', '0', '0', '0',
            'mailto:support@tavrel-products.example');
