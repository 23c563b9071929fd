#pragma once
// The summary's groups: counts per key and period, kept in the summary's row order and made
// into its rows. Fed by the database's GROUP BY or by results read once for a whole pack.
#include "reports/core/ReportTable.h"

#include <QStringList>
#include <map>

struct ReportCounts {
    qint64 tests = 0, pass = 0, caution = 0, fail = 0;
};

class ReportGroups {
public:
    ReportGroups(ReportGroup by, ReportPeriod period);

    // The Results columns a group's key is made of.
    static QStringList KeyColumns(ReportGroup by);
    // `keys` the stored texts of KeyColumns(), `prefix` the TimeDate's leading characters of
    // the period (PeriodPrefixLength()).
    void Add(const QStringList& keys, const QString& prefix, const ReportCounts& counts);
    // The header and one row per group and period.
    void Fill(ReportTable& table) const;

private:
    // Keys without letter case first, then exactly, then the period.
    static bool KeyLess(const QStringList& a, const QStringList& b);

    ReportGroup m_by;
    ReportPeriod m_period;
    std::map<QStringList, ReportCounts, decltype(&KeyLess)> m_groups;
};
