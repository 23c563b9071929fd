// The quick date ranges of the reports window, from days at the edges of months and years.
#include "reports/view/ReportRange.h"

#include <gtest/gtest.h>

namespace {
// Each case gives the day the range is asked on and the first and last day expected. The
// last-12-months cases show the rule: twelve whole months ending with the current month, so asking
// on 2026-03-01 gives 2025-04-01 to 2026-03-31. February 2024 ends on the 29th.
TEST(ReportRangeTest, QuickChoicesCoverWholeMonthsAndYears) {
    struct Case {
        ReportQuickRange choice;
        QDate today, from, to;
    };
    const std::vector<Case> cases = {
        {ReportQuickRange::ThisMonth, {2024, 2, 10}, {2024, 2, 1}, {2024, 2, 29}},
        {ReportQuickRange::ThisMonth, {2026, 12, 31}, {2026, 12, 1}, {2026, 12, 31}},
        {ReportQuickRange::LastMonth, {2027, 1, 1}, {2026, 12, 1}, {2026, 12, 31}},
        {ReportQuickRange::LastMonth, {2026, 3, 31}, {2026, 2, 1}, {2026, 2, 28}},
        {ReportQuickRange::Last12Months, {2026, 12, 13}, {2026, 1, 1}, {2026, 12, 31}},
        {ReportQuickRange::Last12Months, {2026, 3, 1}, {2025, 4, 1}, {2026, 3, 31}},
        {ReportQuickRange::ThisYear, {2026, 7, 4}, {2026, 1, 1}, {2026, 12, 31}},
        {ReportQuickRange::AllDates, {2026, 7, 4}, {}, {}},
    };
    for (const Case& c : cases) {
        // The trace shows the choice by its number together with the day, so a failing case can be
        // found among several cases with the same choice.
        SCOPED_TRACE(qPrintable(
            QStringLiteral("%1 on %2").arg(int(c.choice)).arg(c.today.toString(Qt::ISODate))));
        const auto [from, to] = QuickRangeDates(c.choice, c.today);
        EXPECT_EQ(from, c.from);
        EXPECT_EQ(to, c.to);
    }
}
} // namespace
