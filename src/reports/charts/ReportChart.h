#pragma once
// A report's chart: a widget for a view, and the same picture drawn as vectors onto any painter
// (a PDF page, a printer). The charting toolkit stays behind this interface.
#include "reports/core/ReportTable.h"

#include <QColor>
#include <QHash>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>

class QPainter;
class QWidget;

class ReportChart {
public:
    virtual ~ReportChart() = default;
    // Owned by the chart, for a view.
    virtual QWidget* widget() = 0;
    // Vectors, for PDF/print.
    virtual void render(QPainter& painter, const QRectF& rect) = 0;
    // A double-click on the chart's results calls `activated` with the table row of the result
    // nearest to it; charts without results of their own ignore it.
    virtual void onActivated(std::function<void(int row)> activated) { (void)activated; }
};

// Stacked pass/caution/fail bars per period, over the summary's rows of every group.
std::unique_ptr<ReportChart> MakeSummaryChart(const ReportTable& summary);
// The results over time with their lower and upper limits, each point in its band's colour
// (keys from BandColourKey()); a logarithmic axis when the results span more than two decades.
std::unique_ptr<ReportChart> MakeTrendChart(const ReportTable& trend,
                                            const QHash<QString, QColor>& bandColours);
