#pragma once
// A result's follow-up: the next result of its site, location and protocol in time order and
// whether any later one passed. Shared by the failures report and the pack's one read.
#include <QString>

class ReportSource;

// Follow-up columns appended after the chosen ones, in this order.
inline constexpr const char* kFollowUpColumns = "\"NextID\", \"NextTime\", \"NextStatus\", "
                                                "\"Closed\"";

// A SELECT of `columns` (quoted Results columns, a list) and the follow-up columns over the
// Results rows `where` keeps; results are numbered within `partition` (terms put before site,
// location and protocol; may be empty). The caller filters and orders the outcome.
QString FollowUpSelect(const ReportSource& source, const QString& columns, const QString& where,
                       const QString& partition = {});
