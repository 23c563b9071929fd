#pragma once
// The report tables: each reads the Results table through a prepared source and gives the
// rows, or false with the source's error.
#include "reports/core/ReportTable.h"

class ReportSource;
class CW32Database;

// One row per group and period: the key columns, Period, Tests, Pass, Caution, Fail, Other,
// PassRate.
bool SummaryReport(ReportSource& source, ReportTable& table);
// The results of the chosen location(s) in time order.
bool TrendReport(ReportSource& source, ReportTable& table);
// Every Fail in the range with its retest and whether a later Pass closed it.
bool FailuresReport(ReportSource& source, ReportTable& table);
// Locations ranked by their fail rate.
bool WorstReport(ReportSource& source, ReportTable& table);

// Any kind over a connected database: names resolved, the undated results counted, the table
// made. `error` says why not.
bool MakeReport(CW32Database& db, ReportKind kind, const ReportOptions& options, ReportTable& table,
                QString* error);
