/*
 * Reads once the results a set of reports needs and derives summary, failures and trend tables
 * from them in memory. Read runs one statement through a ReportSource, counts the undated results
 * and keeps the dated ones in time order. It also indexes their positions by exact site and
 * location. Summary, Failures and Trend only read those members, so they reflect the last
 * successful Read.
 */
#include "reports/core/ReportPass.h"

#include "db/W32Database.h"
#include "reports/core/ReportFollowUp.h"
#include "reports/core/ReportGroups.h"
#include "reports/core/ReportRows.h"
#include "reports/core/ReportRules.h"
#include "reports/core/ReportSource.h"

namespace {
// The trend's columns first, then those only the summary groups by.
const QString kColumns = QStringLiteral(
    "\"ResultID\", \"TimeDate\", \"Site\", \"Location\", \"Protocol\", \"Result\", \"Units\", "
    "\"Status\", \"Band\", \"LLimit\", \"ULimit\", \"UserID\", \"UnitID\"");
// These are positions in the read rows, as in kColumns; the outer select then adds Dated at 13 and
// the follow-up from 14.
enum Column { kSite = 2, kLocation = 3, kProtocol = 4, kStatus = 7, kUser = 11, kUnit = 12 };
constexpr int kDated = 13, kNext = 14;

// Later results count for a follow-up, earlier ones never do: the read starts at the range's
// first day. Undated results come back too, to be counted, numbered apart from the dated.
QString PassSql(const ReportSource& source, QVariantList& values) {
    const QString dated = QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END").arg(source.ValidTime());
    QString where = QStringLiteral("WHERE ") + source.NameTerms(values);
    const QString floor = TimeDateFloor(source.Options().m_from);
    // COALESCE turns an unknown validity into false, so an undated result passes this term
    // whatever its text.
    if (!floor.isEmpty()) {
        where += QStringLiteral(" AND (NOT COALESCE(%1, 1 = 0) OR \"TimeDate\" >= ?)")
                     .arg(source.ValidTime());
        values << floor;
    }
    const QString inner = FollowUpSelect(
        source, kColumns + QStringLiteral(", %1 AS \"Dated\"").arg(dated), where, dated);
    const QString range = source.RangeTerms(values);
    // The range only narrows the dated results; its values land after the names' and the floor's,
    // matching their places in the text.
    const QString outer = range.isEmpty() ? QStringLiteral("1 = 1")
                                          : QStringLiteral("\"Dated\" = 0 OR (%1)").arg(range);
    return QStringLiteral("SELECT %1, \"Dated\", %2 FROM (%3) AS p WHERE %4 ORDER BY %5")
        .arg(kColumns, QLatin1String(kFollowUpColumns), inner, outer, source.TimeOrder());
}

QList<int> KeyIndexes(ReportGroup by) {
    switch (by) {
    case ReportGroup::Location:
        return {kSite, kLocation};
    case ReportGroup::Site:
        return {kSite};
    case ReportGroup::User:
        return {kUser};
    case ReportGroup::Protocol:
        return {kProtocol};
    case ReportGroup::Unit:
        return {kUnit};
    }
    return {};
}
} // namespace

ReportPass::ReportPass() = default;
ReportPass::~ReportPass() = default;

bool ReportPass::Read(CW32Database& db, const ReportOptions& options, QString* error) {
    ReportSource source(db, options);
    QVariantList values;
    std::vector<CW32DatabaseRecord> rows;
    // Prepare resolves the names before PassSql reads them; on failure the rows of an earlier Read
    // are kept.
    if (!source.Prepare() || !source.Query(rows, PassSql(source, values), values)) {
        if (error) *error = source.Error();
        return false;
    }
    m_rows.clear();
    m_byLocation.clear();
    m_nUndated = 0;
    for (CW32DatabaseRecord& row : rows) {
        if (row.GetValue(kDated) != QLatin1String("1")) {
            ++m_nUndated;
            continue;
        }
        // The index is taken before the push, so it is the row's position in m_rows.
        m_byLocation[{row.GetValue(kSite), row.GetValue(kLocation)}] << int(m_rows.size());
        m_rows.push_back(std::move(row));
    }
    return true;
}

ReportTable ReportPass::Summary(ReportGroup by, ReportPeriod period) const {
    const QList<int> keys = KeyIndexes(by);
    const int prefix = PeriodPrefixLength(period);
    // Counted by the exact texts first: the groups' order is kept per group, not per result.
    QHash<QStringList, ReportCounts> counted;
    for (const CW32DatabaseRecord& row : m_rows) {
        QStringList key;
        for (const int column : keys)
            key << row.GetValue(column);
        // Prefix 0 leaves an empty text, which the summary labels "all"; a week groups by day here
        // and is folded in Add.
        key << row.GetValue(1).left(prefix);
        ReportCounts& c = counted[key];
        const QString status = row.GetValue(kStatus);
        ++c.tests;
        c.pass += HasStatus(status, kPassStatus);
        c.caution += HasStatus(status, kCautionStatus);
        c.fail += HasStatus(status, kFailStatus);
    }
    ReportGroups groups(by, period);
    for (auto it = counted.cbegin(); it != counted.cend(); ++it)
        groups.Add(it.key().mid(0, keys.size()), it.key().last(), it.value());
    ReportTable table;
    groups.Fill(table);
    table.m_nUndated = m_nUndated;
    return table;
}

ReportTable ReportPass::Failures() const {
    ReportTable table;
    table.m_columns = FailureHeaders();
    table.m_nUndated = m_nUndated;
    for (const CW32DatabaseRecord& row : m_rows)
        if (HasStatus(row.GetValue(kStatus), kFailStatus))
            table.m_rows << FailureCells(row, {0, 1, kSite, kLocation, kProtocol, 5, 8}, kNext);
    return table;
}

ReportTable ReportPass::Trend(const QString& site, const QString& location) const {
    ReportTable table;
    table.m_columns = TrendHeaders();
    // An unknown pair gives an empty list, so the table has only its header.
    for (const int at : m_byLocation.value({site, location}))
        table.m_rows << TrendCells(m_rows[size_t(at)]);
    return table;
}
