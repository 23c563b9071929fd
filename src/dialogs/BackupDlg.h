#pragma once
// Admin -> Backup / Restore: a backup made now into a file the person chooses, a restore from a
// file or from one of the automatic backups (each after a confirmation that names where the
// database in use is kept), and the list of the automatic backups.
#include <QDialog>
#include <functional>

class CQ47Database;
class QLabel;
class QPushButton;
class QTreeWidget;

class CBackupDlg : public QDialog {
    Q_OBJECT
public:
    CBackupDlg(CQ47Database& db, QWidget* parent = nullptr);

    // Whether the window holds changes not saved yet (a restore would lose them): asked before
    // a restore.
    std::function<bool()> m_hasUnsavedChanges;
    // Called after a restore: the window's tables are those of the database replaced.
    std::function<void()> m_onRestored;

private:
    void BackUpNow();
    void RestoreFromFile();
    void RestoreSelected();
    void Restore(const QString& file);
    bool ConfirmRestore(const QString& file);
    void FillList();
    QString ProposedName() const;

    CQ47Database& m_db;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_restoreSelected = nullptr;
};
