#pragma once
// The results a set of reports needs, read from the database once: every named result from the
// range's first day on with its follow-up, so the summaries, trends and failures of one range
// come from one pass over the Results table instead of one each.
#include "reports/core/ReportTable.h"

#include <QHash>
#include <QPair>
#include <vector>

class CW32Database;
class CW32DatabaseRecord;

class ReportPass {
public:
    ReportPass();
    ~ReportPass();
    ReportPass(const ReportPass&) = delete;
    ReportPass& operator=(const ReportPass&) = delete;

    // Reads the results `options` names; false with the reason in `error`.
    bool Read(CW32Database& db, const ReportOptions& options, QString* error);

    // What the summary, failures and trend reports give over the same options.
    ReportTable Summary(ReportGroup by, ReportPeriod period) const;
    ReportTable Failures() const;
    // The results of exactly this site and location (the options match names in any case);
    // the undated results are counted in the other tables only.
    ReportTable Trend(const QString& site, const QString& location) const;

private:
    std::vector<CW32DatabaseRecord> m_rows; // dated and inside the range, in time order
    QHash<QPair<QString, QString>, QList<int>> m_byLocation;
    qint64 m_nUndated = 0;
};
