-- Users: user IDs of the Units and of this application.
--
-- No built-in user: the application creates the ADMIN user when an administrator is
-- first needed, with a password chosen then. Only the code of a password is stored
-- (CRC-32, 0 for none), never the password.
CREATE TABLE Users (
    UID          INTEGER PRIMARY KEY,
    ID           VARCHAR(5)   DEFAULT '',  -- digits and capitals; name and reference field
    Name         VARCHAR(20)  DEFAULT '',
    Password     VARCHAR(11)  DEFAULT '',  -- password code, signed 32-bit
    Active       VARCHAR(1)   DEFAULT '',  -- sent to the Units
    Site         VARCHAR(11)  DEFAULT '',  -- Sites.UID; 1 reaches every Unit
    Restrictions VARCHAR(128) DEFAULT '',  -- restriction keywords separated by ';'
    AppUser      VARCHAR(1)   DEFAULT '',  -- may log in to this application
    Locked       VARCHAR(1)   DEFAULT ''
);

INSERT INTO ColumnInfo (TableName, ColumnName, Remarks) VALUES
    ('Users', 'UID',          '$;*;N'),
    ('Users', 'ID',           'User ID;C;S;1;MAX_USER_ID'),
    ('Users', 'Name',         'User Name;;S;0;MAX_USER_NAME'),
    ('Users', 'Password',     'Password;C;UP;0;1'),
    ('Users', 'Active',       'Active;C;B;0;1'),
    ('Users', 'Site',         'Site;;SU;0;1'),
    ('Users', 'Restrictions', 'Unit Restrictions;;UR;0;1'),
    ('Users', 'AppUser',      'App User;C;B;0;1'),
    ('Users', 'Locked',       '$;*;B');

-- Default record. '<UID>' in the name field is replaced by the new row's UID, which
-- keeps the ID within its five characters up to UID 99999.
INSERT INTO Users (UID, ID, Password, Active, Site, AppUser, Locked)
    VALUES (0, '<UID>', '0', '1', '1', '0', '0');
