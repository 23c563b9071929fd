// failures: each Fail with the next result of its site, location and protocol and whether any
// later one passed. The follow-up is looked for in every later result, so the date range is
// applied only after the window functions have seen the whole history.
#include "db/W32Database.h"
#include "reports/core/ReportKinds.h"
#include "reports/core/ReportRules.h"
#include "reports/core/ReportSource.h"

namespace {
QString FailuresSql(const ReportSource& source, QVariantList& values) {
    const QString order = QStringLiteral("PARTITION BY \"Site\", \"Location\", \"Protocol\" "
                                         "ORDER BY %1")
                              .arg(source.TimeOrder());
    const QString inner =
        QStringLiteral(
            "SELECT \"ResultID\", \"TimeDate\", \"Site\", \"Location\", \"Protocol\", "
            "\"Result\", \"Band\", \"Status\", LEAD(\"ResultID\") OVER (%1) AS \"NextID\", "
            "LEAD(\"TimeDate\") OVER (%1) AS \"NextTime\", LEAD(\"Status\") OVER (%1) AS "
            "\"NextStatus\", MAX(%2) OVER (%1 ROWS BETWEEN 1 FOLLOWING AND UNBOUNDED FOLLOWING) "
            "AS \"Closed\" FROM \"Results\" %3")
            .arg(order, ReportSource::ClassFlag(kPassStatus), source.Where(false, values));
    QStringList outer{QStringLiteral("TRIM(\"Status\") = '%1'").arg(QLatin1String(kFailStatus))};
    const QString range = source.RangeTerms(values);
    if (!range.isEmpty()) outer << range;
    return QStringLiteral("SELECT \"ResultID\", \"TimeDate\", \"Site\", \"Location\", "
                          "\"Protocol\", \"Result\", \"Band\", \"NextID\", \"NextTime\", "
                          "\"NextStatus\", \"Closed\" FROM (%1) AS f WHERE %2 ORDER BY %3")
        .arg(inner, outer.join(QStringLiteral(" AND ")), source.TimeOrder());
}
} // namespace

bool FailuresReport(ReportSource& source, ReportTable& table) {
    QVariantList values;
    const QString sql = FailuresSql(source, values);
    std::vector<CW32DatabaseRecord> rows;
    if (!source.Query(rows, sql, values)) return false;
    table.m_columns = QStringList{"ResultID",   "Date",         "Site",  "Location",
                                  "Protocol",   "Result",       "Band",  "RetestResultID",
                                  "RetestDate", "RetestStatus", "Closed"};
    for (const CW32DatabaseRecord& row : rows) {
        QStringList cells = row.GetValues().mid(0, 10);
        cells[1] = FormatTimeDate(cells[1]);
        cells[8] = FormatTimeDate(cells[8]);
        // No retest: the next status is empty (NULL) and stays so.
        if (!cells[7].isEmpty()) cells[9] = StatusName(cells[9]);
        cells << (row.GetValue(10) == QLatin1String("1") ? QStringLiteral("yes")
                                                         : QStringLiteral("no"));
        table.m_rows << cells;
    }
    return true;
}
