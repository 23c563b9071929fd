-- Default.mdb: the template database that ships with the application.
--
-- Built by resources/CMakeLists.txt with the sqlite3 shell, run in this folder:
--     sqlite3 -bail Default.mdb.tmp ".read Default.sql"
-- The ".mdb" name is kept for installers, scripts and /dbmerge; the file is SQLite.
--
-- What the template carries:
--   * the eleven application tables, in the order every loop over all tables follows;
--   * ColumnInfo, the column descriptions the pages read their titles, alignment,
--     type codes and limits from (SQLite has no column remarks of its own);
--   * Pages, the identifier counters;
--   * AuditTrail and CorrectiveActions (their triggers come from AuditTriggers.sql, read
--     after this file by the build and by the program);
--   * in every application table a row with UID 0, the default record that new rows
--     are made from, and the built-in rows a fresh site needs (marked Locked = 1, so an
--     upgrade keeps the template's version of them).
--
-- Conventions that the database layer relies on:
--   * The first column of every application table is "UID INTEGER PRIMARY KEY": rows
--     read in numeric UID order and a UID is unique. Every other column is text and is
--     declared either VARCHAR(n), n the largest length a value sensibly takes, or
--     LONGCHAR for texts without a small bound. No other declared types are used.
--   * Values are always written as text literals ('0', '1', '1.5', '2504051405'), never
--     as SQLite numbers; columns default to '' so a row inserted by its key alone holds
--     empty texts, never NULL.
--   * Sizes used throughout: flags VARCHAR(1); integers and UIDs of other tables
--     VARCHAR(11) (a signed 32-bit number); real numbers VARCHAR(48) (a 32-bit float
--     printed with three decimals fits); stored dates VARCHAR(10) (YYMMDDhhmm); named
--     texts the size of their symbolic limit.
--   * A UID of another table is stored as decimal text; '0' means none.

PRAGMA encoding = 'UTF-8';
PRAGMA page_size = 4096;

BEGIN;
.read Catalogue.sql
.read Results.sql
.read Users.sql
.read WorkList.sql
.read Locations.sql
.read TestPlans.sql
.read Sites.sql
.read Protocols.sql
.read Assays.sql
.read Units.sql
.read Filters.sql
.read Settings.sql
.read Counters.sql
.read AuditTrail.sql
COMMIT;
