#pragma once
// What was done about a Caution or Fail result: the actions recorded for it (read only, oldest
// first) and a form for a new one. Recording never changes an action; a new one follows it.
#include <QDialog>
#include <QSet>
#include <optional>

class CQ47Database;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

class CCorrectiveActionDlg : public QDialog {
    Q_OBJECT
public:
    // `summary` says which result it is to the person ("Fail at Slicer, 12/12/2026").
    CCorrectiveActionDlg(CQ47Database& db, const QString& resultId, const QString& summary,
                         QWidget* parent = nullptr);
    // Records the action of the form; the dialog stays open when it is refused.
    void accept() override;

private:
    void FillList();

    CQ47Database& m_db;
    QString m_strResultId;
    QTreeWidget* m_list;
    QPlainTextEdit* m_action;
    QComboBox* m_category;
    QLineEdit* m_retest;
    QPushButton* m_record;
};

// Which results have a corrective action: read when first asked and again after Forget().
class CCorrectiveMarks {
public:
    explicit CCorrectiveMarks(CQ47Database& db) : m_db(db) {}
    bool Has(const QString& resultId);
    void Forget() { m_ids.reset(); }

private:
    CQ47Database& m_db;
    std::optional<QSet<QString>> m_ids; // ResultIDs in lower case
};
