/*
 * Writes a table's pending changes back using SQL built once per save. The SQL is an INSERT of
 * every column, an UPDATE of every column after the first keyed by the first, and a DELETE by the
 * first column. SaveTable picks the server, native or Qt route. SaveTableQt writes the changed
 * records and then the deleted ones between TrailBefore and TrailAfter, inside its own transaction
 * unless the caller already holds one. Failed records are collected as readable assignment lists,
 * which SaveTable shows after the route returns.
 */
#include "db/W32Database.h"

#include "platform/W32Prompt.h"
#include "platform/W32Trace.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
// Example: 3 gives "?, ?, ?"; 0 gives an empty string.
QString Placeholders(int count) {
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

} // namespace

// The assignment list as the person at the screen reads it when an update fails.
QString CW32Database::AssignmentText(const CW32DatabaseTable& table,
                                     const CW32DatabaseRecord& record) {
    QStringList parts;
    // The loop starts at 1, matching the UPDATE's SET list, which leaves out the key.
    for (int i = 1; i < table.GetFieldCount(); ++i) {
        QString value = CW32Database::FormatValue(table.m_fields[i], record.GetValue(i));
        const QString& type = table.m_fields[i].m_strType;
        // Text values are quoted and their single quotes doubled, so it's becomes 'it''s'.
        if (type == QLatin1String("VARCHAR") || type == QLatin1String("LONGCHAR"))
            value = '\'' + QString(value).replace('\'', QStringLiteral("''")) + '\'';
        parts << QStringLiteral("\"%1\"=%2").arg(table.m_fields[i].m_strName, value);
    }
    return parts.join(QStringLiteral(", "));
}

namespace {

// Cached prepared statements of one save, so ten thousand rows parse each statement once.
struct Statements {
    explicit Statements(const QSqlDatabase& db) : insert(db), update(db), remove(db) {}
    QSqlQuery insert, update, remove;
};

} // namespace

// Writes every mark of the table in one transaction. On failure the transaction is rolled
// back and every mark stays as it was, so the next save writes everything again. The records
// that failed are reported together, after the rollback: a message must never hold the file.
bool CW32Database::SaveTable(CW32DatabaseTable& table) {
    // An unchanged table counts as saved and the database is not touched.
    if (!table.m_bChanged) return true;
    if (!IsWritable() || table.GetFieldCount() == 0) return false;
    const SaveSql sql = MakeSaveSql(table);
    W32Trace(lcDb, "CW32Database::SaveTable (\"%s\")\n", qPrintable(table.m_strName));
    QStringList failures;
    // The conflict list is emptied first, so the warning below names only this save's records.
    m_conflicts.clear();
    const bool saved = IsServer()  ? SaveTableServer(table, sql, failures)
                       : m_bNative ? SaveTableNative(table, sql, failures)
                                   : SaveTableQt(table, sql, failures);
    if (!m_conflicts.isEmpty())
        W32Message(QStringLiteral("Another user saved changes to these records of the %1 table "
                                  "after they were read here:\n\n%2\n\nNothing was saved and "
                                  "your changes are kept. Reload the table to see the other "
                                  "changes, then make yours again.")
                       .arg(table.m_strName, m_conflicts.join(QStringLiteral(", "))),
                   W32Icon::Warning);
    if (!failures.isEmpty()) W32Message(failures.join(QStringLiteral("\n\n")), W32Icon::Warning);
    // The save reason is cleared after every attempt, whether or not it succeeded.
    m_strSaveReason.clear();
    if (!saved) return false;
    // Only after success are the new and changed marks of every record reset.
    for (CW32DatabaseRecord& record : table.m_records)
        record.m_bNew = record.m_bChanged = false;
    table.m_deleted.clear();
    table.m_bChanged = false;
    return true;
}

CW32Database::SaveSql CW32Database::MakeSaveSql(const CW32DatabaseTable& table) {
    const QString name = QuoteName(table.m_strName);
    // The first field is the key for both UPDATE and DELETE.
    const QString key = QuoteName(table.m_fields[0].m_strName);
    QStringList columns, assignments;
    for (const CW32DatabaseField& field : table.m_fields)
        columns << QuoteName(field.m_strName);
    for (int i = 1; i < table.GetFieldCount(); ++i)
        assignments << columns[i] + QStringLiteral("=?");
    SaveSql sql;
    sql.insert =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(name, columns.join(QStringLiteral(", ")), Placeholders(table.GetFieldCount()));
    // Example: for fields A, B, C the result is UPDATE t SET B=?, C=? WHERE A=?, with names as
    // QuoteName writes them.
    sql.update = QStringLiteral("UPDATE %1 SET %2 WHERE %3=?")
                     .arg(name, assignments.join(QStringLiteral(", ")), key);
    sql.remove = QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(name, key);
    return sql;
}

bool CW32Database::SaveTableQt(CW32DatabaseTable& table, const SaveSql& sql,
                               QStringList& failures) {
    QSqlDatabase db = Db();
    // A transaction is opened only when none is already running; otherwise this save joins the
    // caller's.
    const bool own = !m_bInTransaction;
    if (own && !db.transaction()) {
        TraceError(QStringLiteral("SaveTable"), db.lastError().text());
        return false;
    }
    // A failing TrailBefore rolls back only a transaction this call opened.
    if (!TrailBefore(table, failures)) {
        if (own) db.rollback();
        return false;
    }
    Statements statements(db);
    bool ok = true;
    for (const CW32DatabaseRecord& record : table.m_records) {
        if (!record.m_bChanged) continue;
        QVariantList values;
        for (int i = 0; i < table.GetFieldCount(); ++i)
            values << FormatValue(table.m_fields[i], record.GetValue(i));
        bool written;
        if (record.m_bNew) {
            written = Execute(statements.insert, sql.insert, values);
        } else {
            // Example: the values [5, x, y] become [x, y, 5], matching the SET placeholders
            // followed by WHERE.
            values.append(values.takeFirst()); // the key goes last, into WHERE
            written = Execute(statements.update, sql.update, values);
        }
        // A failed row does not stop the loop, so every failed row is reported, but the save as a
        // whole then fails.
        if (!written) failures << AssignmentText(table, record);
        ok = ok && written;
    }
    // Deletes run only while everything so far has succeeded. A failed delete stops the rest and
    // adds no failure text.
    for (auto it = table.m_deleted.begin(); ok && it != table.m_deleted.end(); ++it)
        ok = Execute(statements.remove, sql.remove,
                     {FormatValue(table.m_fields[0], it->GetValue(0))});
    // TrailAfter runs only if all the writes succeeded.
    ok = ok && TrailAfter(table, failures);
    // The queries are finished before the transaction ends, so none is still active at commit or
    // rollback.
    statements.insert.finish();
    statements.update.finish();
    statements.remove.finish();
    if (!own) return ok; // the caller's transaction ends as a whole
    // A failed commit is rolled back too, so the database is left as it was before the save.
    if (!ok || !db.commit()) {
        TraceError(QStringLiteral("SaveTable"), db.lastError().text());
        db.rollback();
        return false;
    }
    return true;
}
