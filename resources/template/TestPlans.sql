-- TestPlans: named sampling plans. The application reads only the name; the other
-- columns describe the plan for the people who keep it.
CREATE TABLE TestPlans (
    UID         INTEGER PRIMARY KEY,
    Name        VARCHAR(50) DEFAULT '',  -- name field
    Description VARCHAR(50) DEFAULT '',
    Site        VARCHAR(11) DEFAULT '',  -- Sites.UID
    Notes       LONGCHAR    DEFAULT '',
    Locked      VARCHAR(1)  DEFAULT ''
);

INSERT INTO ColumnInfo (TableName, ColumnName, Remarks) VALUES
    ('TestPlans', 'UID',         '$;*;N'),
    ('TestPlans', 'Name',        'Test Plan;;S;1;MAX_NAME_SIZE'),
    ('TestPlans', 'Description', 'Description;;S;0;MAX_NAME_SIZE'),
    ('TestPlans', 'Site',        'Site;;SU;0;1'),
    ('TestPlans', 'Notes',       'Notes;;S;0;MAX_NOTE_SIZE'),
    ('TestPlans', 'Locked',      '$;*;B');

INSERT INTO TestPlans (UID, Name, Site, Locked) VALUES (0, '(NEW <UID>)', '1', '0');
