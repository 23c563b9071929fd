/*
 * Shows one page as a coloured heading label above a list control whose cells are filled through
 * callbacks into the page core, for texts, colours and marks. The list's menu, double-click and
 * key events come back into this widget, which turns them into commands. Each change to the view,
 * whether filter, sorting, quick filter, refresh or a new line, runs the core's change inside a
 * RebuildScope and then ShowLines. ShowLines recreates the columns from the core and hands the
 * core's line list to the list's model. The core's value question is answered with the filter
 * value dialog.
 */
#include "pages/PageView.h"

#include "pages/FilterDlg.h"
#include "pages/PageHost.h"
#include "pages/ValueDlg.h"
#include "ui/list/Q47ListCtrl.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
constexpr int kSmallestColumnWidth = 20;
constexpr int kAutoSizeLimit = 200;
const QColor kHeadingBack(0, 0, 128);
const QColor kFilteredHeading(0, 0, 255);

// PageRgb is read as an ARGB value, so its alpha byte counts.
QColor ColourOf(PageRgb rgb) {
    return QColor::fromRgba(rgb);
}

// The filter's sorted columns, left to right: the order in which the keys apply.
QList<CW32SortKey> SortKeysOf(const PageCore& core) {
    QList<CW32SortKey> keys;
    for (int column = 0; column < core.ColumnCount(); ++column) {
        const int order = core.Filter().GetSortOrder(column);
        // Each column that has a sort order gives one key, ascending unless the order is
        // PSO_DESCENDING.
        if (order != PSO_NONE) keys.append({column, order == PSO_DESCENDING});
    }
    return keys;
}

W32Align AlignOf(int align) {
    // 1 means right, 2 centre, and any other value left.
    return align == 1 ? W32Align::Right : align == 2 ? W32Align::Centre : W32Align::Left;
}

// Shows the wait cursor and keeps the list from drawing while it is rebuilt.
class RebuildScope {
public:
    // The override cursor stacks, and each scope restores exactly one. Updates are not counted, so
    // the end of an inner scope re-enables drawing.
    explicit RebuildScope(QWidget* list) : m_list(list) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_list->setUpdatesEnabled(false);
    }
    ~RebuildScope() {
        m_list->setUpdatesEnabled(true);
        QApplication::restoreOverrideCursor();
    }

private:
    QWidget* m_list;
};
} // namespace

CPageView::CPageView(CQ47Database& db, const PageInfo& page, PageHost& host, QWidget* parent)
    : QWidget(parent), m_core(db, page), m_host(host), m_pHeading(new QLabel(this)),
      m_pList(new CQ47ListCtrl(this)) {
    // The object name carries the page identity, for example "page7".
    setObjectName(QStringLiteral("page%1").arg(page.m_nIdentity));
    m_pHeading->setObjectName(QStringLiteral("pageHeading"));
    m_pHeading->setAutoFillBackground(true);
    QPalette colours = m_pHeading->palette();
    colours.setColor(QPalette::Window, kHeadingBack);
    colours.setColor(QPalette::WindowText, Qt::white);
    m_pHeading->setPalette(colours);
    QFont font = m_pHeading->font();
    font.setPixelSize(15);
    font.setWeight(QFont::Bold);
    m_pHeading->setFont(font);
    m_pHeading->setContentsMargins(6, 4, 6, 4);

    m_pList->setObjectName(QStringLiteral("pageList"));
    m_pList->SetGridLines(true);
    m_pList->SetEmptyText(QStringLiteral("No data in table..."));
    m_pList->SetTextCallback(
        [this](int record, int field) { return m_core.GetDisplayText(record, field); });
    m_pList->SetColourCallback([this](int record, int field, QColor& text, QColor& back) {
        PageRgb textRgb = kPageTextNormal, backRgb = kPageBackNormal;
        m_core.GetCellColours(record, field, textRgb, backRgb);
        text = ColourOf(textRgb);
        back = ColourOf(backRgb);
    });
    m_pList->SetMarkCallback(
        [this](int record, int column) { return CorrectiveMark(record, column); });
    m_pList->SetHeadingCallback([this](int column, bool) { ShowHeaderMenu(column); });
    m_pList->SetMenuCallback([this](int line, int column, const QPoint& global) {
        // A right click below the last line arrives with a negative line and shows no menu.
        if (line >= 0) ShowDataListMenu(line, column, global);
    });
    m_pList->SetDoubleClickCallback([this](int line, int column) { OnDoubleClick(line, column); });
    m_pList->SetKeyCallback([this](QKeyEvent* event) { return OnKey(event); });

    // The core calls this while applying a filter to ask for values a condition leaves open; its
    // result is the dialog's accepted state.
    m_core.SetValueQuestion([this](const QString& name, const QString& title, bool negated,
                                   CPageFilterCondition& condition, const QStringList& choices) {
        return CValueDlg::Ask(this, m_core.Database(), name, title, negated, condition, choices);
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pHeading);
    layout->addWidget(m_pList, 1);
}

CPageView::~CPageView() = default;

void CPageView::RestoreDefaultView() {
    RebuildScope scope(m_pList);
    m_core.RestoreDefaultView();
    ShowLines();
}

bool CPageView::ApplyFilter(int filtersRecord) {
    RebuildScope scope(m_pList);
    const bool applied = m_core.ApplyFilter(filtersRecord);
    ShowLines();
    return applied;
}

void CPageView::RefreshList() {
    RebuildScope scope(m_pList);
    m_core.Refresh();
    ShowLines();
}

void CPageView::FilterChanged() {
    RebuildScope scope(m_pList);
    m_core.FilterChanged();
    ShowLines();
}

void CPageView::ShowLines() {
    // The horizontal position is kept across the Clear, which resets the columns, and restored
    // once they are sized again.
    const int across = m_pList->horizontalScrollBar()->value();
    m_pList->Clear();
    m_pHeading->setText(m_core.HeadingText());
    m_pList->SetSmallestColumnWidth(kSmallestColumnWidth);
    for (int column = 0; column < m_core.ColumnCount(); ++column) {
        m_pList->InsertColumn(m_core.ColumnField(column), m_core.ColumnHeading(column),
                              AlignOf(m_core.ColumnAlignment(column)), m_core.ColumnWidth(column));
    }
    // The heading text turns blue whenever the filter is not the default view.
    m_pList->SetHeadingTextColour(
        m_core.Filter().m_bDefaultView ? std::nullopt : std::optional<QColor>(kFilteredHeading));
    // The model uses the core's line list, which maps each line to a record index, instead of a
    // copy of the data.
    m_pList->Model().ShareRecordLines(&m_core.Lines());
    m_pList->ShowSortKeys(SortKeysOf(m_core)); // before sizing: the arrows take room
    for (int column = 0; column < m_core.ColumnCount(); ++column)
        m_pList->AutoSizeColumn(column, m_core.ColumnWidth(column), kAutoSizeLimit);
    m_pList->RestoreHorizontalScroll(across);
}

void CPageView::Redraw() {
    m_pList->Model().Redraw();
}

void CPageView::SelectRecord(int record) {
    // The line is looked up in the rebuilt list, so this must run after ShowLines.
    const int line = m_core.LineOfRecord(record);
    m_pList->SelectLines(line);
}

bool CPageView::OnKey(QKeyEvent* event) {
    // A key typed into a cell made ready by ReadyForTyping takes precedence over the copy and
    // select shortcuts.
    if (TypeIntoReadyCell(event)) return true;
    if (event->matches(QKeySequence::Copy)) {
        OnListCommand(CMD_COPY_WITH_HEADER, -1, -1);
        return true;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        OnListCommand(CMD_SELECT_ALL, -1, -1);
        return true;
    }
    return false;
}

int CPageView::AddLine(int copyOfRecord) {
    int record = -1;
    {
        // The inner braces end the scope before selecting, so the new line is selected with
        // drawing on and the wait cursor gone. A negative record means no line was added.
        RebuildScope scope(m_pList);
        record = m_core.AddLine(copyOfRecord); // the default view shows the new line
        ShowLines();
    }
    if (record >= 0) SelectRecord(record);
    return record;
}

bool CPageView::AskSaveChanges(bool withCancel) {
    const bool goOn = m_core.AskSaveChanges(withCancel);
    // The redraw runs whatever the answer, since the core may have saved or discarded values; the
    // result tells the caller whether to go on.
    Redraw();
    return goOn;
}

void CPageView::SetColumnSorting(int column, int order) {
    RebuildScope scope(m_pList);
    m_core.SetColumnSorting(column, order);
    ShowLines();
}

void CPageView::AddQuickColumnFilter(int column, const QString& value) {
    RebuildScope scope(m_pList);
    m_core.AddQuickColumnFilter(column, value);
    ShowLines();
}

bool CPageView::EditColumnFiltering(int column) {
    // A cancelled dialog leaves the view as it is; only a change rebuilds it.
    if (!CFilterDlg::EditPageFilter(*this, column)) return false;
    FilterChanged();
    return true;
}
