-- Protocols: measurement protocols, sent to the Units with their assay's curve.
--
-- The five band columns are written together by the protocol bands dialog, which
-- checks them as a whole; their page cells only show them. ResultBands holds up to six
-- bands of four entries (lower limit with the protocol's decimals; text of at most 12
-- characters; colour None/BLACK/GREY/BLUE/GREEN/YELLOW/ORANGE/RED; status
-- None/Good/Uncertain/Bad/Flagged/Invalid), PercentBands up to four of the same shape
-- with a whole percentage first; both empty of bands are empty texts.
CREATE TABLE Protocols (
    UID          INTEGER PRIMARY KEY,
    Name         VARCHAR(12) DEFAULT '',  -- reference field
    Description  VARCHAR(40) DEFAULT '',
    Barcode      VARCHAR(16) DEFAULT '',
    Active       VARCHAR(1)  DEFAULT '',  -- only active protocols are sent
    Assay        VARCHAR(11) DEFAULT '',  -- Assays.UID
    Method       VARCHAR(11) DEFAULT '',  -- 0 single tube, 1 control only, 2.. control + n tubes
    Repeat       VARCHAR(11) DEFAULT '',  -- 0 No, 1 Yes, 2 Minimum, 3 Average, 4 Maximum, 5 Multiple
    Scaler       VARCHAR(48) DEFAULT '',
    Type         VARCHAR(11) DEFAULT '',  -- 0 Standard .. 5 Discrete Maximum
    Graph        VARCHAR(1)  DEFAULT '',
    PreZero      VARCHAR(1)  DEFAULT '',
    Kinetic      VARCHAR(1)  DEFAULT '',
    FastData     VARCHAR(11) DEFAULT '',  -- 0 off; else the fast sampling setting
    Tmin         VARCHAR(11) DEFAULT '',  -- measurement times, seconds
    Tmax         VARCHAR(11) DEFAULT '',
    Twindow      VARCHAR(11) DEFAULT '',
    Threshold    VARCHAR(11) DEFAULT '',  -- 0 off
    DPs          VARCHAR(11) DEFAULT '',  -- decimals of readings and results
    Units        VARCHAR(7)  DEFAULT '',
    ResultBands  LONGCHAR    DEFAULT '',
    PercentBands LONGCHAR    DEFAULT '',  -- multi-tube protocols only
    PercentStyle VARCHAR(1)  DEFAULT '',  -- 1 relative to 100 %; empty unless multi-tube
    LimitResult  VARCHAR(1)  DEFAULT '',  -- results limited to the bands' range
    LockStatus   VARCHAR(1)  DEFAULT '',
    Locked       VARCHAR(1)  DEFAULT ''
);

INSERT INTO ColumnInfo (TableName, ColumnName, Remarks) VALUES
    ('Protocols', 'UID',          '$;*;N'),
    ('Protocols', 'Name',         'Protocol;;S;1;MAX_PROTOCOL_NAME'),
    ('Protocols', 'Description',  'Description;;S;0;MAX_PROTOCOL_DESCR'),
    ('Protocols', 'Barcode',      'Barcode;;S;0;MAX_PROTOCOL_BARCODE'),
    ('Protocols', 'Active',       'Active;C;B;0;1'),
    ('Protocols', 'Assay',        'Assay;;AU;0;1'),
    ('Protocols', 'Method',       'Tube Method;;PM;0;8'),
    ('Protocols', 'Repeat',       'Repeat;C;PR;0;5'),
    ('Protocols', 'Scaler',       'Scaler;R;F;0;48;MIN_ASSAY_SCALER;MAX_ASSAY_SCALER'),
    ('Protocols', 'Type',         'Test Type;;PT;0;5'),
    ('Protocols', 'Graph',        'Graph;C;B;0;1'),
    ('Protocols', 'PreZero',      'Pre-Zero;C;B;0;1'),
    ('Protocols', 'Kinetic',      'Kinetic;C;B;0;1'),
    ('Protocols', 'FastData',     'Fast Data;C;PF;0;255'),
    ('Protocols', 'Tmin',         'T Min;R;N;0;MAX_MEAS_DATA_SIZE'),
    ('Protocols', 'Tmax',         'T Max;R;N;0;MAX_MEAS_DATA_SIZE'),
    ('Protocols', 'Twindow',      'T Window;R;N;1;MAX_MEAS_WINDOW_SIZE'),
    ('Protocols', 'Threshold',    'Threshold;R;PF;0;65535'),
    ('Protocols', 'DPs',          'Decimals;C;N;0;MAX_RESULT_DPS'),
    ('Protocols', 'Units',        'Units;C;SL;0;MAX_RESULT_UNITS'),
    ('Protocols', 'ResultBands',  'Result Bands;;PB;0;1'),
    ('Protocols', 'PercentBands', 'Comparison Bands;;PB;0;1'),
    ('Protocols', 'PercentStyle', 'Relative Comparison;C;B'),
    ('Protocols', 'LimitResult',  'Limit Result;C;B'),
    ('Protocols', 'LockStatus',   'Lock Status;C;B'),
    ('Protocols', 'Locked',       '$;*;B');

-- Default record: what a new protocol on a Unit starts with: a single tube, standard
-- test read in RLU over ten seconds with the standard ATP assay, no bands yet.
INSERT INTO Protocols (UID, Name, Active, Assay, Method, Repeat, Scaler, Type, Graph,
                       PreZero, Kinetic, FastData, Tmin, Tmax, Twindow, Threshold, DPs,
                       Units, LimitResult, LockStatus, Locked)
    VALUES (0, '(NEW <UID>)', '1', '1', '0', '0', '1', '0', '0',
            '0', '0', '0', '0', '10', '10', '0', '0',
            'RLU', '0', '0', '0');

-- The standard ATP hygiene test: surface swab read in RLU and graded with the usual
-- thresholds for food-contact surfaces: below 150 clean, 150 to 299 borderline (clean
-- again and retest), 300 and above dirty.
INSERT INTO Protocols (UID, Name, Description, Active, Assay, Method, Repeat, Scaler,
                       Type, Graph, PreZero, Kinetic, FastData, Tmin, Tmax, Twindow,
                       Threshold, DPs, Units, ResultBands, LimitResult, LockStatus, Locked)
    VALUES (1, 'ATP Surface', 'ATP surface hygiene test (RLU)', '1', '1', '0', '0', '1',
            '0', '0', '0', '0', '0', '0', '10', '10',
            '0', '0', 'RLU',
            '0;Pass;GREEN;Good;150;Caution;YELLOW;Uncertain;300;Fail;RED;Bad',
            '0', '0', '1');
