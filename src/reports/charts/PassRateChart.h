#pragma once
// The pass rate per period as bars, one set per group (the summary's first key column).
#include "reports/charts/ReportChart.h"

std::unique_ptr<ReportChart> MakePassRateChart(const ReportTable& summary);
