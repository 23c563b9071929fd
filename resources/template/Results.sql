-- Results: one row per test result uploaded from a Unit.
--
-- A row is the Unit's record of a test, so its page shows it but lets only the
-- annotations be changed (patient, sample, notes). Texts that name a record of
-- another table carry that table's code after '@', so the page can go to it.
CREATE TABLE Results (
    UID         INTEGER PRIMARY KEY,
    ResultID    VARCHAR(32) DEFAULT '',  -- unit serial, '-', six-digit result number; unique
    UnitID      VARCHAR(16) DEFAULT '',  -- unit serial text
    TimeDate    VARCHAR(10) DEFAULT '',  -- YYMMDDhhmm
    UserID      VARCHAR(5)  DEFAULT '',  -- Users.ID at the time of the test
    Site        VARCHAR(50) DEFAULT '',  -- Sites.Name of the test's location
    Location    VARCHAR(40) DEFAULT '',  -- Locations.Name
    PatientID   VARCHAR(20) DEFAULT '',
    SampleID    VARCHAR(16) DEFAULT '',
    SampleType  VARCHAR(1)  DEFAULT '',  -- one of "SC1234567", '*' beyond
    Repeat      VARCHAR(11) DEFAULT '',
    Protocol    VARCHAR(12) DEFAULT '',  -- Protocols.Name
    Type        VARCHAR(11) DEFAULT '',  -- protocol type
    TubeReading VARCHAR(48) DEFAULT '',
    TubeUnits   VARCHAR(7)  DEFAULT '',
    Percentage  VARCHAR(48) DEFAULT '',
    Result      VARCHAR(48) DEFAULT '',
    Units       VARCHAR(7)  DEFAULT '',
    Status      VARCHAR(11) DEFAULT '',
    Band        VARCHAR(20) DEFAULT '',
    LLimit      VARCHAR(48) DEFAULT '',
    ULimit      VARCHAR(48) DEFAULT '',
    Notes       LONGCHAR    DEFAULT '',
    KineticRate VARCHAR(48) DEFAULT '',
    KineticData LONGCHAR    DEFAULT ''   -- readings separated by ';'
);

-- The upload asks whether a result is already stored before it adds it, also for results that
-- another program saved since this one read the table; ResultIDs compare without letter case.
CREATE INDEX ResultsByResultID ON Results (ResultID COLLATE NOCASE);

INSERT INTO ColumnInfo (TableName, ColumnName, Remarks) VALUES
    ('Results', 'UID',         '$;*;N'),
    ('Results', 'ResultID',    'Result ID;;S'),
    ('Results', 'UnitID',      'Unit ID;C;S'),
    ('Results', 'TimeDate',    'Test Date;;D'),
    ('Results', 'UserID',      'User ID;C;S@UU'),
    ('Results', 'Site',        'Site;;S@SU'),
    ('Results', 'Location',    'Location;;S@LU'),
    ('Results', 'PatientID',   'Patient ID;;S;0;MAX_PATIENTID_SIZE'),
    ('Results', 'SampleID',    'Sample ID;;S;0;MAX_SAMPLEID_SIZE'),
    ('Results', 'SampleType',  'Sample Type;C;S'),
    ('Results', 'Repeat',      'Repeat;C;N'),
    ('Results', 'Protocol',    'Protocol;;S@PU'),
    ('Results', 'Type',        'Test Type;;PT'),
    ('Results', 'TubeReading', 'Tube Reading;R;F'),
    ('Results', 'TubeUnits',   'Tube Units;C;S'),
    ('Results', 'Percentage',  'Percentage;R;F'),
    ('Results', 'Result',      'Result;R;F'),
    ('Results', 'Units',       'Units;C;S'),
    ('Results', 'Status',      'Status;C;RS'),
    ('Results', 'Band',        'Band;C;S'),
    ('Results', 'LLimit',      'Lower Limit;R;F'),
    ('Results', 'ULimit',      'Upper Limit;R;F'),
    ('Results', 'Notes',       'Notes;;S;0;MAX_NOTE_SIZE'),
    ('Results', 'KineticRate', 'Kinetic Rate;R;F'),
    ('Results', 'KineticData', 'Kinetic Data;;S');

-- Default record: results arrive filled in by the upload, so it stays empty.
INSERT INTO Results (UID) VALUES (0);
