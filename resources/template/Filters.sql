-- Filters: saved filter definitions of the pages. Fields, Titles, Filtering and Sorting
-- are parallel lists separated by ';', entry i of each describing column i; all four are
-- edited together in the filter definition dialog.
CREATE TABLE Filters (
    UID       INTEGER PRIMARY KEY,
    Page      VARCHAR(32) DEFAULT '',  -- caption of the page: Results, Users, Test Plans ...
    Name      VARCHAR(50) DEFAULT '',  -- name field
    Fields    LONGCHAR    DEFAULT '',
    Titles    LONGCHAR    DEFAULT '',
    Filtering LONGCHAR    DEFAULT '',
    Sorting   LONGCHAR    DEFAULT ''
);

INSERT INTO ColumnInfo (TableName, ColumnName, Remarks) VALUES
    ('Filters', 'UID',       '$;*;N'),
    ('Filters', 'Page',      'Page;;S'),
    ('Filters', 'Name',      'Filter Name;;S;1;MAX_NAME_SIZE'),
    ('Filters', 'Fields',    'Columns;;FD;0;1'),
    ('Filters', 'Titles',    'Column Titles;;FD;0;1'),
    ('Filters', 'Filtering', 'Filtering;;FD;0;1'),
    ('Filters', 'Sorting',   'Sorting;;FD;0;1');

-- Default record: filters are made by saving a page's view under a name, never empty.
INSERT INTO Filters (UID) VALUES (0);
