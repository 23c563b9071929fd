/*
 * Edits the administrator settings: the AppLogin and AppProtection values of the first Settings
 * record, the ask-for-reason choice and the ADMIN password. The checkboxes are filled from the
 * database when the dialog is built and are written back only by accept. The password button
 * instead goes straight to CAppAccess, which saves the new password at once, so Cancel does not
 * undo it.
 */
#include "dialogs/AdminDlg.h"

#include "db/Q47Database.h"
#include "dialogs/AppAccess.h"
#include "dialogs/CheckList.h"
#include "platform/W32Prompt.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Names in ProtectedFeatures order, so checklist row i stands for ProtectedFeatures()[i] both when
// filling and in accept.
QStringList FeatureNames() {
    QStringList names;
    for (const CProtectedFeature& feature : ProtectedFeatures())
        names << QString::fromLatin1(feature.m_pszName);
    return names;
}
} // namespace

CAdminDlg::CAdminDlg(CQ47Database& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("adminDlg"));
    setWindowTitle(tr("Application Administrator Settings"));
    m_body = new QWidget(this);
    m_login = new QCheckBox(tr("Application Login Required"), m_body);
    m_login->setObjectName(QStringLiteral("appLogin"));
    m_login->setChecked(db.ReadSetting(QStringLiteral("AppLogin")) != 0);
    m_askReason = new QCheckBox(tr("Ask for a reason when results change"), m_body);
    m_askReason->setObjectName(QStringLiteral("askReason"));
    m_askReason->setChecked(db.AskReasonForResults());
    m_features = new CCheckList(tr("Administrator Protected Features"), FeatureNames(), m_body);
    m_features->setObjectName(QStringLiteral("features"));
    m_features->setMinimumHeight(270);
    // A feature row is checked when its bit is set in AppProtection, so a value holding
    // FEATURE_SYNC's bit ticks Unit Synchronisation.
    const int protection = db.ReadSetting(QStringLiteral("AppProtection"));
    for (int i = 0; i < ProtectedFeatures().size(); ++i)
        m_features->SetChecked(i, protection & ProtectedFeatures()[i].m_nBit);

    auto* admin = new QGroupBox(tr("Administrator"), m_body);
    auto* id = new QLineEdit(QStringLiteral("ADMIN"), admin);
    id->setObjectName(QStringLiteral("userId"));
    id->setReadOnly(true);
    auto* password = new QPushButton(tr("Password"), admin);
    password->setObjectName(QStringLiteral("passwordButton"));
    // Not auto-default, so it never becomes the dialog's default button when it has focus.
    password->setAutoDefault(false);
    connect(password, &QPushButton::clicked, this, &CAdminDlg::ChangePassword);
    auto* adminRow = new QHBoxLayout(admin);
    adminRow->addWidget(new QLabel(tr("User ID:"), admin));
    adminRow->addWidget(id, 1);
    adminRow->addWidget(password);

    // Ok and Cancel sit inside m_body, so ChangePassword disables them too.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, m_body);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CAdminDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CAdminDlg::reject);

    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->addWidget(m_login);
    body->addWidget(m_askReason);
    body->addWidget(m_features, 1);
    body->addLayout(MakeClearSelectRow(m_features, m_body));
    body->addWidget(admin);
    body->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_body);
    resize(380, sizeHint().height());
}

void CAdminDlg::ChangePassword() {
    // Everything is disabled while the nested password dialog runs, then enabled again whatever
    // its outcome.
    m_body->setEnabled(false);
    CAppAccess::Get().SetAdministratorPassword();
    m_body->setEnabled(true);
}

void CAdminDlg::accept() {
    int bits = 0;
    for (int i = 0; i < ProtectedFeatures().size(); ++i)
        if (m_features->IsChecked(i)) bits |= ProtectedFeatures()[i].m_nBit;
    CQ47DatabaseTable& settings = m_db.Table(TBL_SETTINGS);
    // With no Settings record, nothing is written for login or protection; the ask-for-reason
    // choice below is still saved.
    if (settings.GetRecordCount() > 0) {
        settings.SetValue(0, QStringLiteral("AppLogin"), m_login->isChecked() ? "1" : "0");
        settings.SetValue(0, QStringLiteral("AppProtection"), QString::number(bits));
        m_db.SaveTable(settings);
    }
    // Re-reads AppProtection after the save, so the new protection applies at once.
    CAppAccess::Get().RefreshProtection();
    QString error;
    // A failure is shown, but the dialog still closes.
    if (!m_db.SetAskReasonForResults(m_askReason->isChecked(), &error))
        W32Message(tr("The choice about reasons was not saved: %1").arg(error), W32Icon::Stop);
    QDialog::accept();
}
