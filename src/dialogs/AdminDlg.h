#pragma once
// Application Administrator Settings: the login requirement, the protected features and the
// administrator's password.
#include <QDialog>

class CQ47Database;
class CCheckList;
class QCheckBox;

class CAdminDlg : public QDialog {
    Q_OBJECT
public:
    CAdminDlg(CQ47Database& db, QWidget* parent = nullptr);
    void accept() override;

private:
    void ChangePassword();

    CQ47Database& m_db;
    QWidget* m_body;
    QCheckBox* m_login;
    QCheckBox* m_askReason;
    CCheckList* m_features;
};
