-- The trail and the corrective actions of a file take no UPDATE and no DELETE. Read by the
-- template build after Default.sql and by the program for a database made before them; each
-- trigger ends with a line "END;".
CREATE TRIGGER IF NOT EXISTS AuditTrailNoUpdate BEFORE UPDATE ON AuditTrail
BEGIN
    SELECT RAISE(ABORT, 'the audit trail cannot be changed');
END;
CREATE TRIGGER IF NOT EXISTS AuditTrailNoDelete BEFORE DELETE ON AuditTrail
BEGIN
    SELECT RAISE(ABORT, 'the audit trail cannot be changed');
END;
CREATE TRIGGER IF NOT EXISTS CorrectiveActionsNoUpdate BEFORE UPDATE ON CorrectiveActions
BEGIN
    SELECT RAISE(ABORT, 'a corrective action cannot be changed');
END;
CREATE TRIGGER IF NOT EXISTS CorrectiveActionsNoDelete BEFORE DELETE ON CorrectiveActions
BEGIN
    SELECT RAISE(ABORT, 'a corrective action cannot be changed');
END;
