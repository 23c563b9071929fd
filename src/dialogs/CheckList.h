#pragma once
// A one-column list of check boxes with a heading: a click anywhere on a row (or Space) toggles
// its box once.
#include <QStringList>
#include <QTreeWidget>

class CCheckList : public QTreeWidget {
    Q_OBJECT
public:
    CCheckList(const QString& heading, const QStringList& rows, QWidget* parent = nullptr);

    bool IsChecked(int row) const;
    void SetChecked(int row, bool checked);
    void SetAll(bool checked);
    void Toggle(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// "Clear All" and "Select All" under a check list.
class QHBoxLayout;
QHBoxLayout* MakeClearSelectRow(CCheckList* list, QWidget* parent);
