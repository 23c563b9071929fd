#pragma once
// Unit Configuration Settings: what the synchronisation writes into every Unit's settings.
#include <QDialog>

class CQ47Database;
class QCheckBox;
class QComboBox;

class CSettingsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSettingsDlg(CQ47Database& db, QWidget* parent = nullptr);
    void accept() override;
    // The login inactivity timeouts offered, in list order; the leading number is minutes.
    static const QStringList& Timeouts();

private:
    CQ47Database& m_db;
    QCheckBox* m_timeSync;
    QCheckBox* m_login;
    QComboBox* m_timeout;
};
