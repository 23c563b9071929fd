-- Sites: operational sites. Users, locations, test plans and Units belong to one.
CREATE TABLE Sites (
    UID         INTEGER PRIMARY KEY,
    Name        VARCHAR(50) DEFAULT '',  -- reference field
    Description VARCHAR(50) DEFAULT '',  -- shown beside the name when a site is chosen
    Notes       LONGCHAR    DEFAULT '',
    Locked      VARCHAR(1)  DEFAULT ''
);

INSERT INTO ColumnInfo (TableName, ColumnName, Remarks) VALUES
    ('Sites', 'UID',         '$;*;N'),
    ('Sites', 'Name',        'Site;;S;1;MAX_NAME_SIZE'),
    ('Sites', 'Description', 'Description;;S;0;MAX_NAME_SIZE'),
    ('Sites', 'Notes',       'Notes;;S;0;MAX_NOTE_SIZE'),
    ('Sites', 'Locked',      '$;*;B');

INSERT INTO Sites (UID, Name, Locked) VALUES (0, '(NEW <UID>)', '0');

-- Site 1 stands for every site: a user of site 1 is sent to every Unit, and new users,
-- locations, test plans and Units start in it. Locked, so it keeps its meaning.
INSERT INTO Sites (UID, Name, Description, Locked)
    VALUES (1, 'All Sites', 'Every operational site', '1');
