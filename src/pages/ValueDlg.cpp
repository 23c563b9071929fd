/*
 * Asks for the open values of one filter condition through two editable drop-down lists, a minimum
 * and a maximum, whose texts and states all come from ValueDlgSetup. The maximum list and its
 * label are shown only for a range. A list is enabled only when its value is open, and for dates
 * the drop-down opens the calendar instead. Accepting writes both texts back into the caller's
 * condition through ValueDlgAccept before the dialog closes. Ask reads the DateFormat setting and
 * runs the dialog modally.
 */
#include "pages/ValueDlg.h"

#include "db/Q47Database.h"
#include "pages/CalendarDlg.h"
#include "pages/core/FilterRules.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

namespace {
// An editable drop-down list whose drop-down can be replaced (by the calendar, for dates).
class ValueList : public QComboBox {
public:
    using QComboBox::QComboBox;
    // When set, this replaces the drop-down: showPopup calls it instead of opening the list.
    std::function<void()> m_pick;
    void showPopup() override {
        if (m_pick)
            m_pick();
        else
            QComboBox::showPopup();
    }
};
} // namespace

CValueDlg::CValueDlg(int dateFormat, const QString& filterName, const QString& columnTitle,
                     bool negated, CPageFilterCondition& condition, const QStringList& suggestions,
                     QWidget* parent)
    : QDialog(parent), m_nDateFormat(dateFormat), m_condition(condition) {
    setObjectName(QStringLiteral("valueDlg"));
    const ValueDlgTexts texts =
        ValueDlgSetup(filterName, columnTitle, negated, condition, dateFormat);
    setWindowTitle(texts.m_strTitle);

    auto* conditionText = new QLabel(texts.m_strCondition, this);
    conditionText->setObjectName(QStringLiteral("conditionText"));
    auto* valueLabel = new QLabel(texts.m_strValueLabel, this);
    valueLabel->setObjectName(QStringLiteral("valueLabel"));
    auto* rangeLabel = new QLabel(texts.m_strRangeLabel, this);
    rangeLabel->setObjectName(QStringLiteral("rangeLabel"));
    auto* note = new QLabel(texts.m_strNote, this);
    note->setObjectName(QStringLiteral("valueNote"));
    m_pValue = AddList(QStringLiteral("valueList"), suggestions, texts.m_strValue,
                       texts.m_bValueEditable, texts.m_bPickDates);
    m_pRange = AddList(QStringLiteral("rangeList"), suggestions, texts.m_strRange,
                       texts.m_bRangeEditable, texts.m_bPickDates);
    rangeLabel->setVisible(texts.m_bRangeShown);
    m_pRange->setVisible(texts.m_bRangeShown);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* next = buttons->addButton(QStringLiteral("Next >"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    next->setObjectName(QStringLiteral("nextButton"));
    next->setDefault(true);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CValueDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(valueLabel, m_pValue);
    form->addRow(rangeLabel, m_pRange);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(conditionText);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

QComboBox* CValueDlg::AddList(const QString& name, const QStringList& suggestions,
                              const QString& text, bool editable, bool pickDates) {
    auto* list = new ValueList(this);
    list->setObjectName(name);
    list->setEditable(true);
    // Typed text is never added to the items. The edit text is set after the suggestions are
    // added, so the list starts with the condition's value rather than the first suggestion.
    list->setInsertPolicy(QComboBox::NoInsert);
    list->addItems(suggestions);
    list->setEditText(text);
    // Both lists receive the same suggestions; a value that is not open is shown but cannot be
    // changed.
    list->setEnabled(editable);
    if (pickDates) list->m_pick = [this, list] { PickDate(list); };
    return list;
}

void CValueDlg::PickDate(QComboBox* list) {
    // The calendar starts from the list's current text, and an empty answer leaves that text
    // unchanged.
    const QString date = SelectDate(this, m_nDateFormat, list->currentText());
    if (!date.isEmpty()) list->setEditText(date);
    // Both popups are hidden so that neither list is left open after the calendar.
    m_pValue->hidePopup();
    m_pRange->hidePopup();
}

void CValueDlg::accept() {
    // The condition is a reference to the caller's object, so it holds the new values by the time
    // exec returns Accepted.
    ValueDlgAccept(m_condition, m_pValue->currentText(), m_pRange->currentText(), m_nDateFormat);
    QDialog::accept();
}

bool CValueDlg::Ask(QWidget* parent, const CQ47Database& db, const QString& filterName,
                    const QString& columnTitle, bool negated, CPageFilterCondition& condition,
                    const QStringList& suggestions) {
    CValueDlg dialog(db.ReadSetting(QStringLiteral("DateFormat")), filterName, columnTitle, negated,
                     condition, suggestions, parent);
    return dialog.exec() == QDialog::Accepted;
}
