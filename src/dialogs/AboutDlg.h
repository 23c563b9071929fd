#pragma once
// The About box; in its acceptance form it is the disclaimer that start-up asks the user to
// accept once per product version (Accept ends with QDialog::Accepted, Decline with Rejected).
#include <QDialog>

class CQ47Database;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    // db may be null (no database open yet): the components line then has no database part.
    CAboutDlg(bool acceptance, const CQ47Database* db, QWidget* parent = nullptr);

    // "PQ47: AP2.20, DB1.06r1, FW1.06, RM1.03, BW0.70" and its shorter forms.
    static QString ComponentsLine(const QString& appCode, const QString& productVersion,
                                  int dbVersion);
};
