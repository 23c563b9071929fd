/*
 * Holds at most one chart, made afresh for each table shown. Show drops the old view and chart and
 * builds a trend or summary chart according to the kind given at construction. It passes the
 * chart's activated rows on as RowActivated and lays the chart's view in. Render paints that same
 * chart onto a page.
 */
#include "reports/view/ReportChartArea.h"

#include "reports/charts/ReportChart.h"

#include <QVBoxLayout>

ReportChartArea::ReportChartArea(ReportKind kind, const char* name, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_pLayout(new QVBoxLayout(this)) {
    setObjectName(QLatin1String(name));
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    setMinimumHeight(220);
}

ReportChartArea::~ReportChartArea() {
    delete m_pChart; // before the chart that made it
}

void ReportChartArea::Show(std::shared_ptr<const ReportTable> table,
                           const QHash<QString, QColor>& bands) {
    // The view goes first, then the chart that made it.
    delete m_pChart;
    m_pChart = nullptr;
    m_chart.reset();
    // No table or no rows leaves no chart, and Render then draws nothing.
    if (!table || table->m_rows.isEmpty()) return;
    m_chart =
        m_kind == ReportKind::Trend ? MakeTrendChart(*table, bands) : MakeSummaryChart(*table);
    m_chart->onActivated([this](int row) { emit RowActivated(row); });
    m_pChart = m_chart->widget();
    m_pLayout->addWidget(m_pChart);
}

void ReportChartArea::Render(QPainter& painter, const QRectF& rect) {
    if (m_chart) m_chart->render(painter, rect);
}
