#pragma once
// The filter value question: asks, each time a filter is applied, for the values that a
// condition leaves open ("?"). Dates are picked on the calendar.
#include "db/PageFilter.h"

#include <QDialog>

class CQ47Database;
class QComboBox;
class QLabel;

class CValueDlg : public QDialog {
    Q_OBJECT
public:
    CValueDlg(int dateFormat, const QString& filterName, const QString& columnTitle, bool negated,
              CPageFilterCondition& condition, const QStringList& suggestions,
              QWidget* parent = nullptr);

    // Runs the question; false when cancelled (the filter is then dropped for this rebuild).
    static bool Ask(QWidget* parent, const CQ47Database& db, const QString& filterName,
                    const QString& columnTitle, bool negated, CPageFilterCondition& condition,
                    const QStringList& suggestions);

    void accept() override;

private:
    QComboBox* AddList(const QString& name, const QStringList& suggestions, const QString& text,
                       bool editable, bool pickDates);
    void PickDate(QComboBox* list);

    int m_nDateFormat;
    CPageFilterCondition& m_condition;
    QComboBox* m_pValue = nullptr;
    QComboBox* m_pRange = nullptr;
};
