#pragma once
// The application's list: a CW32ListCtrl with the operations of dialog grids whose first
// column numbers the lines.
#include "ui/list/W32HeaderCtrl.h"
#include "ui/list/W32ListCtrl.h"

class CQ47ListCtrl : public CW32ListCtrl {
    Q_OBJECT
public:
    using CW32ListCtrl::CW32ListCtrl;

    // Grid lines and full-line selection when asked; a centred number column when titled.
    void SetUpDialogList(const QString& numberTitle, int numberWidth, bool gridLines);
    // Deletes the line (keeping at least `least` lines, empty ones appended) or inserts an empty
    // one (dropping an empty last line); renumbers from there, selects the line.
    void InsertOrDeleteNumberedLine(int line, int least, bool remove);
    // Deletes every line whose columns after the first are empty, keeping `least` lines.
    void DeleteEmptyLines(int least);
    // Edits the columns after `column` that can be edited, up to the first edit that changes
    // nothing.
    void EditNextColumn(int line, int column);
    // The trimmed texts of the columns after the first; returns how many are not empty.
    int CollectLine(int line, QStringList& texts) const;
    bool IsLineEmpty(int line) const;

    // The sort keys in force, strongest first, shown as arrows in the heading.
    void ShowSortKeys(const QList<CW32SortKey>& keys);
    // Back to a horizontal scroll position after the columns were built again (a new sort
    // keeps the person where they were looking).
    void RestoreHorizontalScroll(int position);

private:
    void Renumber(int from);
    bool m_bNumbered = false;
};
