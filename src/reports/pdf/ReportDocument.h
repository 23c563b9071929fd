#pragma once
// Pages made of text, tables and charts: text documents that flow them over the pages, with
// a running head (title and range) and foot (range and page number) on each. Charts are drawn
// in place as vectors.
#include "reports/charts/ReportChart.h"
#include "reports/core/ReportTable.h"

#include <QColor>
#include <QHash>
#include <QPainter>
#include <QString>
#include <QTextDocument>
#include <map>
#include <memory>
#include <vector>

class QPagedPaintDevice;
class QTextCursor;
class PaintedTable;

class ReportDocument {
public:
    ReportDocument(const QString& title, const QString& range);
    ~ReportDocument();

    // A heading, a paragraph, a table of a report (rows listed in `marked` stand out in bold on
    // pink; `tints` colours rows' backgrounds), a chart the width of the page, a page break.
    void AddHeading(const QString& text, int level = 2);
    void AddParagraph(const QString& text);
    void AddTable(const ReportTable& table, const QList<int>& marked = {},
                  const QHash<int, QColor>& tints = {});
    void AddChart(std::unique_ptr<ReportChart> chart, qreal heightToWidth = 0.5);
    void AddPageBreak();

    // Every page onto the device; false (with why) when it cannot be painted on.
    bool Print(QPagedPaintDevice& device, QString* error);

private:
    // Each part from a page break on is a document of its own, laid out on its own pages; a
    // long table is a part of its own, drawn below the text before it.
    std::unique_ptr<QTextDocument> Layout(const QString& html, const QSizeF& page) const;
    static void PlaceCharts(QTextDocument& doc); // the HTML's placeholders become the charts
    void PaintFrame(QPainter& painter, const QRectF& page, int number, int pages) const;

    QString m_strTitle, m_strRange;
    QStringList m_parts;                                          // HTML
    std::map<qsizetype, std::unique_ptr<PaintedTable>> m_painted; // parts that are long tables
    std::unique_ptr<QObject> m_chartHandler;
    std::vector<std::unique_ptr<ReportChart>> m_charts;
    std::vector<qreal> m_chartRatios;
};

// HTML text of a plain text.
QString HtmlText(const QString& text);
