/*
 * Joins recorded corrective actions to a failures table, keyed by its ResultID column.
 * ReadFailureActions reads every stored action and keeps those of the listed failures in stored
 * order. The other functions take that list and treat it as oldest first, so the last action of a
 * result counts as its latest. AddLatestActions appends one column of text, WithoutActions lists
 * the rows that have no action, and ActionsTable lays out every action as rows.
 */
#include "reports/core/ReportActions.h"

#include "db/CorrectiveActions.h"
#include "db/W32Database.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QSet>

namespace {
// Asks the catalogue whether the table exists: PostgreSQL's to_regclass with the quoted, case-kept
// name, or SQLite's sqlite_master. A failed query counts as no table.
bool HasActionsTable(CW32Database& db) {
    std::vector<CW32DatabaseRecord> rows;
    const QString sql =
        db.IsServer()
            ? QStringLiteral("SELECT (to_regclass('\"CorrectiveActions\"') IS NOT NULL)::int")
            : QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name "
                             "= 'CorrectiveActions'");
    return db.QueryData(rows, sql) && !rows.empty() && rows[0].GetValue(0) == QLatin1String("1");
}

QString ActionText(const CorrectiveAction& latest, int count) {
    const QString text = QStringLiteral("%1: %2").arg(latest.m_strCategory, latest.m_strAction);
    // One action shows as "category: action"; more than one prefixes the count, for example "3
    // actions, the latest …".
    return count == 1 ? text
                      : QCoreApplication::translate("ReportActions", "%1 actions, the latest %2")
                            .arg(count)
                            .arg(text);
}

// "2026-12-13 19:33 UTC" of a stored UTC time; the stored text when it is none.
QString TimeText(const QString& stored) {
    const QDateTime time = QDateTime::fromString(stored, Qt::ISODate);
    return time.isValid()
               ? time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QStringLiteral(" UTC")
               : stored;
}

struct Latest {
    const CorrectiveAction* action = nullptr;
    int count = 0;
};

// Oldest first: the last one seen of a result is its latest.
QHash<QString, Latest> ByResult(const std::vector<CorrectiveAction>& actions) {
    QHash<QString, Latest> latest;
    for (const CorrectiveAction& action : actions) {
        // Holds a pointer into `actions`, which stays valid only while that vector lives
        // unchanged.
        Latest& l = latest[action.m_strResultId];
        l.action = &action;
        ++l.count;
    }
    return latest;
}

} // namespace

bool ReadFailureActions(CW32Database& db, const ReportTable& failures,
                        std::vector<CorrectiveAction>& actions, QString* error) {
    actions.clear();
    std::vector<CorrectiveAction> all;
    // Without the table nothing is read, and the result is an empty list rather than an error.
    if (HasActionsTable(db) && !ReadCorrectiveActions(db, {}, all)) {
        if (error) *error = QStringLiteral("the corrective actions could not be read");
        return false;
    }
    const qsizetype id = failures.m_columns.indexOf(QStringLiteral("ResultID"));
    QSet<QString> failed;
    for (const QStringList& row : failures.m_rows)
        failed.insert(row.value(id));
    for (CorrectiveAction& action : all)
        if (failed.contains(action.m_strResultId)) actions.push_back(std::move(action));
    return true;
}

void AddLatestActions(ReportTable& failures, const std::vector<CorrectiveAction>& actions) {
    const qsizetype id = failures.m_columns.indexOf(QStringLiteral("ResultID"));
    const QHash<QString, Latest> latest = ByResult(actions);
    // The column is appended to the header and to every row, so each row stays as long as the
    // header; unmatched rows get empty text.
    failures.m_columns << QLatin1String(kActionColumn);
    for (QStringList& row : failures.m_rows) {
        const Latest l = latest.value(row.value(id));
        row << (l.action ? ActionText(*l.action, l.count) : QString());
    }
}

QList<int> WithoutActions(const ReportTable& failures,
                          const std::vector<CorrectiveAction>& actions) {
    const qsizetype id = failures.m_columns.indexOf(QStringLiteral("ResultID"));
    const QHash<QString, Latest> latest = ByResult(actions);
    QList<int> rows;
    for (int r = 0; r < failures.m_rows.size(); ++r)
        if (!latest.contains(failures.m_rows[r].value(id))) rows << r;
    return rows;
}

ReportTable ActionsTable(const std::vector<CorrectiveAction>& actions) {
    ReportTable table;
    table.m_columns = QStringList{"ResultID", "Time", "Category", "Action", "Retest", "By"};
    for (const CorrectiveAction& a : actions)
        table.m_rows << QStringList{
            a.m_strResultId, TimeText(a.m_strTime),
            a.m_strCategory, a.m_strAction,
            a.m_strRetest,   a.m_strAppUser.isEmpty() ? a.m_strOsUser : a.m_strAppUser};
    return table;
}
