// The application database on a PostgreSQL server: creating it from the template source,
// moving a database file onto it, replacing its tables in one transaction (upgrade and reset),
// and the server-side locks of synchronisation runs.
#include "db/Q47Database.h"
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
    const QStringList statements = TemplateStatements(SqlDialect::Postgres);
    if (statements.isEmpty()) return false;
    for (const QString& statement : statements)
        if (!db.QueryAction(statement)) return false;
    for (const char* statement : kServerStatements)
        if (!db.QueryAction(QLatin1String(statement))) return false;
    return true;
}

bool HasTables(CW32Database& db) {
    QList<CW32DatabaseField> fields;
    return db.ReadFields(QStringLiteral("Settings"), fields);
}
} // namespace

bool CQ47Database::InitServer(const QString& target, QString* error) {
    CW32Database db;
    if (!db.ConnectServer(true, target)) {
        if (error) *error = db.LastError();
        return false;
    }
    if (HasTables(db)) {
        if (error) *error = QStringLiteral("the database already holds the application's tables");
        return false;
    }
    const bool ok = db.BeginTransaction() && CreateTemplate(db) && db.EndTransaction(true);
    if (!ok) {
        db.EndTransaction(false);
        if (error)
            *error = QStringLiteral("the tables could not be created: %1").arg(db.LastError());
    }
    return ok;
}

bool CQ47Database::CopyToServer(const QString& file, const QString& target, QString* error) {
    CW32Database from, into;
    if (!from.ConnectFile(false, file) || !from.CheckIntegrity()) {
        if (error) *error = QStringLiteral("%1 is missing or not a sound database").arg(file);
        return false;
    }
    if (!into.ConnectServer(true, target)) {
        if (error) *error = into.LastError();
        return false;
    }
    if (!HasTables(into)) {
        if (error)
            *error = QStringLiteral("the server database has no tables yet (pq47ctl db init)");
        return false;
    }
    const bool ok = into.BeginTransaction() && MergeAll(into, from) && into.EndTransaction(true);
    if (!ok) {
        into.EndTransaction(false);
        if (error) *error = QStringLiteral("the copy failed; the server was left as it was");
    }
    return ok;
}

bool CQ47Database::MergeAll(CW32Database& into, CW32Database& from) {
    for (int i = 0; i < TBL_COUNT; ++i) {
        const QString name = TableName(static_cast<Q47Table>(i));
        CW32DatabaseTable source(name), target(name);
        if (!from.ReadTable(source)) continue; // the source lacks it
        if (!into.ReadTable(target) || !into.MergeTableData(target, source, true) ||
            !into.SaveTable(target))
            return false;
    }
    return true;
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
    for (int i = 0; ok && keepData && i < TBL_COUNT; ++i)
        ok = UpgradeTable(*this, i, converting, newVersion);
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
