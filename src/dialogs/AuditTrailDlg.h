#pragma once
// Admin -> Audit Trail: the trail's entries, read only, narrowed by a text, a table, an action
// and a range of days, sorted by any column, and exported as CSV. Opened for one record it
// shows that record's history.
#include "db/AuditQuery.h"

#include <QDialog>

class AuditTrailModel;
class CQ47Database;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTableView;
class QTimer;

class CAuditTrailDlg : public QDialog {
    Q_OBJECT
public:
    CAuditTrailDlg(CQ47Database& db, QWidget* parent = nullptr);
    // The history of one record: the entries of the table's record with this key.
    CAuditTrailDlg(CQ47Database& db, const QString& table, const QString& recordKey,
                   QWidget* parent = nullptr);

    // The list's entries as the filter chooses them now.
    AuditQuery CurrentQuery() const;

private:
    void Build();
    void ApplyFilter();
    void Export();
    QComboBox* Choices(const char* name, const QStringList& choices);

    CQ47Database& m_db;
    QString m_strTable, m_strRecordKey; // a record's history; empty for the whole trail
    AuditTrailModel* m_model = nullptr;
    QTableView* m_list = nullptr;
    QLineEdit* m_text = nullptr;
    QComboBox* m_table = nullptr;
    QComboBox* m_action = nullptr;
    QCheckBox* m_useFrom = nullptr;
    QCheckBox* m_useTo = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QLabel* m_count = nullptr;
    QTimer* m_typing = nullptr;
};
