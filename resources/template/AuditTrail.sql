-- AuditTrail: who changed what, when and why, one row per entry. Seq runs 1, 2, 3...
-- without gaps; Hash is SHA-256 (hex) over the previous entry's Hash and this entry's
-- fields (docs/audit-trail.md gives the serialisation). Rows are only ever inserted:
-- on a file, the triggers of AuditTriggers.sql refuse UPDATE and DELETE; on a server,
-- the program's role is granted INSERT and SELECT only.
CREATE TABLE IF NOT EXISTS AuditTrail (
    Seq       INTEGER PRIMARY KEY,
    Time      VARCHAR(20)  NOT NULL DEFAULT '',  -- UTC, 2026-12-13T15:24:05Z
    OsUser    VARCHAR(64)  NOT NULL DEFAULT '',
    AppUser   VARCHAR(20)  NOT NULL DEFAULT '',
    Host      VARCHAR(255) NOT NULL DEFAULT '',
    Program   VARCHAR(64)  NOT NULL DEFAULT '',  -- name and version
    Action    VARCHAR(32)  NOT NULL DEFAULT '',
    TableName VARCHAR(64)  NOT NULL DEFAULT '',
    RecordKey VARCHAR(64)  NOT NULL DEFAULT '',
    FieldName VARCHAR(64)  NOT NULL DEFAULT '',
    OldValue  LONGCHAR     NOT NULL DEFAULT '',
    NewValue  LONGCHAR     NOT NULL DEFAULT '',
    Reason    LONGCHAR     NOT NULL DEFAULT '',
    Hash      VARCHAR(64)  NOT NULL DEFAULT ''
);

-- CorrectiveActions: what was done about a Caution or Fail result. Rows are never edited;
-- a later action follows an earlier one.
CREATE TABLE IF NOT EXISTS CorrectiveActions (
    UID       INTEGER PRIMARY KEY,
    ResultID  VARCHAR(32)  NOT NULL DEFAULT '',
    Time      VARCHAR(20)  NOT NULL DEFAULT '',
    AppUser   VARCHAR(20)  NOT NULL DEFAULT '',
    OsUser    VARCHAR(64)  NOT NULL DEFAULT '',
    Action    LONGCHAR     NOT NULL DEFAULT '',
    Category  VARCHAR(32)  NOT NULL DEFAULT '',
    Retest    VARCHAR(32)  NOT NULL DEFAULT ''
);

-- AuditOptions: the administrator's choices about the trail, by name ("AskReason": '1' asks
-- for a reason when results change; absent means '1').
CREATE TABLE IF NOT EXISTS AuditOptions (
    Name      VARCHAR(64)  PRIMARY KEY,
    Value     VARCHAR(64)  NOT NULL DEFAULT ''
);
