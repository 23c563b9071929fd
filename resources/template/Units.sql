-- Units: one row per Unit ever synchronised. A row's UID is the Unit's serial number,
-- given when the Unit is first seen, not taken from the counter; so the page adds no
-- rows of its own.
CREATE TABLE Units (
    UID          INTEGER PRIMARY KEY,
    Name         VARCHAR(30) DEFAULT '',  -- the Unit's name, written into it at every sync
    SerialNumber VARCHAR(10) DEFAULT '',  -- six digits ("%06d"); the row is found by it
    Site         VARCHAR(11) DEFAULT '',  -- Sites.UID; name field
    Connectivity VARCHAR(11) DEFAULT '',  -- 0 USB, 1 Wi-Fi via router
    Address      LONGCHAR    DEFAULT '',  -- IP;mask;gateway;SSID;scrambled password
    Synced       VARCHAR(10) DEFAULT '',  -- YYMMDDhhmm of the last synchronisation
    Config       LONGCHAR    DEFAULT ''   -- the Unit's 44-byte configuration, hexadecimal
);

INSERT INTO ColumnInfo (TableName, ColumnName, Remarks) VALUES
    ('Units', 'UID',          '$;*;N'),
    ('Units', 'Name',         'Unit Name;;S;0;MAX_UNIT_NAME'),
    ('Units', 'SerialNumber', 'Serial Number;C;S'),
    ('Units', 'Site',         'Site;;SU;0;1'),
    ('Units', 'Connectivity', 'Connection;C;CT;0;1'),
    ('Units', 'Address',      'Network Address;;CA;0;1'),
    ('Units', 'Synced',       'Last Synchronised;;D'),
    ('Units', 'Config',       '$;*;S');

-- Default record: a newly seen Unit is on USB and belongs to all sites.
INSERT INTO Units (UID, Site, Connectivity) VALUES (0, '1', '0');
