// The data-list menu, the heading menu and the commands they carry.
#include "pages/PageHost.h"
#include "pages/PageView.h"
#include "ui/list/Q47ListCtrl.h"

#include <QActionGroup>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>

namespace {
// Base command of the quick-filter items: item i carries this value plus i, and it lies above
// every header command, so a single comparison after the menu closes tells a quick-filter pick
// from the others.
constexpr int kQuickFilterCommand = 59648;

// Header commands start at 1 because Chosen returns 0 when nothing was picked.
enum HeaderCommand {
    HDR_RESTORE = 1,
    HDR_NO_SORT,
    HDR_SORT_UP,
    HDR_SORT_DOWN,
    HDR_FILTERING,
    HDR_AUTO_SIZE,
    HDR_RESIZE_ALL,
};

// Stores the command in the action's data so that Chosen can read it back as an int.
QAction* AddItem(QMenu& menu, const QString& text, int command, bool enabled = true) {
    QAction* action = menu.addAction(text);
    action->setData(command);
    action->setEnabled(enabled);
    return action;
}

// Runs the menu modally at the global point and returns the picked action's command, or 0 when the
// menu was dismissed; disabled items cannot be picked.
int Chosen(QMenu& menu, const QPoint& global) {
    const QAction* action = menu.exec(global);
    return action ? action->data().toInt() : 0;
}
} // namespace

// Fills the <GOTO> and <FIELD> placeholders for the clicked cell. For example, a field with a
// nonzero m_wType2 whose cell reads ABC turns "Go to <GOTO> Definition" into "Go to 'ABC'
// Definition"; with an empty cell or a zero m_wType2, the column title is used instead.
QString CPageView::MenuText(QString text, int line, int column) const {
    const CFieldStyle& style = m_core.Table().GetStyle(m_pList->FieldOfColumn(column));
    const QString cell = m_pList->CellText(line, column);
    const QString target = style.m_wType2 != 0 && !cell.isEmpty() ? QStringLiteral("'%1'").arg(cell)
                                                                  : style.m_strTitle;
    return text.replace(QLatin1String("<GOTO>"), target)
        .replace(QLatin1String("<FIELD>"), style.m_strTitle);
}

// Builds the right-click menu of a data cell, enabling each item from the clicked record and
// field, and hands the picked command to OnListCommand.
void CPageView::ShowDataListMenu(int line, int column, const QPoint& global) {
    const int record = m_pList->RecordOfLine(line);
    const int field = m_pList->FieldOfColumn(column);
    const CFieldStyle& style = m_core.Table().GetStyle(field);
    const bool lineEditable = m_core.IsCellEditable(record);
    const bool canAdd = m_core.CanAddLines();
    // A right click on an unselected line makes it the selection, as the list itself does.
    if (!m_pList->IsLineSelected(line)) m_pList->SelectLines(line);

    QMenu menu(this);
    menu.setObjectName(QStringLiteral("dataListMenu"));
    auto add = [&](const char* text, int command, bool enabled = true) {
        AddItem(menu, MenuText(QString::fromUtf8(text), line, column), command, enabled);
    };
    // Edit needs both an editable record and the field's m_bLimited flag; Go to Definition uses
    // the same test as MenuText's quoted form.
    add("Edit...", CMD_EDIT, lineEditable && style.m_bLimited);
    add("Go to <GOTO> Definition", CMD_GOTO_DEFINITION,
        style.m_wType2 != 0 && !m_pList->CellText(line, column).isEmpty());
    menu.addSeparator();
    add("Copy Cell(s)", CMD_COPY_CELLS);
    add("Copy Line(s)", CMD_COPY_LINES);
    add("Copy Lines(s) with Header", CMD_COPY_WITH_HEADER);
    menu.addSeparator();
    add("Select All", CMD_SELECT_ALL);
    add("Select None", CMD_SELECT_NONE);
    menu.addSeparator();
    add("Create New Line", CMD_NEW_LINE, canAdd);
    add("Add Duplicate Line", CMD_DUPLICATE_LINE, canAdd);
    add("Delete Line", CMD_DELETE_LINE, lineEditable);
    menu.addSeparator();
    add("Show History", CMD_SHOW_HISTORY, !AuditKey(record).isEmpty());
    // The corrective-action item exists only on the table named Results, and it is enabled only
    // when ActionableResult finds a ResultID for the record.
    if (m_core.Table().m_strName == QLatin1String("Results"))
        add("Corrective Action...", CMD_CORRECTIVE_ACTION, !ActionableResult(record).isEmpty());
    // A dismissed menu gives 0, and then no command runs.
    const int command = Chosen(menu, global);
    if (command) OnListCommand(command, line, column);
}

void CPageView::OnListCommand(int command, int line, int column) {
    // Deletion asks for confirmation before anything else, and a refusal ends the command.
    if (command == CMD_DELETE_LINE && !PageCore::AskDeleteLines()) return;
    if (command == CMD_SHOW_HISTORY || command == CMD_CORRECTIVE_ACTION) {
        // The record of the line clicked, not of the whole selection.
        const int record = m_pList->RecordOfLine(line);
        if (command == CMD_SHOW_HISTORY)
            m_host.ShowHistory(m_core.Table().m_strName, AuditKey(record));
        else
            EditCorrectiveAction(record);
        return;
    }
    // Every command below acts on the current selection, so an empty selection does nothing; OnKey
    // calls in with line and column -1, which only the copy and select commands accept.
    const QList<int> lines = m_pList->SelectedLines();
    if (lines.isEmpty()) return;
    QString copied;
    switch (command) {
    case CMD_EDIT: {
        bool edited = false;
        // Each selected line needs the host's modify permission, and a refused line is skipped.
        // The first edited line is passed repeat false and the later ones true.
        for (int selected : lines) {
            if (!m_host.CheckPageAction(PA_MODIFY, Identity())) continue;
            const int result = EditCell(selected, column, edited);
            edited = true;
            // Only an edit accepted with Enter goes on to the next selected line; Tab, a click
            // elsewhere or a cancel stops the run.
            if (result != EDIT_ENTER) break;
        }
        break;
    }
    case CMD_GOTO_DEFINITION: {
        const uint16_t code = m_core.Table().GetStyle(m_pList->FieldOfColumn(column)).m_wType2;
        // The value is taken from the first selected line, which need not be the clicked line.
        m_host.GoToDefinition(code, m_pList->CellText(lines.first(), column));
        break;
    }
    case CMD_COPY_CELLS:
        copied = m_core.CopyCells(lines, column);
        break;
    case CMD_COPY_LINES:
        copied = m_core.CopyLines(lines);
        break;
    case CMD_COPY_WITH_HEADER:
        copied = m_core.CopyLinesWithHeader(lines);
        break;
    case CMD_SELECT_ALL:
        m_pList->selectAll();
        break;
    case CMD_SELECT_NONE:
        m_pList->clearSelection();
        break;
    case CMD_NEW_LINE:
        AddLine(-1);
        break;
    case CMD_DUPLICATE_LINE:
        AddLine(m_pList->RecordOfLine(lines.first()));
        break;
    case CMD_DELETE_LINE: {
        // Drawing is held off and the selection cleared before the lines are removed, and then
        // ShowLines rebuilds the list from the core.
        m_pList->setUpdatesEnabled(false);
        m_pList->clearSelection();
        m_core.DeleteLines(lines); // references are reported line by line
        ShowLines();
        m_pList->setUpdatesEnabled(true);
        break;
    }
    default:
        break;
    }
    // The clipboard is written only when a copy command produced text.
    if (!copied.isEmpty()) QGuiApplication::clipboard()->setText(copied);
    (void)line;
}

// Builds the heading menu for one column: quick filters, the default view, three exclusive sort
// choices, filtering and sizing. Out-of-range columns show nothing.
void CPageView::ShowHeaderMenu(int column) {
    if (column < 0 || column >= m_core.ColumnCount()) return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("headerMenu"));
    QMenu* quick = menu.addMenu(QStringLiteral("Add Quick Column Filter..."));
    quick->setObjectName(QStringLiteral("quickFilterMenu"));
    bool more = false;
    const QStringList items = m_core.QuickFilterItems(column, &more);
    // A placeholder "More..." is added, disabled and carrying 0, when the core reports further
    // values. With no values, the submenu is disabled.
    for (int i = 0; i < items.size(); ++i)
        AddItem(*quick, items[i], kQuickFilterCommand + i);
    if (more) AddItem(*quick, QStringLiteral("More..."), 0, false);
    if (items.isEmpty()) {
        AddItem(*quick, QStringLiteral("None..."), 0, false);
        quick->setEnabled(false);
    }
    menu.addSeparator();
    AddItem(menu, QStringLiteral("Restore Default View"), HDR_RESTORE,
            m_core.CanRestoreDefaultView());
    menu.addSeparator();
    const int order = m_core.Filter().GetSortOrder(column);
    auto* sorting = new QActionGroup(&menu);
    const char* sortTexts[] = {"No Sorting", "A-Z: Sort Ascending", "Z-A: Sort Descending"};
    // Item i is checked when GetSortOrder returns i, and picking it passes i back through
    // SetColumnSorting, so the texts follow order values 0, 1 and 2. The group is owned by the
    // menu and makes the checks exclusive.
    for (int i = 0; i < 3; ++i) {
        QAction* action = AddItem(menu, QString::fromUtf8(sortTexts[i]), HDR_NO_SORT + i);
        action->setCheckable(true);
        action->setChecked(order == i);
        sorting->addAction(action);
    }
    menu.addSeparator();
    // All four items carry HDR_FILTERING, so each one opens the column's filter definition dialog.
    for (const char* text : {"Modify Column Filtering...", "Move Column", "Rename Column",
                             "Select Visible Columns..."})
        AddItem(menu, QString::fromUtf8(text), HDR_FILTERING);
    menu.addSeparator();
    AddItem(menu, QStringLiteral("Auto-size Column"), HDR_AUTO_SIZE);
    AddItem(menu, QStringLiteral("Resize All Columns"), HDR_RESIZE_ALL, m_core.ColumnCount() >= 2);

    const int command = Chosen(menu, QCursor::pos());
    // Third value offered → command base+2 → QuickFilterValue index 2.
    if (command >= kQuickFilterCommand) {
        AddQuickColumnFilter(column,
                             m_core.QuickFilterValue(column, command - kQuickFilterCommand));
        return;
    }
    switch (command) {
    case HDR_RESTORE:
        RestoreDefaultView();
        break;
    case HDR_NO_SORT:
    case HDR_SORT_UP:
    case HDR_SORT_DOWN:
        SetColumnSorting(column, command - HDR_NO_SORT);
        break;
    case HDR_FILTERING:
        EditColumnFiltering(column);
        break;
    case HDR_AUTO_SIZE:
        m_pList->AutoSizeColumn(column, m_pList->SmallestColumnWidth(),
                                m_pList->viewport()->width());
        break;
    case HDR_RESIZE_ALL:
        // Every column is resized within fixed bounds of 50 and 200, whereas Auto-size Column is
        // bounded by the smallest column width and the viewport width.
        for (int c = 0; c < m_core.ColumnCount(); ++c)
            m_pList->AutoSizeColumn(c, 50, 200);
        break;
    default:
        break;
    }
}
