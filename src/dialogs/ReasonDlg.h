#pragma once
// Why stored results change: asked when a save changes or removes results and the
// administrator wants a reason. A common reason is picked from a short list or written, with
// optional details; Cancel cancels the save.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

class CReasonDlg : public QDialog {
    Q_OBJECT
public:
    explicit CReasonDlg(const QString& table, QWidget* parent = nullptr);

    // The reason as it goes into the audit trail: the choice, then the details after ": ".
    QString Reason() const;

    // Asks over `parent`; false when the person cancelled.
    static bool Ask(QWidget* parent, const QString& table, QString& reason);

private:
    void UpdateOk();

    QComboBox* m_choice;
    QLineEdit* m_details;
    QPushButton* m_ok;
};
