#include "reports/view/ReportRange.h"

std::pair<QDate, QDate> QuickRangeDates(ReportQuickRange choice, const QDate& today) {
    const QDate monthStart(today.year(), today.month(), 1);
    switch (choice) {
    case ReportQuickRange::AllDates:
        return {};
    case ReportQuickRange::ThisMonth:
        return {monthStart, monthStart.addMonths(1).addDays(-1)};
    case ReportQuickRange::LastMonth:
        return {monthStart.addMonths(-1), monthStart.addDays(-1)};
    case ReportQuickRange::Last12Months:
        // Twelve whole months, this one the last, so every monthly bar counts a whole month.
        return {monthStart.addMonths(-11), monthStart.addMonths(1).addDays(-1)};
    case ReportQuickRange::ThisYear:
        return {QDate(today.year(), 1, 1), QDate(today.year(), 12, 31)};
    }
    return {};
}
