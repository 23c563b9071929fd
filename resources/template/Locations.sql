-- Locations: sampling locations. A test names its location, and the result keeps the
-- location's name and its site's name.
CREATE TABLE Locations (
    UID         INTEGER PRIMARY KEY,
    Name        VARCHAR(40) DEFAULT '',  -- reference field
    Description VARCHAR(50) DEFAULT '',  -- shown beside the name when a location is chosen
    Site        VARCHAR(11) DEFAULT '',  -- Sites.UID
    Frequency   VARCHAR(11) DEFAULT '',  -- how often it is tested: 0 N/A .. 5 Occasional
    Notes       LONGCHAR    DEFAULT '',
    Locked      VARCHAR(1)  DEFAULT ''
);

INSERT INTO ColumnInfo (TableName, ColumnName, Remarks) VALUES
    ('Locations', 'UID',         '$;*;N'),
    ('Locations', 'Name',        'Location;;S;1;MAX_LOCATION_NAME'),
    ('Locations', 'Description', 'Description;;S;0;MAX_NAME_SIZE'),
    ('Locations', 'Site',        'Site;;SU;0;1'),
    ('Locations', 'Frequency',   'Test Frequency;C;LF;0;5'),
    ('Locations', 'Notes',       'Notes;;S;0;MAX_NOTE_SIZE'),
    ('Locations', 'Locked',      '$;*;B');

INSERT INTO Locations (UID, Name, Site, Frequency, Locked)
    VALUES (0, '(NEW <UID>)', '1', '0', '0');
