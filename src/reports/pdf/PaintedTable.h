#pragma once
// A long table drawn row by row with the painter, page after page, each page opening with the
// column heads. Laying out thousands of rows as rich text costs milliseconds a row; measuring
// and drawing each cell costs microseconds, and the drawn text stays searchable.
#include "reports/core/ReportTable.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QSet>

class QPainter;
class QRectF;

class PaintedTable {
public:
    // Rows listed in `marked` stand out in bold on pink; `tints` colours rows' backgrounds.
    PaintedTable(const ReportTable& table, const QList<int>& marked,
                 const QHash<int, QColor>& tints);

    // Columns and rows measured for this width; whether the heads and a row fit `top` down a
    // page (below what precedes the table); the first row of each page, the first page starting
    // `top` down, the others at the top.
    void Measure(qreal width);
    bool FitsBelow(qreal top, qreal height) const;
    QList<qsizetype> PageStarts(qreal top, qreal height) const;
    // The rows [first, last) with the column heads, from the top of `area`.
    void Paint(QPainter& painter, const QRectF& area, qsizetype first, qsizetype last) const;
    qsizetype Rows() const { return m_table.m_rows.size(); }

private:
    const QFont& Font(qsizetype row) const {
        return m_bold.contains(int(row)) ? m_fontBold : m_font;
    }
    qreal RowHeight(const QStringList& cells, const QFont& font) const;
    void PaintRow(QPainter& painter, const QStringList& cells, const QFont& font, QColor fill,
                  qreal left, qreal top, qreal height) const;

    ReportTable m_table;
    QSet<int> m_bold;
    QHash<int, QColor> m_tints;
    QFont m_font, m_fontBold;
    QList<qreal> m_widths;  // of each column
    QList<qreal> m_heights; // of each row
    qreal m_headHeight = 0;
};

// A cell that reads wrong when broken: a number, a date with its time.
bool KeepCellWhole(const QString& text);
bool IsNumberCell(const QString& text);
