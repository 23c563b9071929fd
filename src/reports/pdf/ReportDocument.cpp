/*
 * Builds a report as a list of parts: headings, paragraphs, short tables and chart placeholders
 * are appended as HTML to the last part, while a long table gets a part of its own, kept by index
 * as a PaintedTable. Print lays each HTML part out as a separate QTextDocument in 96 dpi pixels on
 * the page body, collects for every page the steps that draw it, then scales the painter to the
 * device and draws page by page with head and foot. A chart enters the HTML as an image named by
 * the chart scheme and its index, which PlaceCharts swaps for an object ChartObject draws.
 */
#include "reports/pdf/ReportDocument.h"

#include "reports/pdf/PaintedTable.h"

#include <QAbstractTextDocumentLayout>
#include <QPagedPaintDevice>
#include <QRegularExpression>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextObjectInterface>
#include <functional>

namespace {
// Laid out in pixels of a 96 dpi page and scaled onto the device, so text, padding and charts
// keep their proportions on a 1200 dpi PDF and a printer alike.
constexpr qreal kLayoutDpi = 96;
constexpr int kChartObject = QTextFormat::UserObject + 1;
constexpr int kChartIndex = QTextFormat::UserProperty + 1;
const QString kChartScheme = QStringLiteral("chart:");

QFont PixelFont(int pixels, bool bold = false) {
    QFont font;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// One row of cells; a marked row in bold on pink unless tinted otherwise.
QString TableRow(const QStringList& cells, bool mark, QColor tint) {
    // Same pink as a marked row of PaintedTable; a tint takes its place.
    if (!tint.isValid() && mark) tint = QColor(0xfb, 0xde, 0xde);
    const QString background =
        tint.isValid() ? QStringLiteral(" bgcolor=\"%1\"").arg(tint.name()) : QString();
    QString html = QStringLiteral("<tr>");
    for (const QString& cell : cells) {
        QString text = HtmlText(cell);
        if (mark) text = QStringLiteral("<b>%1</b>").arg(text);
        html += QStringLiteral("<td%1%2%3>%4</td>")
                    .arg(IsNumberCell(cell) ? QStringLiteral(" align=\"right\"") : QString(),
                         KeepCellWhole(cell) ? QStringLiteral(" style=\"white-space: nowrap;\"")
                                             : QString(),
                         background, text);
    }
    return html + QStringLiteral("</tr>");
}
} // namespace

// Draws a chart where its placeholder stands: the width of the text, the height its ratio asks.
class ChartObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    ChartObject(std::vector<std::unique_ptr<ReportChart>>& charts, std::vector<qreal>& ratios,
                QObject* parent)
        : QObject(parent), m_charts(charts), m_ratios(ratios) {}
    // A chart takes the page width less the margins and is as tall as its ratio asks; an index
    // without a ratio falls back to half the width, and one without a chart draws nothing.
    QSizeF intrinsicSize(QTextDocument* doc, int, const QTextFormat& format) override {
        const size_t i = size_t(format.intProperty(kChartIndex));
        const qreal width = doc->pageSize().width() - 2 * doc->documentMargin() - 4;
        return QSizeF(width, width * (i < m_ratios.size() ? m_ratios[i] : 0.5));
    }
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                    const QTextFormat& format) override {
        const size_t i = size_t(format.intProperty(kChartIndex));
        if (i < m_charts.size()) m_charts[i]->render(*painter, rect);
    }

private:
    // References to the document's own vectors, so the index a format carries is a position in
    // them.
    std::vector<std::unique_ptr<ReportChart>>& m_charts;
    std::vector<qreal>& m_ratios;
};

QString HtmlText(const QString& text) {
    return text.toHtmlEscaped();
}

ReportDocument::ReportDocument(const QString& title, const QString& range)
    : m_strTitle(title), m_strRange(range), m_parts{QString()},
      m_chartHandler(std::make_unique<ChartObject>(m_charts, m_chartRatios, nullptr)) {}

ReportDocument::~ReportDocument() = default;

void ReportDocument::AddHeading(const QString& text, int level) {
    const int pixels = level <= 1 ? 24 : level == 2 ? 17 : 14;
    m_parts.back() += QStringLiteral("<p style=\"font-size: %1px; font-weight: bold; margin-top: "
                                     "12px; margin-bottom: 6px;\">%2</p>")
                          .arg(pixels)
                          .arg(HtmlText(text));
}

void ReportDocument::AddParagraph(const QString& text) {
    m_parts.back() += QStringLiteral("<p style=\"margin-bottom: 4px;\">%1</p>")
                          .arg(HtmlText(text).replace('\n', QStringLiteral("<br>")));
}

void ReportDocument::AddTable(const ReportTable& table, const QList<int>& marked,
                              const QHash<int, QColor>& tints) {
    // A long table is drawn row by row below what precedes it, and what follows it starts a
    // page: laid out as rich text it would take milliseconds a row.
    constexpr qsizetype kLongTable = 24;
    // The empty part it opens is keyed to the table and stays empty; the part after it receives
    // what follows, which Print lays out from a new page.
    if (table.m_rows.size() > kLongTable) {
        m_parts << QString();
        m_painted[m_parts.size() - 1] = std::make_unique<PaintedTable>(table, marked, tints);
        m_parts << QString();
        return;
    }
    QString html = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\" "
                                  "border=\"1\" style=\"border-collapse: collapse; border-color: "
                                  "#999999; font-size: 9px;\"><thead><tr>");
    for (const QString& column : table.m_columns)
        html +=
            QStringLiteral("<th bgcolor=\"#e6e6e6\" align=\"left\">%1</th>").arg(HtmlText(column));
    html += QStringLiteral("</tr></thead>");
    const QSet<int> bold(marked.cbegin(), marked.cend());
    for (qsizetype r = 0; r < table.m_rows.size(); ++r)
        html += TableRow(table.m_rows[r], bold.contains(int(r)), tints.value(int(r)));
    m_parts.back() += html + QStringLiteral("</table>");
}

void ReportDocument::AddChart(std::unique_ptr<ReportChart> chart, qreal heightToWidth) {
    m_parts.back() += QStringLiteral("<p style=\"margin-top: 6px; margin-bottom: 6px;\"><img "
                                     "src=\"%1%2\"></p>")
                          .arg(kChartScheme)
                          .arg(m_charts.size());
    m_charts.push_back(std::move(chart));
    m_chartRatios.push_back(heightToWidth);
}

void ReportDocument::AddPageBreak() {
    // Opens a part only when the last has content, so repeated breaks, or a break right after a
    // long table, add nothing.
    if (!m_parts.back().isEmpty()) m_parts << QString();
}

void ReportDocument::PlaceCharts(QTextDocument& doc) {
    QTextCursor cursor(&doc);
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextImageFormat image = fragment.charFormat().toImageFormat();
            if (!image.isValid() || !image.name().startsWith(kChartScheme)) continue;
            QTextCharFormat chart;
            chart.setObjectType(kChartObject);
            // The index after the scheme goes into the object format that ChartObject reads.
            chart.setProperty(kChartIndex, image.name().mid(kChartScheme.size()).toInt());
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + 1, QTextCursor::KeepAnchor);
            // The image character becomes an object character; AddChart puts each chart in its own
            // paragraph, so one chart per block suffices.
            cursor.insertText(QString(QChar::ObjectReplacementCharacter), chart);
            break; // the block changed under the iterator; one chart per block
        }
    }
}

// Title left and range right in the head, range left and page count right in the foot, each with a
// rule 3 px toward the body.
void ReportDocument::PaintFrame(QPainter& painter, const QRectF& page, int number,
                                int pages) const {
    painter.save();
    painter.setPen(QColor(0x40, 0x40, 0x40));
    painter.setFont(PixelFont(10));
    const qreal line = 14;
    const QRectF head(page.left(), page.top(), page.width(), line);
    painter.drawText(head, Qt::AlignLeft | Qt::AlignVCenter, m_strTitle);
    painter.drawText(head, Qt::AlignRight | Qt::AlignVCenter, m_strRange);
    painter.drawLine(head.bottomLeft() + QPointF(0, 3), head.bottomRight() + QPointF(0, 3));
    const QRectF foot(page.left(), page.bottom() - line, page.width(), line);
    painter.drawLine(foot.topLeft() - QPointF(0, 3), foot.topRight() - QPointF(0, 3));
    painter.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter, m_strRange);
    painter.drawText(foot, Qt::AlignRight | Qt::AlignVCenter,
                     QObject::tr("Page %1 of %2").arg(number).arg(pages));
    painter.restore();
}

std::unique_ptr<QTextDocument> ReportDocument::Layout(const QString& html,
                                                      const QSizeF& page) const {
    auto doc = std::make_unique<QTextDocument>();
    doc->setDocumentMargin(0);
    doc->setDefaultFont(PixelFont(12));
    // Registered before setHtml; the handler belongs to the ReportDocument, so it outlives the
    // documents laid out for one Print.
    doc->documentLayout()->registerHandler(kChartObject, m_chartHandler.get());
    // With the body as page size, pageCount gives how many pages this part fills.
    doc->setPageSize(page);
    doc->setHtml(QStringLiteral("<html><body>") + html + QStringLiteral("</body></html>"));
    PlaceCharts(*doc);
    return doc;
}

bool ReportDocument::Print(QPagedPaintDevice& device, QString* error) {
    QPainter painter;
    if (!painter.begin(&device)) {
        if (error) *error = QStringLiteral("the pages could not be painted on");
        return false;
    }
    // Layout units are 96 dpi pixels: on a 1200 dpi device scale is 12.5, and the device's width
    // and height are divided by it.
    const qreal scale = device.logicalDpiX() / kLayoutDpi;
    const QRectF page(0, 0, device.width() / scale, device.height() / scale);
    const qreal frame = 24; // head and foot with their rules
    // The body leaves the 24 px bands above and below it to PaintFrame.
    const QRectF body = page.adjusted(0, frame, 0, -frame);
    // Each page as what draws on it, so the page count is known before the first is drawn.
    std::vector<std::vector<std::function<void(QPainter&)>>> pages;
    std::vector<std::unique_ptr<QTextDocument>> docs;
    qreal below = -1; // where the text of the last page ends; -1 when it holds a table
    for (qsizetype p = 0; p < m_parts.size(); ++p) {
        if (const auto painted = m_painted.find(p); painted != m_painted.end()) {
            const PaintedTable* table = painted->second.get();
            painted->second->Measure(body.width());
            // A painted table shares the page of the text just before it only when its heads and
            // first row fit below that text; after another table below is -1, so it starts a new
            // page.
            const bool share = below >= 0 && table->FitsBelow(below, body.height());
            const qreal top = share ? below : 0;
            const QList<qsizetype> starts = table->PageStarts(top, body.height());
            for (qsizetype k = 0; k < starts.size(); ++k) {
                if (k > 0 || !share) pages.emplace_back();
                const qreal y = k == 0 ? top : 0;
                const qsizetype last = k + 1 < starts.size() ? starts[k + 1] : table->Rows();
                // The table is held by pointer; m_painted keeps it alive while the pages are drawn
                // at the end of Print.
                pages.back().push_back([=, first = starts[k]](QPainter& painter) {
                    table->Paint(painter, body.adjusted(0, y, 0, 0), first, last);
                });
            }
            below = -1;
            continue;
        }
        // Empty parts, such as the first one when a table opens the document or one left empty
        // after a long table, give no pages.
        if (m_parts[p].isEmpty()) continue;
        docs.push_back(Layout(m_parts[p], body.size()));
        const QTextDocument* doc = docs.back().get();
        for (int i = 0; i < doc->pageCount(); ++i) {
            // Page i shows the band of the document from i body heights down, moved up into the
            // body and clipped to it; docs keeps each document alive until then.
            const QRectF clip(0, i * body.height(), body.width(), body.height());
            pages.emplace_back();
            pages.back().push_back([=](QPainter& painter) {
                painter.save();
                painter.translate(body.left(), body.top() - clip.top());
                painter.setClipRect(clip);
                QAbstractTextDocumentLayout::PaintContext context;
                context.clip = clip;
                doc->documentLayout()->draw(&painter, context);
                painter.restore();
            });
        }
        const qreal end = doc->documentLayout()->blockBoundingRect(doc->lastBlock()).bottom();
        // Where the last block ends on the last page, plus 6 px of space: with body height 1000,
        // two pages and a bottom at 1400, a following table may start at 406.
        below = end - (doc->pageCount() - 1) * body.height() + 6;
    }
    // A document with nothing in it still prints one page with its frame.
    if (pages.empty()) pages.emplace_back();
    // Scaled only now, after all measuring in layout pixels, so every draw step and the frame are
    // scaled alike.
    painter.scale(scale, scale);
    for (size_t n = 0; n < pages.size(); ++n) {
        if (n > 0) device.newPage();
        for (const auto& draw : pages[n])
            draw(painter);
        PaintFrame(painter, page, int(n + 1), int(pages.size()));
    }
    return painter.end();
}

#include "ReportDocument.moc"
