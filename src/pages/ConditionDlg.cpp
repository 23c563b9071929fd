/*
 * Edits one column's filter condition text as a list of lines, each with type, comparison, minimum
 * and maximum cells, plus a Negate check. The constructor splits the incoming text into lines with
 * ConditionDlgLines. Adding, deleting, selecting, toggling and cell edits all end in Update, which
 * keeps a line selected and sets the button states from ConditionDlgButtonStates. Only accept
 * turns the lines back into text with ConditionDlgFiltering, and EditFiltering hands that text to
 * the caller only when the dialog is accepted.
 */
#include "pages/ConditionDlg.h"

#include "pages/core/FilterRules.h"
#include "ui/list/Q47ListCtrl.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Column indexes follow the order in which the columns are inserted below; the two must stay in
// step.
enum { COL_TYPE, COL_COMPARISON, COL_MIN, COL_MAX };

// Returns a line's four cell texts in column order, the shape the FilterRules functions take.
ConditionLine LineOf(const CQ47ListCtrl& list, int line) {
    return {list.CellText(line, COL_TYPE), list.CellText(line, COL_COMPARISON),
            list.CellText(line, COL_MIN), list.CellText(line, COL_MAX)};
}
} // namespace

CConditionDlg::CConditionDlg(const QString& columnTitle, const QString& defaultType,
                             const QStringList& suggestions, int dateFormat,
                             const QString& filtering, QWidget* parent)
    : QDialog(parent), m_strDefaultType(defaultType), m_nDateFormat(dateFormat),
      m_strFiltering(filtering), m_pHeading(new QLabel(this)),
      m_pNegate(new QCheckBox(QStringLiteral("Negate"), this)), m_pList(new CQ47ListCtrl(this)),
      m_pDelete(new QPushButton(QStringLiteral("Delete Condition"), this)),
      m_pAdd(new QPushButton(QStringLiteral("Add Condition"), this)) {
    setObjectName(QStringLiteral("conditionDlg"));
    setWindowTitle(ConditionDlgTitle(columnTitle));
    m_pHeading->setObjectName(QStringLiteral("conditionHeading"));
    m_pNegate->setObjectName(QStringLiteral("negateCheck"));
    m_pList->setObjectName(QStringLiteral("conditionList"));
    m_pDelete->setObjectName(QStringLiteral("deleteConditionButton"));
    m_pAdd->setObjectName(QStringLiteral("addConditionButton"));
    auto* note = new QLabel(ConditionDlgNote(dateFormat), this);
    note->setObjectName(QStringLiteral("conditionNote"));

    m_pList->SetUpDialogList({}, 0, true);
    m_pList->SetSingleSelection(true);
    m_pList->SetRefusedCharacters(kConditionDlgRefused);
    m_pList->InsertPlainColumn(QStringLiteral("Data Type"), W32Align::Left, 100);
    m_pList->InsertPlainColumn(QStringLiteral("Comparison"), W32Align::Left, 100);
    m_pList->InsertPlainColumn(QStringLiteral("Value (Min)"), W32Align::Left, 135);
    m_pList->InsertPlainColumn(QStringLiteral("Range (Max)"), W32Align::Left, 135);
    m_pList->SetColumnEdit(COL_TYPE, EDIT_CHOICE_TEXT, PageFilterTypeNames());
    m_pList->SetColumnEdit(COL_COMPARISON, EDIT_CHOICE_TEXT, PageFilterComparisonNames());
    // Min and max take free text when there are no suggestions, otherwise a suggestion list;
    // either way they are limited to kConditionDlgMaxValue.
    for (int column : {COL_MIN, COL_MAX}) {
        if (suggestions.isEmpty())
            m_pList->SetColumnEdit(column, EDIT_TEXT, 0, kConditionDlgMaxValue);
        else
            m_pList->SetColumnEdit(column, suggestions, kConditionDlgMaxValue);
    }
    // Type, comparison and min are always editable. Max is editable only when
    // ConditionDlgMaxEditable accepts the line's current cells, so it follows the chosen
    // comparison.
    m_pList->SetEditPermissionCallback([this](int line, int column) {
        return column != COL_MAX || ConditionDlgMaxEditable(LineOf(*m_pList, line));
    });
    m_pList->SetEditEndCallback([this](int line, int column, bool) { OnCellEdited(line, column); });

    bool negate = false;
    // negate is filled by ConditionDlgLines along with the lines.
    for (const ConditionLine& line : ConditionDlgLines(filtering, defaultType, dateFormat, negate))
        AppendLine({line.m_strType, line.m_strComparison, line.m_strMin, line.m_strMax});
    m_pNegate->setChecked(negate);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CConditionDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pNegate, &QCheckBox::toggled, this, &CConditionDlg::Update);
    connect(m_pAdd, &QPushButton::clicked, this, [this] {
        const ConditionLine line = ConditionDlgNewLine(m_strDefaultType);
        AppendLine({line.m_strType, line.m_strComparison, line.m_strMin, line.m_strMax});
        // The new line goes at the end and becomes the selection.
        m_pList->SelectLines(m_pList->GetLineCount() - 1);
        Update();
    });
    connect(m_pDelete, &QPushButton::clicked, this, [this] {
        const int line = m_pList->FirstSelectedLine();
        m_pList->Model().RemoveLine(line);
        m_pList->SelectLines(std::min(line, m_pList->GetLineCount() - 1));
        Update();
    });
    connect(m_pList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { Update(); });

    auto* side = new QVBoxLayout;
    side->addWidget(m_pDelete);
    side->addWidget(m_pAdd);
    side->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_pList, 1);
    middle->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pHeading);
    layout->addWidget(m_pNegate);
    layout->addLayout(middle, 1);
    layout->addWidget(note);
    layout->addWidget(buttons);
    resize(720, 300);
    m_pList->SelectLines(0);
    Update();
}

void CConditionDlg::AppendLine(const QStringList& texts) {
    // Appends after the current last line.
    const int line = m_pList->Model().InsertTextLine(m_pList->GetLineCount(), texts);
    (void)line;
}

void CConditionDlg::Update() {
    // While lines exist, one always stays selected. The signal blocker stops this selection from
    // calling Update again through the selectionChanged connection.
    if (m_pList->GetLineCount() > 0 && m_pList->FirstSelectedLine() < 0) {
        QSignalBlocker quiet(m_pList->selectionModel());
        m_pList->SelectLines(0);
    }
    const ConditionDlgButtons states =
        ConditionDlgButtonStates(m_pList->GetLineCount(), m_pList->FirstSelectedLine());
    m_pDelete->setEnabled(states.m_bDelete);
    m_pAdd->setEnabled(states.m_bAdd);
    m_pNegate->setEnabled(states.m_bNegate);
    m_pHeading->setText(ConditionDlgHeading(m_pNegate->isChecked()));
    // The type column is stretched on every update and again in showEvent.
    m_pList->StretchColumn(COL_TYPE, 50, false);
    // Focus goes back to the list after each button press or edit.
    m_pList->setFocus(Qt::OtherFocusReason);
}

void CConditionDlg::OnCellEdited(int line, int column) {
    // A new comparison may change the max cell. ConditionDlgComparisonChanged adjusts a copy of
    // the line, and only its max text is written back.
    if (column == COL_COMPARISON) {
        ConditionLine edited = LineOf(*m_pList, line);
        ConditionDlgComparisonChanged(edited);
        m_pList->SetCellText(line, COL_MAX, edited.m_strMax);
    }
    Update();
}

void CConditionDlg::accept() {
    // Lines are read in list order with their edits, and the text is built only here. Cancel
    // leaves m_strFiltering as it was passed in.
    QList<ConditionLine> lines;
    for (int line = 0; line < m_pList->GetLineCount(); ++line)
        lines << LineOf(*m_pList, line);
    m_strFiltering = ConditionDlgFiltering(lines, m_pNegate->isChecked(), m_nDateFormat);
    QDialog::accept();
}

bool CConditionDlg::EditFiltering(QWidget* parent, const QString& columnTitle,
                                  const QString& defaultType, const QStringList& suggestions,
                                  int dateFormat, QString& filtering) {
    CConditionDlg dialog(columnTitle, defaultType, suggestions, dateFormat, filtering, parent);
    // filtering is written only on OK; on cancel it is left as it was and false is returned.
    if (dialog.exec() != QDialog::Accepted) return false;
    filtering = dialog.Filtering();
    return true;
}

void CConditionDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Stretched again once the dialog is shown.
    m_pList->StretchColumn(COL_TYPE, 50, false);
}
