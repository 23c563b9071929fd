#pragma once
// "Filter Condition Definition": the conditions of one column's filtering text, with the
// Negate mark; at most ten.
#include <QDialog>

class CQ47ListCtrl;
class QCheckBox;
class QLabel;
class QPushButton;

class CConditionDlg : public QDialog {
    Q_OBJECT
public:
    CConditionDlg(const QString& columnTitle, const QString& defaultType,
                  const QStringList& suggestions, int dateFormat, const QString& filtering,
                  QWidget* parent = nullptr);

    // Runs the dialog on a column's filtering text; true (and the new text) after OK.
    static bool EditFiltering(QWidget* parent, const QString& columnTitle,
                              const QString& defaultType, const QStringList& suggestions,
                              int dateFormat, QString& filtering);

    QString Filtering() const { return m_strFiltering; }
    void accept() override;

protected:
    // The first column fills the list once the list has its real width.
    void showEvent(QShowEvent* event) override;

private:
    void AppendLine(const QStringList& texts);
    void Update();
    void OnCellEdited(int line, int column);

    QString m_strDefaultType;
    int m_nDateFormat;
    QString m_strFiltering;
    QLabel* m_pHeading;
    QCheckBox* m_pNegate;
    CQ47ListCtrl* m_pList;
    QPushButton* m_pDelete;
    QPushButton* m_pAdd;
};
