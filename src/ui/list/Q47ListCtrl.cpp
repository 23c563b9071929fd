/*
 * Adds grid operations for dialog lists on top of CW32ListCtrl. When the list is numbered, column
 * 0 holds the 1-based line numbers, which Renumber rewrites after lines are inserted or deleted. A
 * line counts as empty when every column after the first is empty, as CollectLine reports. Lines
 * are changed through Model() directly, and the numbers are fixed afterwards.
 */
#include "ui/list/Q47ListCtrl.h"

#include <QScrollBar>

void CQ47ListCtrl::SetUpDialogList(const QString& numberTitle, int numberWidth, bool gridLines) {
    SetGridLines(gridLines);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // An empty title means there is no number column, and Renumber then does nothing.
    m_bNumbered = !numberTitle.isEmpty();
    if (m_bNumbered) InsertPlainColumn(numberTitle, W32Align::Centre, numberWidth);
}

void CQ47ListCtrl::Renumber(int from) {
    if (!m_bNumbered) return;
    for (int line = std::max(from, 0); line < GetLineCount(); ++line)
        SetCellText(line, 0, QString::number(line + 1));
}

void CQ47ListCtrl::InsertOrDeleteNumberedLine(int line, int least, bool remove) {
    // Updates are turned off while the model changes several times in a row.
    setUpdatesEnabled(false);
    if (remove) {
        Model().RemoveLine(line);
        while (GetLineCount() < least)
            Model().InsertTextLine(GetLineCount());
        line = std::min(line, GetLineCount() - 1);
    } else {
        line = Model().InsertTextLine(line);
        const int last = GetLineCount() - 1;
        // An insert drops an empty last line, so the number of lines stays the same.
        if (last != line && IsLineEmpty(last)) Model().RemoveLine(last);
    }
    Renumber(line);
    setUpdatesEnabled(true);
    SelectLines(line);
    StretchColumn(-1, 50, false);
    setFocus(Qt::OtherFocusReason);
}

void CQ47ListCtrl::DeleteEmptyLines(int least) {
    // The loop runs backwards so that a removal never shifts lines not yet visited. It stops once
    // only `least` lines remain.
    for (int line = GetLineCount() - 1; line >= 0 && GetLineCount() > least; --line) {
        if (IsLineEmpty(line)) Model().RemoveLine(line);
    }
    Renumber(0);
}

void CQ47ListCtrl::EditNextColumn(int line, int column) {
    for (int next = column + 1; next < GetColumnCount(); ++next) {
        if (!ColumnEdit(next)) continue;
        // Columns for which ColumnEdit is false are skipped; the loop stops at the first
        // EditListCell call that returns false.
        if (!EditListCell(line, next, false)) return;
    }
}

int CQ47ListCtrl::CollectLine(int line, QStringList& texts) const {
    texts.clear();
    int filled = 0;
    // Column 0 is skipped as the number column, so texts holds ColumnCount - 1 entries.
    for (int column = 1; column < GetColumnCount(); ++column) {
        texts.append(CellText(line, column, true));
        if (!texts.last().isEmpty()) ++filled;
    }
    return filled;
}

bool CQ47ListCtrl::IsLineEmpty(int line) const {
    QStringList texts;
    return CollectLine(line, texts) == 0;
}

void CQ47ListCtrl::ShowSortKeys(const QList<CW32SortKey>& keys) {
    Heading().SetSortKeys(keys);
}

void CQ47ListCtrl::RestoreHorizontalScroll(int position) {
    updateGeometries(); // the scroll range of the new columns, before the position is set
    horizontalScrollBar()->setValue(position);
}
