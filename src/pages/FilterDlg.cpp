/*
 * Builds the filter dialog's list of field lines from the page's filter, lets the person check,
 * reorder, compact and edit them, and writes the result into the filter at OK. The list widget is
 * the working copy. Lines() reads it back into FilterFieldLine values, the FilterDlg* helper
 * functions move, compact, judge the buttons and apply those values, and ShowLines() rebuilds the
 * list from what they return. m_bFilling and m_bBusy keep OnCheckChanged from reacting to check
 * marks set by the code itself, or from running inside itself. The dialog holds the CPageFilter by
 * reference, so each static entry point keeps the filter alive in its own frame while the dialog
 * runs modally.
 */
#include "pages/FilterDlg.h"

#include "pages/ConditionDlg.h"
#include "pages/PageHost.h"
#include "pages/PageView.h"
#include "pages/core/FilterRules.h"
#include "platform/W32Prompt.h"
#include "platform/W32Trace.h"
#include "ui/list/Q47ListCtrl.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Column indexes of the list; they must follow the order of the InsertPlainColumn calls and of the
// cell texts in Lines() and ShowLines().
enum { COL_FIELD, COL_TITLE, COL_FILTER, COL_SORT };
// Upper bound handed to the Title column's text editor, with 1 as the lower bound.
constexpr int kGreatestTitle = 30;
// Most column choices fetched as suggestions for the condition dialog.
constexpr int kSuggestions = 100;
} // namespace

CFilterDlg::CFilterDlg(CPageView& page, CPageFilter& filter, bool nameEditable, int startLine,
                       QWidget* parent)
    : QDialog(parent), m_page(page), m_filter(filter), m_bNameEditable(nameEditable),
      m_pName(new QLineEdit(this)), m_pList(new CQ47ListCtrl(this)),
      m_pCompact(new QPushButton(QStringLiteral("Compact List"), this)),
      m_pUp(new QPushButton(QStringLiteral("Move Up"), this)),
      m_pDown(new QPushButton(QStringLiteral("Move Down"), this)) {
    const QString caption = page.Core().Caption();
    setObjectName(QStringLiteral("filterDlg"));
    setWindowTitle(FilterDlgTitle(caption));
    m_pName->setObjectName(QStringLiteral("filterName"));
    m_pName->setText(FilterDlgNameText(filter, caption, nameEditable));
    m_pList->setObjectName(QStringLiteral("fieldList"));
    m_pCompact->setObjectName(QStringLiteral("compactButton"));
    m_pUp->setObjectName(QStringLiteral("moveUpButton"));
    m_pDown->setObjectName(QStringLiteral("moveDownButton"));

    m_pList->SetUpDialogList({}, 0, true);
    m_pList->SetSingleSelection(true);
    m_pList->Model().SetCheckBoxes(true);
    m_pList->SetRefusedCharacters(kFilterDlgRefused);
    m_pList->InsertPlainColumn(QStringLiteral("Field ID"), W32Align::Left, 130);
    m_pList->InsertPlainColumn(QStringLiteral("Title"), W32Align::Left, 100);
    m_pList->InsertPlainColumn(QStringLiteral("Filter"), W32Align::Left, 100);
    m_pList->InsertPlainColumn(QStringLiteral("Sort Order"), W32Align::Left, 75);
    // Filter cells open the condition dialog instead of an inline editor; the lambda's return
    // value reports whether the text changed.
    m_pList->SetColumnEdit(COL_TITLE, EDIT_TEXT, 1, kGreatestTitle);
    m_pList->SetColumnEdit(
        COL_FILTER, [this](int line, int, QString& text) { return EditFilterCell(line, text); });
    m_pList->SetColumnEdit(COL_SORT, EDIT_CHOICE_TEXT, PageSortNames());
    // Editing a cell makes its line a column of the filter.
    m_pList->SetEditEndCallback(
        [this](int line, int, bool) { m_pList->Model().SetChecked(line, true); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Kept so UpdateButtons can disable OK.
    m_pOk = buttons->button(QDialogButtonBox::Ok);
    m_pOk->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    // OK goes to the overridden accept(), which can refuse and keep the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &CFilterDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Filled before CheckChanged is connected below, so the initial check marks never reach
    // OnCheckChanged.
    ShowLines(FilterDlgLines(filter, page.Core().Table()), 0);
    m_pList->StretchColumn(COL_TITLE, 50, false);
    if (startLine >= 0 && startLine < m_pList->GetLineCount()) m_pList->SelectLines(startLine);

    connect(&m_pList->Model(), &ListModel::CheckChanged, this, &CFilterDlg::OnCheckChanged);
    connect(m_pList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CFilterDlg::UpdateButtons);
    connect(m_pName, &QLineEdit::textEdited, this, &CFilterDlg::UpdateButtons);
    // Each button works on a copy of the lines: the helper reorders it and returns the line to
    // select, then the whole list is rebuilt.
    connect(m_pUp, &QPushButton::clicked, this, [this] {
        QList<FilterFieldLine> lines = Lines();
        ShowLines(lines, FilterDlgMove(lines, m_pList->FirstSelectedLine(), true));
    });
    connect(m_pDown, &QPushButton::clicked, this, [this] {
        QList<FilterFieldLine> lines = Lines();
        ShowLines(lines, FilterDlgMove(lines, m_pList->FirstSelectedLine(), false));
    });
    connect(m_pCompact, &QPushButton::clicked, this, [this] {
        QList<FilterFieldLine> lines = Lines();
        ShowLines(lines, FilterDlgCompact(lines, m_pList->FirstSelectedLine()));
    });

    auto* side = new QVBoxLayout;
    side->addWidget(m_pCompact);
    side->addWidget(m_pUp);
    side->addWidget(m_pDown);
    side->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_pList, 1);
    middle->addLayout(side);
    auto* name = new QFormLayout;
    name->addRow(QStringLiteral("Filter Name:"), m_pName);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(name);
    layout->addLayout(middle, 1);
    layout->addWidget(buttons);
    resize(560, 420);
    // No signal has fired yet, so the enable states are set once by hand.
    UpdateButtons();
}

// One value per list line in display order, so list order is the order of the filter's columns.
QList<FilterFieldLine> CFilterDlg::Lines() const {
    QList<FilterFieldLine> lines;
    for (int line = 0; line < m_pList->GetLineCount(); ++line) {
        lines.append({m_pList->Model().IsChecked(line), m_pList->CellText(line, COL_FIELD),
                      m_pList->CellText(line, COL_TITLE), m_pList->CellText(line, COL_FILTER),
                      m_pList->CellText(line, COL_SORT)});
    }
    return lines;
}

void CFilterDlg::ShowLines(const QList<FilterFieldLine>& lines, int selected) {
    m_bFilling = true; // check marks set here are no changes of the person's
    ListModel& model = m_pList->Model();
    // Removing from the end empties the model without shifting the lines still to be removed.
    while (model.LineCount() > 0)
        model.RemoveLine(model.LineCount() - 1);
    for (const FilterFieldLine& line : lines) {
        const int at =
            model.InsertTextLine(model.LineCount(), {line.m_strField, line.m_strTitle,
                                                     line.m_strFiltering, line.m_strSorting});
        model.SetChecked(at, line.m_bChecked);
    }
    m_bFilling = false;
    // Clearing the model dropped the selection, so it is set again after the refill.
    m_pList->SelectLines(selected);
    UpdateButtons();
}

// Every enable state comes from the current lines, the selected line and the nameEditable flag,
// all judged by FilterDlgButtonStates.
void CFilterDlg::UpdateButtons() {
    const FilterDlgButtons states =
        FilterDlgButtonStates(Lines(), m_pList->FirstSelectedLine(), m_bNameEditable);
    m_pName->setEnabled(states.m_bNameEditable);
    m_pCompact->setEnabled(states.m_bCompact);
    m_pOk->setEnabled(states.m_bOk);
    m_pUp->setEnabled(states.m_bMoveUp);
    m_pDown->setEnabled(states.m_bMoveDown);
}

// Only a person's check change gets here; it selects that line. m_bBusy drops a nested call that
// could come through SelectLines or UpdateButtons.
void CFilterDlg::OnCheckChanged(int line) {
    if (m_bFilling) return;
    if (m_bBusy) {
        W32Trace(lcApp, "CFilterDlg::OnFieldListChanged (%d) busy...\n", line);
        return;
    }
    m_bBusy = true;
    m_pList->SelectLines(line);
    UpdateButtons();
    m_bBusy = false;
}

bool CFilterDlg::EditFilterCell(int line, QString& text) {
    const CQ47DatabaseTable& table = m_page.Core().Table();
    // The line's Field ID cell names the table field, and that field's type code picks the
    // condition dialog's default type.
    const int field = table.GetFieldIndex(m_pList->CellText(line, COL_FIELD));
    const uint16_t code = table.GetStyle(field).m_wType;
    return CConditionDlg::EditFiltering(
        this, m_pList->CellText(line, COL_TITLE), ConditionDlgDefaultType(code),
        m_page.Core().GetColumnChoices(field, kSuggestions),
        m_page.Core().Database().ReadSetting(QStringLiteral("DateFormat")), text);
}

// The name is checked before anything is applied; on refusal the message is shown and the dialog
// stays open with the cursor at the end of the name.
void CFilterDlg::accept() {
    PageCore& core = m_page.Core();
    if (m_bNameEditable) {
        const QString name = m_pName->text().trimmed();
        // The trimmed name is written back, so the field shows exactly the name that was checked
        // and stored.
        m_pName->setText(name);
        const QString refusal = FilterDlgCheckNewName(core.Database(), name);
        if (!refusal.isEmpty()) {
            W32Message(refusal);
            m_pName->setFocus();
            m_pName->end(false);
            return;
        }
        m_filter.m_strName = name;
    }
    FilterDlgApply(m_filter, Lines(), core.Table(), core.Caption());
    // A negative result means the filter was not stored. FiltersChanged is called only on success,
    // but the dialog closes either way.
    m_nStored = m_filter.Save(core.Database());
    if (m_nStored >= 0) m_page.Host().FiltersChanged();
    QDialog::accept();
}

// Starts from a copy of the page's filter with its name and UID cleared; the page's own filter is
// left untouched.
int CFilterDlg::CreateNewFilter(CPageView& page) {
    CPageFilter filter = page.Core().Filter();
    filter.m_strName.clear();
    filter.m_nUID = 0;
    CFilterDlg dialog(page, filter, true, -1, &page);
    return dialog.exec() == QDialog::Accepted ? dialog.StoredRecord() : -1;
}

bool CFilterDlg::EditPageFilter(CPageView& page, int columnLine) {
    CPageFilter filter = page.Core().Filter();
    CFilterDlg dialog(page, filter, false, columnLine, &page);
    if (dialog.exec() != QDialog::Accepted) return false;
    // The dialog edits a copy, so the page's filter is replaced only after OK; Cancel leaves it as
    // it was.
    page.Core().Filter() = filter;
    return true;
}

bool CFilterDlg::EditStoredFilter(CPageView& page, int filtersRecord) {
    CPageFilter filter;
    // A record that cannot be loaded returns false before any dialog is shown; after OK, accept()
    // has already saved the filter.
    if (filter.Load(page.Core().Database(), filtersRecord, page.Core().Table()) < 0) return false;
    CFilterDlg dialog(page, filter, false, -1, &page);
    return dialog.exec() == QDialog::Accepted;
}

void CFilterDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_pList->StretchColumn(COL_TITLE, 50, false);
}
