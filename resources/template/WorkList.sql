-- WorkList: samples scheduled for testing. Sent to the Units; a row goes when the
-- Unit returns a result for it.
CREATE TABLE WorkList (
    UID       INTEGER PRIMARY KEY,
    SampleID  VARCHAR(16) DEFAULT '',  -- name field
    PatientID VARCHAR(20) DEFAULT '',
    Priority  VARCHAR(11) DEFAULT '',  -- 0 Low, 1 Normal, 2 High, 3 Urgent
    Protocol  VARCHAR(11) DEFAULT '',  -- Protocols.UID
    "User"    VARCHAR(11) DEFAULT '',  -- Users.UID, 0 for any user; quoted: reserved in SQL
    Notes     VARCHAR(20) DEFAULT ''   -- the Unit keeps 20 characters
);

INSERT INTO ColumnInfo (TableName, ColumnName, Remarks) VALUES
    ('WorkList', 'UID',       '$;*;N'),
    ('WorkList', 'SampleID',  'Sample ID;;S;1;MAX_SAMPLEID_SIZE'),
    ('WorkList', 'PatientID', 'Patient ID;;S;0;MAX_PATIENTID_SIZE'),
    ('WorkList', 'Priority',  'Priority;C;WP;0;3'),
    ('WorkList', 'Protocol',  'Protocol;;PU;0;1'),
    ('WorkList', 'User',      'User ID;C;UU;0;1'),
    ('WorkList', 'Notes',     'Notes;;S;0;20');

-- Default record: normal priority, the standard protocol, any user.
INSERT INTO WorkList (UID, SampleID, Priority, Protocol, "User")
    VALUES (0, '(NEW <UID>)', '1', '1', '0');
