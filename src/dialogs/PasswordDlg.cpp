/*
 * Builds the login and new-password dialogs from three line edits that accept only capital letters
 * and digits; the login form hides the confirmation row. accept checks, in order, that the ID is
 * present, then in the new-password form that the password is non-empty when RequirePassword was
 * set, then that the confirmation matches. The first failed check shows a message, focuses that
 * field and keeps the dialog open. On success only the password's code is kept for Code().
 */
#include "dialogs/PasswordDlg.h"

#include "dialogs/PasswordCode.h"
#include "platform/W32Prompt.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QValidator::State CUpperAlnumValidator::validate(QString& input, int&) const {
    // Upper-casing in place changes the shown text, so typing "ab1" displays "AB1".
    input = input.toUpper();
    // There is no Intermediate state: overlong or non-alphanumeric text is refused outright, and
    // the empty string is Acceptable.
    if (input.size() > m_nMax) return Invalid;
    for (QChar ch : input)
        if (!((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'))) return Invalid;
    return Acceptable;
}

namespace {
QLineEdit* MakeField(QWidget* parent, const char* name, bool hidden) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // The length limit and the validator share the same maximum.
    edit->setMaxLength(CPasswordDlg::kMaxPassword);
    edit->setValidator(new CUpperAlnumValidator(CPasswordDlg::kMaxPassword, edit));
    if (hidden) edit->setEchoMode(QLineEdit::Password);
    return edit;
}
} // namespace

CPasswordDlg::CPasswordDlg(Form form, const QString& presetId, QWidget* parent)
    : QDialog(parent), m_form(form) {
    setObjectName(QStringLiteral("passwordDlg"));
    setWindowTitle(form == NewPasswordForm ? tr("Enter New Password") : tr("Login"));
    m_id = MakeField(this, "userId", false);
    m_password = MakeField(this, "password", true);
    m_confirm = MakeField(this, "confirm", true);
    m_confirmLabel = new QLabel(tr("Confirm:"), this);
    m_confirmLabel->setObjectName(QStringLiteral("confirmLabel"));

    auto* fields = new QFormLayout;
    fields->addRow(tr("User ID:"), m_id);
    fields->addRow(tr("Password:"), m_password);
    fields->addRow(m_confirmLabel, m_confirm);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CPasswordDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPasswordDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(buttons);

    // The login form asks nothing to confirm, and accept skips the confirmation check there.
    if (form == LoginForm) {
        m_confirmLabel->hide();
        m_confirm->hide();
    }
    m_id->setMinimumWidth(180);
    if (!presetId.isEmpty()) {
        m_id->setText(presetId);
        m_id->setReadOnly(true);
        m_password->setFocus();
    } else {
        m_id->setFocus();
    }
    // A fixed size lets the dialog fit its layout, including when the confirmation row is hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString CPasswordDlg::UserId() const {
    return m_id->text();
}

void CPasswordDlg::accept() {
    if (m_id->text().isEmpty()) {
        W32Message(QStringLiteral("User ID required."));
        m_id->setFocus();
        return;
    }
    // In the login form an empty password is accepted and gives code 0.
    if (m_form == NewPasswordForm && m_bRequired && m_password->text().isEmpty()) {
        W32Message(tr("A user who may log in to this application needs a password.\n\n"
                      "Please enter one."));
        m_password->setFocus();
        return;
    }
    if (m_form == NewPasswordForm && m_confirm->text() != m_password->text()) {
        W32Message(QStringLiteral("Passwords do not match."));
        // Only the confirmation is cleared, so the person retypes it against the password already
        // entered.
        m_confirm->clear();
        m_confirm->setFocus();
        return;
    }
    m_nCode = PasswordCode(m_password->text());
    QDialog::accept();
}
