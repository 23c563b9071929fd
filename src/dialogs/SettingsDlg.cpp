/*
 * Shows and saves the settings that synchronisation writes to the units: time sync, login after
 * power-up, and a login timeout. The constructor reads each value through ReadSetting. accept
 * writes them into record 0 of the settings table and saves that table.
 */
#include "dialogs/SettingsDlg.h"

#include "db/Q47Database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

// The minutes are read back by taking the text before the first space and converting it to a
// number; "Never" converts to 0.
const QStringList& CSettingsDlg::Timeouts() {
    static const QStringList timeouts = {"Never",      "5 Minutes",  "10 Minutes",
                                         "15 Minutes", "20 Minutes", "30 Minutes"};
    return timeouts;
}

CSettingsDlg::CSettingsDlg(CQ47Database& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("settingsDlg"));
    setWindowTitle(tr("Unit Configuration Settings"));

    auto* sync = new QGroupBox(tr("Unit Data Synchronisation"), this);
    auto* remove = new QCheckBox(tr("Remove Uploaded Test Results from Unit"), sync);
    remove->setObjectName(QStringLiteral("syncRemove"));
    remove->setChecked(true);
    remove->setEnabled(false); // results are always removed once uploaded
    m_timeSync = new QCheckBox(tr("Set Unit Time and Date"), sync);
    m_timeSync->setObjectName(QStringLiteral("timeSync"));
    m_timeSync->setChecked(db.ReadSetting(QStringLiteral("TimeSync")) != 0);
    auto* syncLayout = new QVBoxLayout(sync);
    syncLayout->addWidget(remove);
    syncLayout->addWidget(m_timeSync);

    auto* login = new QGroupBox(tr("Unit Login Requirements"), this);
    m_login = new QCheckBox(tr("User Login Required after Power-up"), login);
    m_login->setObjectName(QStringLiteral("unitLogin"));
    m_login->setChecked(db.ReadSetting(QStringLiteral("UnitLogin")) != 0);
    m_timeout = new QComboBox(login);
    m_timeout->setObjectName(QStringLiteral("unitTimeout"));
    m_timeout->addItems(Timeouts());
    const int minutes = db.ReadSetting(QStringLiteral("UnitTimeout"));
    // Starts at Never and moves to the entry whose minutes match. For example, a stored 15 selects
    // index 3, while a stored 0 or an unlisted value such as 7 leaves Never.
    m_timeout->setCurrentIndex(0);
    for (int i = 1; i < Timeouts().size(); ++i)
        if (Timeouts()[i].section(QLatin1Char(' '), 0, 0).toInt() == minutes)
            m_timeout->setCurrentIndex(i);
    auto* loginLayout = new QFormLayout(login);
    loginLayout->addRow(m_login);
    loginLayout->addRow(tr("Login Inactivity Timeout:"), m_timeout);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CSettingsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSettingsDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sync);
    layout->addWidget(login);
    layout->addWidget(buttons);
    // The dialog takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CSettingsDlg::accept() {
    CQ47DatabaseTable& settings = m_db.Table(TBL_SETTINGS);
    // With no settings record nothing is written, yet the dialog still closes as accepted.
    if (settings.GetRecordCount() > 0) {
        // For example, "30 Minutes" stores "30" and "Never" stores "0", the value the constructor
        // maps back to Never.
        const QString minutes =
            QString::number(m_timeout->currentText().section(QLatin1Char(' '), 0, 0).toInt());
        // Always "1", matching the checked and disabled Remove checkbox.
        settings.SetValue(0, QStringLiteral("SyncRemove"), QStringLiteral("1"));
        settings.SetValue(0, QStringLiteral("TimeSync"), m_timeSync->isChecked() ? "1" : "0");
        settings.SetValue(0, QStringLiteral("UnitLogin"), m_login->isChecked() ? "1" : "0");
        settings.SetValue(0, QStringLiteral("UnitTimeout"), minutes);
        m_db.SaveTable(settings);
    }
    QDialog::accept();
}
