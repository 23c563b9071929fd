// The application database on a PostgreSQL server: creating it from the template source,
// replacing its tables in one transaction (upgrade and reset), and the server-side locks of
// synchronisation runs. Moving a database file onto it is ServerCopy's.
#include "db/AuditTrail.h"
#include "db/Q47Database.h"
#include "db/ReportIndexes.h"
#include "db/TemplateSql.h"

namespace {
// What only a database shared by several PCs needs: a result is stored once, whatever PC
// uploads it (the file relies on the upload's check alone).
const char* const kServerStatements[] = {
    "DROP INDEX \"ResultsByResultID\"",
    "CREATE UNIQUE INDEX \"ResultsByResultID\" ON \"Results\" (lower(\"ResultID\"))",
};

// Every table of the template: the eleven, the column catalogue and the counters.
QStringList AllTables() {
    QStringList tables;
    for (int i = 0; i < TBL_COUNT; ++i)
        tables << CQ47Database::TableName(static_cast<Q47Table>(i));
    return tables << QStringLiteral("ColumnInfo") << QStringLiteral("Pages");
}

bool CreateTemplate(CW32Database& db) {
    QStringList statements = TemplateStatements(SqlDialect::Postgres);
    if (statements.isEmpty()) return false;
    for (const char* statement : kServerStatements)
        statements << QLatin1String(statement);
    return db.RunServerStatements(statements) && GuardAuditTables(db) && EnsureReportIndexes(db);
}

// Whether the tables exist, whoever may read them: the catalogue of columns shows only what
// the role has rights on, the relation itself is seen by every role.
bool HasTables(CW32Database& db) {
    std::vector<CW32DatabaseRecord> found;
    return db.QueryData(found, QStringLiteral("SELECT to_regclass('\"Settings\"') IS NOT NULL")) &&
           found.size() == 1 && found[0].GetValue(0) == QLatin1String("true");
}
} // namespace

bool CQ47Database::InitServer(const QString& target, QString* error) {
    CW32Database db;
    if (!db.ConnectServer(true, target)) {
        if (error) *error = db.LastError();
        return false;
    }
    if (HasTables(db)) {
        if (error) {
            *error = QStringLiteral("the database already holds the application's tables");
            // A role without rights on them hears why it could not use them either.
            if (!db.RunServerStatements({QStringLiteral("SELECT 1 FROM \"Settings\" LIMIT 1")}))
                *error += QStringLiteral(", and they cannot be read: %1").arg(db.LastError());
        }
        return false;
    }
    const bool ok = db.BeginTransaction() && CreateTemplate(db) && db.EndTransaction(true);
    if (!ok) {
        const QString reason = db.LastError();
        db.EndTransaction(false);
        if (error) *error = QStringLiteral("the tables could not be created: %1").arg(reason);
    }
    return ok;
}

// Drops the tables and builds them again from the template, then (when upgrading) carries this
// database's data in; all in one transaction, so a failure leaves the server as it was.
bool CQ47Database::ReplaceOnServer(bool keepData, int newVersion) {
    Scope scope(*this, true);
    if (!scope.Ok() || !BeginTransaction()) return false;
    bool ok = true;
    for (const QString& table : AllTables())
        ok = ok && QueryAction(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QuoteName(table)));
    ok = ok && CreateTemplate(*this);
    const bool converting = m_nDbVersion <= 106000 && newVersion >= 106001;
    // The trail keeps its rows: it is not among the tables dropped. The data carried over is
    // one entry, not one per field.
    SetSaveTrail(false);
    for (int i = 0; ok && keepData && i < TBL_COUNT; ++i)
        ok = UpgradeTable(*this, i, converting, newVersion);
    SetSaveTrail(true);
    AuditEntry entry;
    entry.m_strAction =
        keepData ? QStringLiteral("database upgrade") : QStringLiteral("database reset");
    entry.m_strOldValue = QString::number(m_nDbVersion);
    entry.m_strNewValue = QString::number(newVersion);
    ok = ok && AppendAuditEntry(*this, entry, nullptr);
    if (ok) return EndTransaction(true);
    EndTransaction(false);
    return false;
}

bool CQ47Database::IsStoredResult(const QString& resultId) {
    std::vector<CW32DatabaseRecord> found;
    const QString sql =
        IsServer() ? QStringLiteral("SELECT \"UID\" FROM \"Results\" WHERE lower(\"ResultID\") = "
                                    "lower(?) LIMIT 1")
                   : QStringLiteral("SELECT UID FROM Results WHERE ResultID = ? COLLATE NOCASE "
                                    "LIMIT 1");
    return QueryData(found, sql, {resultId}) && !found.empty();
}

std::unique_ptr<CW32Database> CQ47Database::LockOnServer(const QString& name) {
    if (!OnServer()) return nullptr;
    auto holder = std::make_unique<CW32Database>();
    std::vector<CW32DatabaseRecord> rows;
    if (!holder->ConnectServer(true, m_strTarget) ||
        !holder->QueryData(rows, QStringLiteral("SELECT pg_try_advisory_lock(hashtext(?))::text"),
                           {QStringLiteral("pq47:") + name}) ||
        rows.size() != 1 || rows[0].GetValue(0) != QLatin1String("true"))
        return nullptr;
    return holder;
}
