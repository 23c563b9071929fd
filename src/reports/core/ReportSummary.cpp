// summary: counted per group and period in the database; weeks are folded from days here, as
// the ISO week-numbering year is not something both databases compute alike.
#include "db/W32Database.h"
#include "reports/core/ReportKinds.h"
#include "reports/core/ReportRules.h"
#include "reports/core/ReportSource.h"

#include <algorithm>
#include <map>

namespace {
QStringList KeyColumns(ReportGroup by) {
    switch (by) {
    case ReportGroup::Location:
        return {QStringLiteral("Site"), QStringLiteral("Location")};
    case ReportGroup::Site:
        return {QStringLiteral("Site")};
    case ReportGroup::User:
        return {QStringLiteral("UserID")};
    case ReportGroup::Protocol:
        return {QStringLiteral("Protocol")};
    case ReportGroup::Unit:
        return {QStringLiteral("UnitID")};
    }
    return {};
}

QStringList KeyHeaders(ReportGroup by) {
    switch (by) {
    case ReportGroup::Location:
        return {QStringLiteral("Site"), QStringLiteral("Location")};
    case ReportGroup::Site:
        return {QStringLiteral("Site")};
    case ReportGroup::User:
        return {QStringLiteral("User")};
    case ReportGroup::Protocol:
        return {QStringLiteral("Protocol")};
    case ReportGroup::Unit:
        return {QStringLiteral("Unit")};
    }
    return {};
}

constexpr const char* kUndatedPeriod = "?";

struct Counts {
    qint64 tests = 0, pass = 0, caution = 0, fail = 0;
};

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

// Keys (all but the last text, the period) compare without letter case first; the exact texts
// then keep distinct groups apart and together; the period comes last.
bool KeyLess(const QStringList& a, const QStringList& b) {
    const qsizetype keys = a.size() - 1;
    for (qsizetype i = 0; i < keys; ++i) {
        const int folded = a[i].compare(b[i], Qt::CaseInsensitive);
        if (folded != 0) return folded < 0;
    }
    for (qsizetype i = 0; i < keys; ++i) {
        const int exact = a[i].compare(b[i]);
        if (exact != 0) return exact < 0;
    }
    return a.last() < b.last();
}
} // namespace

bool SummaryReport(ReportSource& source, ReportTable& table) {
    const ReportGroup by = source.Options().m_by;
    const ReportPeriod period = source.Options().m_period;
    const int keyCount = int(KeyColumns(by).size());
    QVariantList values;
    std::vector<CW32DatabaseRecord> rows;
    if (!source.Query(rows, SummarySql(source, KeyColumns(by), values), values)) return false;
    // Keyed by the group's texts and the period label; labels of one form sort by time.
    std::map<QStringList, Counts, decltype(&KeyLess)> groups(&KeyLess);
    for (const CW32DatabaseRecord& row : rows) {
        if (row.GetValue(keyCount) == QLatin1String(kUndatedPeriod)) {
            table.m_nUndated += row.GetValue(keyCount + 1).toLongLong();
            continue;
        }
        QStringList key;
        for (int i = 0; i < keyCount; ++i)
            key << row.GetValue(i);
        key << PeriodLabel(period, row.GetValue(keyCount));
        Counts& counts = groups[key];
        counts.tests += row.GetValue(keyCount + 1).toLongLong();
        counts.pass += row.GetValue(keyCount + 2).toLongLong();
        counts.caution += row.GetValue(keyCount + 3).toLongLong();
        counts.fail += row.GetValue(keyCount + 4).toLongLong();
    }
    table.m_columns = KeyHeaders(by) + QStringList{"Period", "Tests", "Pass",    "Caution",
                                                   "Fail",   "Other", "PassRate"};
    for (const auto& [key, c] : groups) {
        const qint64 graded = c.pass + c.caution + c.fail;
        table.m_rows << key + QStringList{
                                  QString::number(c.tests),          QString::number(c.pass),
                                  QString::number(c.caution),        QString::number(c.fail),
                                  QString::number(c.tests - graded), RateText(c.pass, graded)};
    }
    return true;
}
