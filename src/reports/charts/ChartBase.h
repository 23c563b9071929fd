#pragma once
// A chart in its own view: fonts sized in pixels so the layout holds on any paint device, and
// drawn onto a painter at the size asked for.
#include "reports/charts/ReportChart.h"

#include <QChart>
#include <QChartView>
#include <QPointer>

class ChartBase : public ReportChart {
public:
    ChartBase(const QString& objectName, const QString& title);
    ~ChartBase() override;
    QWidget* widget() override;
    void render(QPainter& painter, const QRectF& rect) override;

protected:
    QChart* Chart() const { return m_chart.data(); }
    // An axis or legend font that keeps its size on a PDF page.
    static QFont PixelFont(int pixels, bool bold = false);
    static void StyleAxis(QAbstractAxis* axis, const QString& title);
    // Adds the series over the time or category axis `x` (below) and the value axis `y` (left),
    // adding the axes the first time.
    void Plot(QAbstractSeries* series, QAbstractAxis* x, QAbstractAxis* y);

private:
    // Either may go with a window that took the view.
    QPointer<QChartView> m_view;
    QPointer<QChart> m_chart;
};
