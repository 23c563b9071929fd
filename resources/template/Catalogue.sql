-- Catalogue tables: column descriptions and identifier counters.

-- ColumnInfo: the description of each column of an application table, one row per
-- column. Every column has a row, hidden ones included: a column without a description
-- would show up as an untitled, visible column.
--
-- Remarks holds seven parts separated by ';' (trailing parts may be left out):
--   0 title           '$' stands for the column's own name
--   1 alignment       'C' centred, 'R' right, '*' hidden; empty is left
--   2 type code       one or two characters; optionally '@' and a second code naming
--                     the table whose record the text refers to (UU Users, LU Locations,
--                     SU Sites, PU Protocols, AU Assays)
--   3 minimum         integer
--   4 maximum         integer
--   5 minimum value   real
--   6 maximum value   real
-- Parts 3 to 6 may name a symbolic limit (MAX_NAME_SIZE, MAX_PROTOCOL_NAME, ...)
-- instead of a number.
--
-- A column can be edited on its page only when its minimum or maximum is not 0, so
-- the pair is given exactly for the columns a page may change. Its meaning by code:
--   S, SL           length of the text (a minimum of 1 keeps a name from being emptied)
--   N, P, PF        the range of the integer
--   F               length of the text; parts 5 and 6 give the range of the number
--   choice codes    (B, WP, LF, PM, PR, PT) the range of the choice index
--   dialog and      (UP, UR, PB, AD, AF, CT, CA, FD, UU, LU, SU, PU, AU) always 0;1:
--   reference codes the dialog or the list of records decides what is valid
-- D and RS columns, and columns that are the Unit's record of what happened (most of
-- Results), have no editor and carry no limits.
CREATE TABLE ColumnInfo (
    TableName  VARCHAR(64) NOT NULL,
    ColumnName VARCHAR(64) NOT NULL,
    Remarks    LONGCHAR    NOT NULL DEFAULT '',
    PRIMARY KEY (TableName, ColumnName)
);

-- Pages: the next free UID of each application table (one row per table, filled by
-- Counters.sql once the built-in rows exist). "Table" is quoted: it is a keyword.
CREATE TABLE Pages (
    "Table" VARCHAR(64) PRIMARY KEY,
    NextUID VARCHAR(16) NOT NULL DEFAULT '1'
);
