-- Assays: reagent assays, each a standard curve from the Unit's reading (X, whole RLU
-- from 0 to 16777216) to the reported value (Y), sent with every protocol that uses it.
CREATE TABLE Assays (
    UID         INTEGER PRIMARY KEY,
    Name        VARCHAR(20)  DEFAULT '',  -- reference field
    Description VARCHAR(50)  DEFAULT '',  -- shown beside the name when an assay is chosen
    Type        VARCHAR(11)  DEFAULT '',  -- 0 Luminescence, the only kind
    DataX       VARCHAR(160) DEFAULT '',  -- up to 10 whole numbers separated by ';'
    DataY       VARCHAR(160) DEFAULT '',  -- as many numbers, up to 3 decimals
    DataFit     VARCHAR(11)  DEFAULT '',  -- 0 linear interpolation, the only method
    Locked      VARCHAR(1)   DEFAULT ''
);

INSERT INTO ColumnInfo (TableName, ColumnName, Remarks) VALUES
    ('Assays', 'UID',         '$;*;N'),
    ('Assays', 'Name',        'Assay;;S;1;MAX_ASSAY_NAME'),
    ('Assays', 'Description', 'Description;;S;0;MAX_NAME_SIZE'),
    ('Assays', 'Type',        'Assay Type;C;AT'),
    ('Assays', 'DataX',       'Curve X (RLU);;AD;0;1'),
    ('Assays', 'DataY',       'Curve Y (Reading);;AD;0;1'),
    ('Assays', 'DataFit',     'Data Fit;;AF;0;1'),
    ('Assays', 'Locked',      '$;*;B');

-- Default record: the one-point curve (0, 0) the assay dialog saves for no points.
INSERT INTO Assays (UID, Name, Type, DataX, DataY, DataFit, Locked)
    VALUES (0, '(NEW <UID>)', '0', '0', '0', '0', '0');

-- The standard ATP assay reports the reading as measured: the identity from 0 to the
-- top of the Unit's range, with a point in the range where hygiene results fall.
INSERT INTO Assays (UID, Name, Description, Type, DataX, DataY, DataFit, Locked)
    VALUES (1, 'ATP Standard', 'Standard ATP luciferin-luciferase reagent', '0',
            '0;1000;16777216', '0;1000;16777216', '0', '1');
