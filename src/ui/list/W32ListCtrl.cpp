/*
 * Shows a report list on a QTableView, with a ListModel holding its lines and columns, a
 * CW32HeaderCtrl as its heading, and a map of edit descriptors keyed by column. Editing in place
 * always goes through EditListCell: it checks the cell, its descriptor and the owner's permission,
 * then RunEditor runs a modal CW32InplaceEdit over the cell. EditListCell writes the accepted text
 * back and reports how the edit ended. Selection queries read the selection model's ranges, and
 * column sizing works from the viewport width and the smallest column width.
 */
#include "ui/list/W32ListCtrl.h"

#include "ui/list/W32HeaderCtrl.h"
#include "ui/list/W32InplaceEdit.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QItemSelectionModel>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <set>

namespace {
// Parses like strtol: leading spaces and a sign are taken, parsing stops at the first non-digit,
// and text without digits gives 0. The result is clamped to the int range, so "12abc" gives 12 and
// "-99999999999" gives INT_MIN.
int ReadInteger(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const long value = std::strtol(bytes.constData(), nullptr, 10);
    return int(std::clamp<long>(value, INT_MIN, INT_MAX));
}
} // namespace

CW32ListCtrl::CW32ListCtrl(QWidget* parent)
    : QTableView(parent), m_pModel(new ListModel(this)), m_pHeading(new CW32HeaderCtrl(this)) {
    setHorizontalHeader(m_pHeading);
    setModel(m_pModel);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The view's own editors never open, so EditListCell is the only way to change a cell.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    // One fixed height for every line: the view never measures lines.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Each line is the font's height plus 8 pixels of padding.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    setShowGrid(false);
}

void CW32ListCtrl::SetSmallestColumnWidth(int width) {
    m_nSmallestWidth = std::max(width, 0);
    // A negative width is stored as 0, but the heading's minimum section size is kept at 1 or
    // more.
    m_pHeading->setMinimumSectionSize(std::max(m_nSmallestWidth, 1));
}

void CW32ListCtrl::SetEmptyText(const QString& text) {
    m_strEmpty = text;
    viewport()->update();
}

void CW32ListCtrl::SetTextCallback(ListModel::TextCallback callback) {
    m_pModel->SetTextCallback(std::move(callback));
}

void CW32ListCtrl::SetColourCallback(ListModel::ColourCallback callback) {
    m_pModel->SetColourCallback(std::move(callback));
}

void CW32ListCtrl::SetHeadingCallback(HeadingCallback callback) {
    m_pHeading->SetCallback(std::move(callback));
}

void CW32ListCtrl::SetSingleSelection(bool single) {
    setSelectionMode(single ? QAbstractItemView::SingleSelection
                            : QAbstractItemView::ExtendedSelection);
}

int CW32ListCtrl::InsertColumn(int field, const QString& title, W32Align align, int width) {
    const int column = m_pModel->InsertColumn(field, title, align);
    setColumnWidth(column, std::max(width, m_nSmallestWidth));
    return column;
}

int CW32ListCtrl::InsertPlainColumn(const QString& title, W32Align align, int width) {
    return InsertColumn(-1, title, align, width);
}

void CW32ListCtrl::SetColumnEdit(int column, const CW32ListCtrlEdit& edit) {
    // Giving EDIT_NONE removes the column's descriptor, so ColumnEdit returns null and
    // EditListCell refuses that column.
    if (edit.m_nKind == EDIT_NONE)
        m_edits.erase(column);
    else
        m_edits[column] = edit;
}

void CW32ListCtrl::SetColumnEdit(int column, W32EditKind kind, int int1, int int2) {
    CW32ListCtrlEdit edit;
    edit.m_nKind = kind;
    edit.m_nInt1 = int1;
    edit.m_nInt2 = int2;
    SetColumnEdit(column, edit);
}

void CW32ListCtrl::SetColumnEdit(int column, W32EditKind kind, int decimals, double smallest,
                                 double largest) {
    CW32ListCtrlEdit edit;
    edit.m_nKind = kind;
    // The decimals go into m_nInt2 because RunEditor reads the decimals of EDIT_REAL and
    // EDIT_REAL_TEXT from there.
    edit.m_nInt2 = decimals;
    edit.m_dReal1 = smallest;
    edit.m_dReal2 = largest;
    SetColumnEdit(column, edit);
}

void CW32ListCtrl::SetColumnEdit(int column, W32EditKind kind, const QStringList& choices) {
    CW32ListCtrlEdit edit;
    edit.m_nKind = kind;
    edit.m_choices = choices;
    // m_nInt2 holds the number of choices, which RunEditor passes on as the table's count.
    edit.m_nInt2 = int(choices.size());
    SetColumnEdit(column, edit);
}

void CW32ListCtrl::SetColumnEdit(int column, const QStringList& suggestions, int greatest) {
    CW32ListCtrlEdit edit;
    edit.m_nKind = EDIT_COMBO;
    edit.m_choices = suggestions;
    edit.m_nInt2 = greatest;
    SetColumnEdit(column, edit);
}

void CW32ListCtrl::SetColumnEdit(int column, CW32ListCtrlEdit::Callback callback) {
    CW32ListCtrlEdit edit;
    edit.m_nKind = EDIT_CUSTOM;
    edit.m_callback = std::move(callback);
    SetColumnEdit(column, edit);
}

// The pointer points into m_edits, so it no longer holds once that column's descriptor is removed
// or Clear empties the map.
const CW32ListCtrlEdit* CW32ListCtrl::ColumnEdit(int column) const {
    const auto it = m_edits.find(column);
    return it == m_edits.end() ? nullptr : &it->second;
}

QString CW32ListCtrl::CellText(int line, int column, bool trim) const {
    const QString text = m_pModel->CellText(line, column);
    return trim ? text.trimmed() : text;
}

void CW32ListCtrl::SetCellText(int line, int column, const QString& text) {
    m_pModel->SetCellText(line, column, text);
}

QString CW32ListCtrl::ColumnHeadingText(int column) const {
    // Any column out of range gives "*", and titles are cut to 80 characters.
    if (column < 0 || column >= GetColumnCount()) return QStringLiteral("*");
    return m_pModel->ColumnTitle(column).left(80);
}

QList<int> CW32ListCtrl::SelectedLines() const {
    // From the selection's ranges: a million selected lines never become a million indexes.
    std::set<int> lines;
    // A std::set keeps the lines in ascending order, each listed once even when several ranges
    // cover the same row.
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        for (int line = range.top(); line <= range.bottom(); ++line)
            lines.insert(line);
    }
    return QList<int>(lines.begin(), lines.end());
}

int CW32ListCtrl::FirstSelectedLine() const {
    // Takes the smallest top row over all ranges, or -1 when nothing is selected.
    int first = -1;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        if (first < 0 || range.top() < first) first = range.top();
    }
    return first;
}

bool CW32ListCtrl::IsLineSelected(int line) const {
    // The range is checked before the selection model is asked, and isRowSelected is true only
    // when every column of the line is selected, which whole-line selection gives.
    return line >= 0 && line < GetLineCount() && selectionModel()->isRowSelected(line, {});
}

bool CW32ListCtrl::HasSelection() const {
    return selectionModel()->hasSelection();
}

void CW32ListCtrl::SelectLines(int first, int last, bool showLastFirst) {
    // The old selection is always cleared, so a first line out of range leaves nothing selected,
    // though the list still takes focus below.
    selectionModel()->clearSelection();
    if (first >= 0 && first < GetLineCount() && GetColumnCount() > 0) {
        if (last < 0) last = first;
        // A last of -1 selects only the first line, and last is clamped into first..count-1. For
        // example, first 3 with last 1 gives 3, and last 100 in a list of 10 lines gives 9.
        last = std::clamp(last, first, GetLineCount() - 1);
        const QItemSelection lines(m_pModel->index(first, 0),
                                   m_pModel->index(last, GetColumnCount() - 1));
        selectionModel()->select(lines, QItemSelectionModel::ClearAndSelect);
        // The selection mark: where keyboard moves and Shift-clicks start from.
        selectionModel()->setCurrentIndex(m_pModel->index(first, 0), QItemSelectionModel::NoUpdate);
        // Scrolling to the last line and then the first brings both into view when they fit, but
        // the first line wins when they do not.
        if (showLastFirst) scrollTo(m_pModel->index(last, 0));
        scrollTo(m_pModel->index(first, 0));
    }
    setFocus(Qt::OtherFocusReason);
}

bool CW32ListCtrl::HitTest(const QPoint& viewportPoint, int& line, int& column) const {
    const QModelIndex cell = indexAt(viewportPoint);
    // Outside every cell, including below the last line, both line and column are -1.
    line = cell.isValid() ? cell.row() : -1;
    column = cell.isValid() ? cell.column() : -1;
    return cell.isValid();
}

bool CW32ListCtrl::HitTestCursor(int& line, int& column) const {
    return HitTest(viewport()->mapFromGlobal(QCursor::pos()), line, column);
}

bool CW32ListCtrl::CellRectangle(int line, int column, int widthLimit, bool scroll, QRect& rect) {
    if (line < 0 || line >= GetLineCount() || column < 0 || column >= GetColumnCount())
        return false;
    const QModelIndex cell = m_pModel->index(line, column);
    // Scrolling has to happen before visualRect so the rectangle is taken at the cell's new
    // position. An empty rectangle, as for a cell scrolled out of view, gives false.
    if (scroll) scrollTo(cell, QAbstractItemView::EnsureVisible);
    rect = visualRect(cell);
    if (rect.isEmpty()) return false;
    const int client = viewport()->width();
    // A limit below 1 or wider than the viewport means the viewport's width. For example, a
    // 500-pixel cell in a 400-pixel viewport with limit 0 becomes 400 wide.
    const int limit = widthLimit < 1 || widthLimit > client ? client : widthLimit;
    if (rect.width() > limit) rect.setWidth(limit);
    return true;
}

void CW32ListCtrl::AutoSizeColumn(int column, int least, int greatest) {
    if (column < 0 || column >= GetColumnCount()) return;
    least = std::max(least, m_nSmallestWidth);
    const int contents = sizeHintForColumn(column);
    int withHeading = std::max(contents, m_pHeading->sectionSizeHint(column));
    if (column == GetColumnCount() - 1) {
        // The last column's sizing fills the rest of the list.
        int others = 0;
        for (int c = 0; c < column; ++c)
            others += columnWidth(c);
        withHeading = std::max(withHeading, viewport()->width() - others);
    }
    // least now is at least the contents width, so the width is least when the contents are
    // narrower. Otherwise it is the contents capped by greatest. For example, contents 120,
    // heading 80, least 50 and greatest 100 give least 120 and a width of 100, while contents 60
    // with heading 90 give 90 whatever greatest is.
    least = std::max(least, withHeading);
    setColumnWidth(column, contents < least ? least : std::min(contents, greatest));
}

void CW32ListCtrl::StretchColumn(int column, int least, bool force) {
    // A negative column counts from the end, so -1 is the last column.
    if (column < 0) column += GetColumnCount();
    if (column < 0 || column >= GetColumnCount()) return;
    int others = 0;
    for (int c = 0; c < GetColumnCount(); ++c) {
        if (c != column) others += columnWidth(c);
    }
    // The target fills the viewport's leftover width and is never below least or the smallest
    // width. For example, a viewport of 600 with the other columns taking 450 and least 100 gives
    // 150. Without force the column only grows.
    const int target = std::max({viewport()->width() - others, least, m_nSmallestWidth});
    if (force || columnWidth(column) < target) setColumnWidth(column, target);
}

void CW32ListCtrl::MoveLine(int from, int to) {
    // to may equal the line count, which moves the line to the end.
    if (from == to || from < 0 || from >= GetLineCount() || to < 0 || to > GetLineCount()) return;
    // The line ends up in front of the line that was at `to`.
    const int target = to > from ? to - 1 : to;
    if (from < target) {
        for (int line = from; line < target; ++line)
            m_pModel->SwapLines(line, line + 1);
    } else {
        for (int line = from; line > target; --line)
            m_pModel->SwapLines(line, line - 1);
    }
}

void CW32ListCtrl::Clear() {
    m_pModel->Clear();
    // The column edit descriptors go as well, so each column needs its edit set again after Clear.
    m_edits.clear();
}

bool CW32ListCtrl::RunEditor(int line, int column, const CW32ListCtrlEdit& edit, QString& text,
                             const QRect& cell, int& ending) {
    CW32InplaceEdit editor(this, cell, m_strRefused);
    const int n = ReadInteger(text);
    const double x = text.toDouble();
    bool accepted = false;
    switch (edit.m_nKind) {
    case EDIT_TEXT:
        accepted = editor.EditText(text, {}, edit.m_nInt1, edit.m_nInt2, false);
        break;
    case EDIT_INTEGER: {
        int value = n;
        accepted = editor.EditInteger(value, edit.m_nInt1, edit.m_nInt2);
        if (accepted) text = QString::number(value);
        break;
    }
    case EDIT_REAL: {
        double value = x;
        accepted = editor.EditReal(value, edit.m_nInt2, edit.m_dReal1, edit.m_dReal2);
        // The value is written with the column's decimals, so 3.14159 with 2 decimals becomes
        // "3.14".
        if (accepted) text = QString::asprintf("%0.*lf", edit.m_nInt2, value);
        break;
    }
    case EDIT_REAL_TEXT:
        accepted = editor.EditRealText(text, edit.m_nInt2, edit.m_dReal1, edit.m_dReal2);
        break;
    case EDIT_CHOICE: {
        // For a choice column the cell text holds the index, read as an integer and written back
        // as a number.
        int index = n;
        accepted = editor.EditChoiceFromTable(index, edit.m_choices, edit.m_nInt2, true);
        if (accepted) text = QString::number(index);
        break;
    }
    case EDIT_CHOICE_TEXT:
        accepted = editor.EditChoiceText(text, edit.m_choices, edit.m_nInt2, true);
        break;
    case EDIT_COMBO:
        accepted = editor.EditCombo(text, edit.m_choices, edit.m_nInt2, false);
        break;
    case EDIT_CUSTOM:
        editor.hide(); // the callback shows its own dialog
        // Without a callback the edit counts as refused.
        accepted = edit.m_callback && edit.m_callback(line, column, text);
        break;
    // Unknown kinds leave accepted false, so the cell is not changed.
    default:
        break;
    }
    // The ending is read after the switch, so a refused edit still reports how it ended.
    ending = editor.Ending();
    return accepted;
}

bool CW32ListCtrl::EditListCell(int line, int column, bool notify) {
    // This is reset first so that a refused or cancelled edit never reports a Tab.
    m_bLastTab = false;
    const CW32ListCtrlEdit* descriptor = ColumnEdit(column);
    QRect cell;
    if (line < 0 || line >= GetLineCount() || !descriptor ||
        !CellRectangle(line, column, 0, true, cell))
        return false;
    // With notify false, neither the permission callback nor the end callback is called.
    if (notify && m_permission && !m_permission(line, column)) return false;
    const CW32ListCtrlEdit edit = *descriptor; // the callback may change the descriptors
    QString text = CellText(line, column);
    int ending = END_OPEN;
    if (!RunEditor(line, column, edit, text, cell, ending)) return false;
    SetCellText(line, column, text);
    m_bLastTab = ending == END_TAB;
    // The end callback runs after SetCellText, so it reads the new text.
    if (notify && m_editEnd) m_editEnd(line, column, m_bLastTab);
    return true;
}

void CW32ListCtrl::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    // The empty text is drawn only when the list has no lines and that text is set.
    if (GetLineCount() > 0 || m_strEmpty.isEmpty()) return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    QRect area = viewport()->rect();
    // The text is centred horizontally, two line heights below the top of the viewport.
    area.setTop(area.top() + 2 * verticalHeader()->defaultSectionSize());
    painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop, m_strEmpty);
}

void CW32ListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    int line = -1, column = -1;
    // The hit test runs before the button check, so the owner's callback may receive -1 for both
    // line and column.
    HitTest(event->position().toPoint(), line, column);
    if (event->button() != Qt::LeftButton) return;
    if (m_doubleClick) {
        m_doubleClick(line, column);
        return;
    }
    // Below the last line nothing is edited, and EditListCell refuses any column without a
    // descriptor.
    if (line >= 0) EditListCell(line, column, true);
}

void CW32ListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    // Without a menu callback, Qt's default handling runs.
    if (!m_menu) return QTableView::contextMenuEvent(event);
    int line = -1, column = -1;
    // The event comes to the viewport, in its coordinates.
    const QPoint point = event->reason() == QContextMenuEvent::Mouse
                             ? event->pos()
                             : visualRect(currentIndex()).center();
    HitTest(point, line, column);
    event->accept();
    m_menu(line, column, viewport()->mapToGlobal(point));
}

void CW32ListCtrl::keyPressEvent(QKeyEvent* event) {
    // When the owner's key callback returns true, the key is accepted and the view's own key
    // handling is skipped.
    if (m_keys && m_keys(event)) return event->accept();
    QTableView::keyPressEvent(event);
}
