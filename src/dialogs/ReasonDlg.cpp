/*
 * Asks for the reason attached to a change of stored results, offering an editable list of common
 * reasons and an optional details line. OK is enabled only while a reason is present. Ask runs the
 * dialog modally and hands back the combined text from Reason.
 */
#include "dialogs/ReasonDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CReasonDlg::CReasonDlg(const QString& table, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("reasonDlg"));
    setWindowTitle(tr("Reason for the Change"));
    auto* why = new QLabel(tr("Stored results in the %1 table are changed or deleted. The "
                              "reason is kept with each change in the audit trail.")
                               .arg(table),
                           this);
    why->setWordWrap(true);
    m_choice = new QComboBox(this);
    m_choice->setObjectName(QStringLiteral("reasonChoice"));
    // Editable: a reason of the site's own can be written over the list.
    m_choice->setEditable(true);
    // Typed reasons are never added to the list itself.
    m_choice->setInsertPolicy(QComboBox::NoInsert);
    m_choice->addItems({tr("Transcription error corrected"),
                        tr("Wrong sample or location recorded"),
                        tr("Annotation added or corrected"), tr("Result recorded twice"),
                        tr("Test result invalid (instrument or swab fault)")});
    // No entry is preselected, so OK starts disabled until a reason is chosen or typed.
    m_choice->setCurrentIndex(-1);
    m_choice->lineEdit()->setPlaceholderText(tr("choose or write a reason"));
    m_details = new QLineEdit(this);
    m_details->setObjectName(QStringLiteral("reasonDetails"));
    m_details->setPlaceholderText(tr("optional: who asked, reference, what was wrong"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CReasonDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CReasonDlg::reject);
    // currentTextChanged also fires while typing in the editable field, so OK follows typed text
    // as well as picks from the list.
    connect(m_choice, &QComboBox::currentTextChanged, this, &CReasonDlg::UpdateOk);

    auto* form = new QFormLayout;
    form->addRow(tr("Reason:"), m_choice);
    form->addRow(tr("Details:"), m_details);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(why);
    layout->addLayout(form);
    layout->addWidget(buttons);
    UpdateOk();
    resize(460, sizeHint().height());
}

void CReasonDlg::UpdateOk() {
    // Spaces alone do not count as a reason.
    m_ok->setEnabled(!m_choice->currentText().trimmed().isEmpty());
}

QString CReasonDlg::Reason() const {
    const QString choice = m_choice->currentText().trimmed();
    const QString details = m_details->text().trimmed();
    // For example, the choice "Result recorded twice" with details "uploaded again" gives "Result
    // recorded twice: uploaded again"; empty details give the choice alone.
    return details.isEmpty() ? choice : choice + QStringLiteral(": ") + details;
}

bool CReasonDlg::Ask(QWidget* parent, const QString& table, QString& reason) {
    CReasonDlg dialog(table, parent);
    // On Cancel or close, `reason` is left unchanged.
    if (dialog.exec() != QDialog::Accepted) return false;
    reason = dialog.Reason();
    return true;
}
