#pragma once
// The place of a report's chart in the view: it shows the chart of the table it is given, and
// draws it again for a page (PDF, printer).
#include "reports/core/ReportTable.h"

#include <QColor>
#include <QHash>
#include <QWidget>
#include <memory>

class QPainter;
class QRectF;
class QVBoxLayout;
class ReportChart;

class ReportChartArea : public QWidget {
    Q_OBJECT
public:
    ReportChartArea(ReportKind kind, const char* name, QWidget* parent = nullptr);
    ~ReportChartArea() override;

    // Shows the chart of `table` (null or empty: none); a trend's points take their band's
    // colour (keys from BandColourKey()).
    void Show(std::shared_ptr<const ReportTable> table, const QHash<QString, QColor>& bands = {});
    // The chart shown, drawn as vectors onto a page; nothing when none is shown.
    void Render(QPainter& painter, const QRectF& rect);

signals:
    // A result of the chart double-clicked: its row in the table shown.
    void RowActivated(int row);

private:
    ReportKind m_kind;
    QVBoxLayout* m_pLayout;
    std::unique_ptr<ReportChart> m_chart;
    QWidget* m_pChart = nullptr; // the chart's view, ours once laid out here
};
