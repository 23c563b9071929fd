// summary: counted per group, period and status in the database; weeks are folded from days
// here, as the ISO week-numbering year is not something both databases compute alike.
#include "db/ReportIndexes.h"
#include "db/W32Database.h"
#include "reports/core/ReportGroups.h"
#include "reports/core/ReportKinds.h"
#include "reports/core/ReportRules.h"
#include "reports/core/ReportSource.h"

#include <algorithm>

namespace {
// Sites and locations are grouped by both, months by their TimeDate prefix, as the reports'
// index orders its entries: the database then reads the index in its order instead of the
// table, and sorts nothing. Coarser keys and periods are folded from these here.
QStringList GroupColumns(ReportGroup by) {
    if (by == ReportGroup::Site || by == ReportGroup::Location)
        return ReportGroups::KeyColumns(ReportGroup::Location);
    return ReportGroups::KeyColumns(by);
}

int GroupPrefixLength(ReportPeriod period) {
    return std::max(PeriodPrefixLength(period), PeriodPrefixLength(ReportPeriod::Month));
}

constexpr const char* kUndatedPeriod = "?";

// With the reports' indexes the undated results are counted from their own index; without
// them, in the same pass over the table as the period '?' (the range narrows only the dated).
QString SummarySql(const ReportSource& source, bool indexed, const QStringList& columns,
                   QVariantList& values) {
    QStringList quoted;
    for (const QString& column : columns)
        quoted << CW32Database::QuoteName(column);
    QString period = QStringLiteral("substr(\"TimeDate\", 1, %1)")
                         .arg(GroupPrefixLength(source.Options().m_period));
    QString where;
    if (indexed) {
        where = source.Where(true, values);
    } else {
        period = QStringLiteral("CASE WHEN %1 THEN %2 ELSE '%3' END")
                     .arg(source.ValidTime(), period, QLatin1String(kUndatedPeriod));
        where = QStringLiteral("WHERE ") + source.NameTerms(values);
        const QString range = source.RangeTerms(values);
        if (!range.isEmpty())
            where += QStringLiteral(" AND (NOT COALESCE(%1, 1 = 0) OR (%2))")
                         .arg(source.ValidTime(), range);
    }
    return QStringLiteral(
               "SELECT %1, %2, \"Status\", COUNT(*) FROM \"Results\" %3 GROUP BY %1, %2, "
               "\"Status\"")
        .arg(quoted.join(','), period, where);
}
} // namespace

bool SummaryReport(ReportSource& source, ReportTable& table) {
    const ReportGroup by = source.Options().m_by;
    const QStringList columns = GroupColumns(by);
    const int keyCount = int(ReportGroups::KeyColumns(by).size());
    const int period = int(columns.size());
    const bool indexed = HasReportIndexes(source.Database());
    QVariantList values;
    std::vector<CW32DatabaseRecord> rows;
    if (!source.Query(rows, SummarySql(source, indexed, columns, values), values) ||
        (indexed && !source.CountUndated(table.m_nUndated)))
        return false;
    ReportGroups groups(by, source.Options().m_period);
    for (const CW32DatabaseRecord& row : rows) {
        if (row.GetValue(period) == QLatin1String(kUndatedPeriod)) {
            table.m_nUndated += row.GetValue(period + 2).toLongLong();
            continue;
        }
        QStringList key;
        for (int i = 0; i < keyCount; ++i)
            key << row.GetValue(i);
        const QString status = row.GetValue(period + 1);
        const qint64 count = row.GetValue(period + 2).toLongLong();
        groups.Add(key, row.GetValue(period),
                   {count, HasStatus(status, kPassStatus) ? count : 0,
                    HasStatus(status, kCautionStatus) ? count : 0,
                    HasStatus(status, kFailStatus) ? count : 0});
    }
    groups.Fill(table);
    return true;
}
