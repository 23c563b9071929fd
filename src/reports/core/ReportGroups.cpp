/*
 * Sums graded counts per group key and period and writes them as summary rows. Add turns a
 * TimeDate prefix into a period label and adds into the map entry for key plus label, so several
 * prefixes, like the days of one week, sum into one entry. Fill then writes one row per entry in
 * KeyLess order.
 */
#include "reports/core/ReportGroups.h"

#include "reports/core/ReportRules.h"

namespace {
// User and Unit get readable headers; the other groups' headers are their column names.
QStringList KeyHeaders(ReportGroup by) {
    switch (by) {
    case ReportGroup::User:
        return {QStringLiteral("User")};
    case ReportGroup::Unit:
        return {QStringLiteral("Unit")};
    default:
        return ReportGroups::KeyColumns(by);
    }
}
} // namespace

ReportGroups::ReportGroups(ReportGroup by, ReportPeriod period)
    : m_by(by), m_period(period), m_groups(&KeyLess) {}

QStringList ReportGroups::KeyColumns(ReportGroup by) {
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

// The last text of a key is the period; labels of one form sort by time.
bool ReportGroups::KeyLess(const QStringList& a, const QStringList& b) {
    const qsizetype keys = a.size() - 1;
    for (qsizetype i = 0; i < keys; ++i) {
        // Folding first puts "north" and "North" next to each other; the exact pass keeps them
        // apart, with "North" first.
        const int folded = a[i].compare(b[i], Qt::CaseInsensitive);
        if (folded != 0) return folded < 0;
    }
    for (qsizetype i = 0; i < keys; ++i) {
        const int exact = a[i].compare(b[i]);
        if (exact != 0) return exact < 0;
    }
    // Labels are zero-padded, so text order is time order: "2026-03" comes before "2026-11".
    return a.last() < b.last();
}

void ReportGroups::Add(const QStringList& keys, const QString& prefix, const ReportCounts& c) {
    ReportCounts& counts = m_groups[keys + QStringList{PeriodLabel(m_period, prefix)}];
    counts.tests += c.tests;
    counts.pass += c.pass;
    counts.caution += c.caution;
    counts.fail += c.fail;
}

void ReportGroups::Fill(ReportTable& table) const {
    table.m_columns = KeyHeaders(m_by) + QStringList{"Period", "Tests", "Pass",    "Caution",
                                                     "Fail",   "Other", "PassRate"};
    for (const auto& [key, c] : m_groups) {
        // Example: 10 tests with 6 pass, 1 caution and 2 fail give Other 1 and PassRate 66.7,
        // since the rate is over graded results only.
        const qint64 graded = c.pass + c.caution + c.fail;
        table.m_rows << key + QStringList{
                                  QString::number(c.tests),          QString::number(c.pass),
                                  QString::number(c.caution),        QString::number(c.fail),
                                  QString::number(c.tests - graded), RateText(c.pass, graded)};
    }
}
