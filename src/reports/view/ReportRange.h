#pragma once
// The quick choices of the reports' date range, worked out from a given day.
#include <QDate>
#include <utility>

enum class ReportQuickRange { AllDates, ThisMonth, LastMonth, Last12Months, ThisYear };

// The first and last day of the choice (both null for all dates), both inclusive.
std::pair<QDate, QDate> QuickRangeDates(ReportQuickRange choice, const QDate& today);
