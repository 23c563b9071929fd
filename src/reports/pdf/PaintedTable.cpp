/*
 * Lays out and paints a ReportTable directly with a QPainter. Measure must run first, for the
 * width at hand: it fixes the column widths and then the row heights, which FitsBelow and
 * PageStarts read to split the rows into pages; Paint then draws one page's slice under the column
 * heads. Flags serves measuring and painting alike, so a number or a date with its time is neither
 * broken nor measured as broken.
 */
#include "reports/pdf/PaintedTable.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>

namespace {
// As the rich-text tables of the reports: 9 px text, 3 px padding, grey rules and heads.
constexpr qreal kPad = 3;
constexpr int kPixels = 9;
const QColor kRule(0x99, 0x99, 0x99);
const QColor kHead(0xe6, 0xe6, 0xe6);
const QColor kMark(0xfb, 0xde, 0xde);

QFont CellFont(bool bold) {
    QFont font;
    font.setPixelSize(kPixels);
    font.setBold(bold);
    return font;
}

// Numbers go right, everything else left; word wrap only for cells that may be broken.
int Flags(const QString& text) {
    return (IsNumberCell(text) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop |
           (KeepCellWhole(text) ? 0 : Qt::TextWordWrap);
}

// The width a cell needs at least (its longest word, or all of it when kept whole) and at most.
void CellWidths(const QFontMetricsF& fm, const QString& text, qreal& least, qreal& most) {
    const qreal whole = fm.horizontalAdvance(text);
    most = qMax(most, whole);
    // A cell with no space or slash cannot break, so its whole width is also its least.
    if (KeepCellWhole(text) ||
        (!text.contains(QLatin1Char(' ')) && !text.contains(QLatin1Char('/')))) {
        least = qMax(least, whole);
        return;
    }
    // Lines break at spaces and after slashes (identifiers), not at the dashes of numbers.
    static const QRegularExpression breaks(QStringLiteral(" |(?<=/)"));
    for (const QString& word : text.split(breaks, Qt::SkipEmptyParts))
        least = qMax(least, fm.horizontalAdvance(word));
}
} // namespace

bool IsNumberCell(const QString& text) {
    bool ok = false;
    text.toDouble(&ok);
    return ok;
}

bool KeepCellWhole(const QString& text) {
    static const QRegularExpression dateTime(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d$"));
    return IsNumberCell(text) || dateTime.match(text).hasMatch();
}

PaintedTable::PaintedTable(const ReportTable& table, const QList<int>& marked,
                           const QHash<int, QColor>& tints)
    : m_table(table), m_bold(marked.cbegin(), marked.cend()), m_tints(tints),
      m_font(CellFont(false)), m_fontBold(CellFont(true)) {}

void PaintedTable::Measure(qreal width) {
    const qsizetype columns = m_table.m_columns.size();
    QList<qreal> least(columns, 0), most(columns, 0);
    const QFontMetricsF plain(m_font), bold(m_fontBold);
    for (qsizetype c = 0; c < columns; ++c)
        CellWidths(bold, m_table.m_columns[c], least[c], most[c]);
    for (qsizetype r = 0; r < m_table.m_rows.size(); ++r) {
        const QFontMetricsF& fm = m_bold.contains(int(r)) ? bold : plain;
        const QStringList& row = m_table.m_rows[r];
        for (qsizetype c = 0; c < columns && c < row.size(); ++c)
            CellWidths(fm, row[c], least[c], most[c]);
    }
    // Every column its longest word; what is left shared by how much more each would take,
    // or by their whole widths when all fit.
    qreal sumLeast = 0, sumMost = 0;
    for (qsizetype c = 0; c < columns; ++c) {
        // Both paddings and one unit more; RowHeight takes the same amount off again to get the
        // room left for text.
        least[c] += 2 * kPad + 1;
        most[c] += 2 * kPad + 1;
        sumLeast += least[c];
        sumMost += most[c];
    }
    m_widths.resize(columns);
    for (qsizetype c = 0; c < columns; ++c) {
        // With least 40 and 60 and most 100 and 200, the sums are 100 and 300: at width 600 the
        // most are scaled up to 200 and 400; at width 200 each gets its least plus (200 - 100) /
        // (300 - 100), half its surplus, giving 70 and 130; when even the least exceed the width,
        // they are scaled down below the longest words.
        if (sumMost <= width)
            m_widths[c] = most[c] * width / sumMost;
        else if (sumMost > sumLeast && sumLeast < width)
            m_widths[c] =
                least[c] + (most[c] - least[c]) * (width - sumLeast) / (sumMost - sumLeast);
        else
            m_widths[c] = least[c] * width / sumLeast;
    }
    // Heights depend on the final widths, so they are measured last.
    m_headHeight = RowHeight(m_table.m_columns, m_fontBold);
    m_heights.resize(m_table.m_rows.size());
    for (qsizetype r = 0; r < m_table.m_rows.size(); ++r)
        m_heights[r] = RowHeight(m_table.m_rows[r], Font(r));
}

qreal PaintedTable::RowHeight(const QStringList& cells, const QFont& font) const {
    const QFontMetricsF fm(font);
    qreal height = fm.height();
    for (qsizetype c = 0; c < cells.size() && c < m_widths.size(); ++c) {
        const qreal inner = m_widths[c] - 2 * kPad - 1;
        if (fm.horizontalAdvance(cells[c]) <= inner) continue; // one line, the common case
        // The room is tall enough that boundingRect reports the full wrapped height.
        const QRectF room(0, 0, inner, 1e6);
        height = qMax(height, fm.boundingRect(room, Flags(cells[c]), cells[c]).height());
    }
    return height + 2 * kPad;
}

bool PaintedTable::FitsBelow(qreal top, qreal height) const {
    // With no rows there is nothing to split, so a table of heads only is said to fit.
    return m_heights.isEmpty() || top + m_headHeight + m_heights[0] <= height;
}

QList<qsizetype> PaintedTable::PageStarts(qreal top, qreal height) const {
    QList<qsizetype> starts{0};
    qreal y = top + m_headHeight;
    for (qsizetype r = 0; r < m_heights.size(); ++r) {
        // A row opens a page only when it overflows and is not already first on the current page,
        // so a row taller than a page stands alone. With top 100, heads 20, rows 30 and height
        // 200, row 2 would reach 210, so the second page opens at row 2 with y back at 20.
        if (r > starts.back() && y + m_heights[r] > height) {
            starts << r;
            y = m_headHeight;
        }
        y += m_heights[r];
    }
    return starts;
}

void PaintedTable::PaintRow(QPainter& painter, const QStringList& cells, const QFont& font,
                            QColor fill, qreal left, qreal top, qreal height) const {
    qreal x = left;
    painter.setFont(font);
    for (qsizetype c = 0; c < m_widths.size(); ++c) {
        const QRectF cell(x, top, m_widths[c], height);
        if (fill.isValid()) painter.fillRect(cell, fill);
        painter.setPen(kRule);
        painter.drawRect(cell);
        painter.setPen(Qt::black);
        // value gives an empty text for cells a short row lacks, so every column still gets its
        // box.
        const QString text = cells.value(c);
        painter.drawText(cell.adjusted(kPad, kPad, -kPad, -kPad), Flags(text), text);
        x += m_widths[c];
    }
}

void PaintedTable::Paint(QPainter& painter, const QRectF& area, qsizetype first,
                         qsizetype last) const {
    painter.save();
    painter.setBrush(Qt::NoBrush);
    qreal y = area.top();
    PaintRow(painter, m_table.m_columns, m_fontBold, kHead, area.left(), y, m_headHeight);
    y += m_headHeight;
    for (qsizetype r = first; r < last && r < m_heights.size(); ++r) {
        QColor fill = m_tints.value(int(r));
        // A tint wins over the pink of a marked row, which stays bold through Font.
        if (!fill.isValid() && m_bold.contains(int(r))) fill = kMark;
        PaintRow(painter, m_table.m_rows[r], Font(r), fill, area.left(), y, m_heights[r]);
        y += m_heights[r];
    }
    painter.restore();
}
