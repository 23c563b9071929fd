/*
 * Creates and checks the two partial indexes on Results that the reports read: ResultsDatedByMonth
 * and ResultsUndated. On a PostgreSQL server their statements are built here. On a file they are
 * read from the template's embedded SQL. ValidTimeDateTerm gives each dialect's test for a
 * ten-digit TimeDate, so that the reports' WHERE clauses can repeat the index predicates.
 */
#include "db/ReportIndexes.h"

#include "db/W32Database.h"

#include <QFile>
#include <QStringList>

// Q_INIT_RESOURCE must be used outside any namespace, so it is wrapped here, before the anonymous
// namespace.
static void LoadReportIndexSource() {
    Q_INIT_RESOURCE(dbtemplate);
}

namespace {
// The server's forms of ResultsDatedByMonth and ResultsUndated (see ReportIndexes.sql).
QStringList ServerStatements() {
    const QString valid = ValidTimeDateTerm(true);
    // substr(TimeDate, 1, 4) is the YYMM part of a stored date, which groups results by month.
    return {QStringLiteral("CREATE INDEX IF NOT EXISTS \"ResultsDatedByMonth\" ON \"Results\" "
                           "(\"Site\", \"Location\", substr(\"TimeDate\", 1, 4), \"Status\", "
                           "\"TimeDate\") WHERE \"UID\" <> 0 AND %1")
                .arg(valid),
            QStringLiteral("CREATE INDEX IF NOT EXISTS \"ResultsUndated\" ON \"Results\" "
                           "(\"Site\") WHERE \"UID\" <> 0 AND NOT COALESCE(%1, 1 = 0)")
                .arg(valid)};
}

// The statements of the template's source: each ends with ';' at the end of a line.
QStringList FileStatements() {
    LoadReportIndexSource();
    QFile source(QStringLiteral(":/template/ReportIndexes.sql"));
    // A missing resource gives an empty list, which EnsureReportIndexes reports as the source
    // being missing.
    if (!source.open(QIODevice::ReadOnly)) return {};
    QStringList statements;
    QString current;
    for (const QString& line : QString::fromUtf8(source.readAll()).split('\n')) {
        // Only whole comment lines are skipped. A comment after code on the same line stays in the
        // statement.
        if (line.trimmed().startsWith(QLatin1String("--"))) continue;
        current += line + '\n';
        // Lines accumulate until one ends with ';'. The trimmed statement loses that final ';'.
        // Text after the last ';' is never added.
        if (line.trimmed().endsWith(';')) {
            statements << current.trimmed().chopped(1);
            current.clear();
        }
    }
    return statements;
}
} // namespace

QString ValidTimeDateTerm(bool server) {
    // The file form tests the length and that no character outside 0–9 matches the GLOB, because
    // SQLite has no built-in regular-expression operator.
    return server ? QStringLiteral("\"TimeDate\" ~ '^[0-9]{10}$'")
                  : QStringLiteral("(length(\"TimeDate\") = 10 AND \"TimeDate\" NOT GLOB "
                                   "'*[^0-9]*')");
}

bool HasReportIndexes(CW32Database& db) {
    std::vector<CW32DatabaseRecord> rows;
    const QString sql =
        db.IsServer()
            ? QStringLiteral("SELECT count(*) FROM pg_indexes WHERE schemaname = "
                             "current_schema() AND indexname IN ('ResultsDatedByMonth', "
                             "'ResultsUndated')")
            : QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                             "('ResultsDatedByMonth', 'ResultsUndated')");
    // True only when the count is exactly "2". A failing query counts as the indexes being absent.
    return db.QueryData(rows, sql) && !rows.empty() && rows[0].GetValue(0) == QLatin1String("2");
}

bool EnsureReportIndexes(CW32Database& db, QString* error) {
    const QStringList statements = db.IsServer() ? ServerStatements() : FileStatements();
    if (statements.isEmpty()) {
        if (error) *error = QStringLiteral("the indexes' source is missing");
        return false;
    }
    // Stops at the first failing statement. Indexes already created stay, and the server
    // statements' IF NOT EXISTS lets a later run go past them.
    for (const QString& statement : statements)
        if (!db.QueryAction(statement)) {
            if (error) *error = db.LastError();
            return false;
        }
    return true;
}
