// failures: each Fail with the next result of its site, location and protocol and whether any
// later one passed. The follow-up is looked for in every later result, so the date range is
// applied only after the window functions have seen the whole history.
#include "db/W32Database.h"
#include "reports/core/ReportFollowUp.h"
#include "reports/core/ReportKinds.h"
#include "reports/core/ReportRows.h"
#include "reports/core/ReportRules.h"
#include "reports/core/ReportSource.h"

namespace {
// Indexes 0 to 6 are what FailureCells copies; Status sits at 7, and the follow-up columns start
// at 8.
const QString kColumns = QStringLiteral("\"ResultID\", \"TimeDate\", \"Site\", \"Location\", "
                                        "\"Protocol\", \"Result\", \"Band\", \"Status\"");

QString FailuresSql(const ReportSource& source, QVariantList& values) {
    // The inner select has no date range and no status filter, so LEAD and the later-pass check
    // run over every named result; both filters sit in the outer query.
    const QString inner = FollowUpSelect(source, kColumns, source.Where(false, values));
    QStringList outer{QStringLiteral("TRIM(\"Status\") = '%1'").arg(QLatin1String(kFailStatus))};
    const QString range = source.RangeTerms(values);
    if (!range.isEmpty()) outer << range;
    // The bound values follow the placeholders' order: the inner names first, then the range's.
    return QStringLiteral("SELECT %1, %2 FROM (%3) AS f WHERE %4 ORDER BY %5")
        .arg(kColumns, QLatin1String(kFollowUpColumns), inner, outer.join(QStringLiteral(" AND ")),
             source.TimeOrder());
}
} // namespace

QString FollowUpSelect(const ReportSource& source, const QString& columns, const QString& where,
                       const QString& partition) {
    const QString order =
        QStringLiteral("PARTITION BY %1\"Site\", \"Location\", \"Protocol\" ORDER BY %2")
            .arg(partition.isEmpty() ? QString() : partition + QStringLiteral(", "),
                 source.TimeOrder());
    // %1 is the window, %2 the pass flag, %3 the columns and %4 the WHERE. Closed is the largest
    // pass flag over the rows after this one, so it is 1 when any later result passed; the last
    // row of a partition has no such rows and gets NULL.
    return QStringLiteral(
               "SELECT %3, LEAD(\"ResultID\") OVER (%1) AS \"NextID\", LEAD(\"TimeDate\") OVER "
               "(%1) AS \"NextTime\", LEAD(\"Status\") OVER (%1) AS \"NextStatus\", MAX(%2) OVER "
               "(%1 ROWS BETWEEN 1 FOLLOWING AND UNBOUNDED FOLLOWING) AS \"Closed\" FROM "
               "\"Results\" %4")
        .arg(order, ReportSource::ClassFlag(kPassStatus), columns, where);
}

QStringList FailureHeaders() {
    return {"ResultID", "Date",           "Site",       "Location",     "Protocol", "Result",
            "Band",     "RetestResultID", "RetestDate", "RetestStatus", "Closed"};
}

QStringList FailureCells(const CW32DatabaseRecord& row, const QList<int>& result, int next) {
    QStringList cells;
    for (const int column : result)
        cells << row.GetValue(column);
    // The second chosen column is TimeDate; it is shown as a date when it is ten digits.
    cells[1] = FormatTimeDate(cells[1]);
    const QString nextId = row.GetValue(next);
    // No retest: the next status is empty (NULL) and stays so.
    const QString nextStatus = row.GetValue(next + 2);
    // Closed reads "yes" only for a stored 1, so 0 and NULL both read "no"; a retest status
    // becomes its name, e.g. 3 gives Bad.
    cells << nextId << FormatTimeDate(row.GetValue(next + 1))
          << (nextId.isEmpty() ? nextStatus : StatusName(nextStatus))
          << (row.GetValue(next + 3) == QLatin1String("1") ? QStringLiteral("yes")
                                                           : QStringLiteral("no"));
    return cells;
}

bool FailuresReport(ReportSource& source, ReportTable& table) {
    QVariantList values;
    const QString sql = FailuresSql(source, values);
    std::vector<CW32DatabaseRecord> rows;
    if (!source.Query(rows, sql, values)) return false;
    table.m_columns = FailureHeaders();
    for (const CW32DatabaseRecord& row : rows)
        table.m_rows << FailureCells(row, {0, 1, 2, 3, 4, 5, 6}, 8);
    return true;
}
