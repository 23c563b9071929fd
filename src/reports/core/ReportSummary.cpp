// summary: counted per group and period in the database; weeks are folded from days here, as
// the ISO week-numbering year is not something both databases compute alike.
#include "db/W32Database.h"
#include "reports/core/ReportGroups.h"
#include "reports/core/ReportKinds.h"
#include "reports/core/ReportRules.h"
#include "reports/core/ReportSource.h"

namespace {
constexpr const char* kUndatedPeriod = "?";

// The results without a valid time are counted in the same pass, as the period '?'; the range
// narrows only the dated ones.
QString SummarySql(const ReportSource& source, const QStringList& keys, QVariantList& values) {
    QStringList quoted;
    for (const QString& key : keys)
        quoted << CW32Database::QuoteName(key);
    const int prefix = PeriodPrefixLength(source.Options().m_period);
    const QString period =
        QStringLiteral("CASE WHEN %1 THEN %2 ELSE '%3' END")
            .arg(source.ValidTime(),
                 prefix > 0 ? QStringLiteral("substr(\"TimeDate\", 1, %1)").arg(prefix)
                            : QStringLiteral("''"),
                 QLatin1String(kUndatedPeriod));
    QString where = source.NameTerms(values);
    const QString range = source.RangeTerms(values);
    if (!range.isEmpty())
        where +=
            QStringLiteral(" AND (NOT COALESCE(%1, 1 = 0) OR (%2))").arg(source.ValidTime(), range);
    return QStringLiteral("SELECT %1, %2, COUNT(*), SUM(%3), SUM(%4), SUM(%5) FROM \"Results\" "
                          "WHERE %6 GROUP BY %1, %2")
        .arg(quoted.join(','), period, ReportSource::ClassFlag(kPassStatus),
             ReportSource::ClassFlag(kCautionStatus), ReportSource::ClassFlag(kFailStatus), where);
}

} // namespace

bool SummaryReport(ReportSource& source, ReportTable& table) {
    const ReportGroup by = source.Options().m_by;
    const QStringList keyColumns = ReportGroups::KeyColumns(by);
    const int keyCount = int(keyColumns.size());
    QVariantList values;
    std::vector<CW32DatabaseRecord> rows;
    if (!source.Query(rows, SummarySql(source, keyColumns, values), values)) return false;
    ReportGroups groups(by, source.Options().m_period);
    for (const CW32DatabaseRecord& row : rows) {
        if (row.GetValue(keyCount) == QLatin1String(kUndatedPeriod)) {
            table.m_nUndated += row.GetValue(keyCount + 1).toLongLong();
            continue;
        }
        QStringList key;
        for (int i = 0; i < keyCount; ++i)
            key << row.GetValue(i);
        groups.Add(
            key, row.GetValue(keyCount),
            {row.GetValue(keyCount + 1).toLongLong(), row.GetValue(keyCount + 2).toLongLong(),
             row.GetValue(keyCount + 3).toLongLong(), row.GetValue(keyCount + 4).toLongLong()});
    }
    groups.Fill(table);
    return true;
}
