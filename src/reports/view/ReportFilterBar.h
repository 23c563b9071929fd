#pragma once
// What the reports look at: the date range (with quick choices) and the site, location and
// protocol, each picker filled from the results themselves.
#include "reports/core/ReportTable.h"
#include "reports/view/ReportRunner.h"

#include <QWidget>

class QComboBox;
class QDateEdit;

class ReportFilterBar : public QWidget {
    Q_OBJECT
public:
    explicit ReportFilterBar(QWidget* parent = nullptr);

    // The range, site, location and protocol chosen (the other options as they are).
    void Apply(ReportOptions& options) const;
    // Fills the pickers from the results' (site, location, protocol) triples.
    void SetNames(const ReportNames& names);
    // The day the quick choices count from (today unless set).
    void SetToday(const QDate& today) { m_today = today; }
    QString Site() const;
    QString Location() const;

signals:
    void Changed();

private:
    void QuickRangeChosen();
    void DatesEdited();
    void SiteChosen();
    // Keeps the choice when the new entries still hold it.
    static void Fill(QComboBox& box, QStringList entries);
    static QString Chosen(const QComboBox& box);

    QComboBox* m_pRange;
    QDateEdit* m_pFrom;
    QDateEdit* m_pTo;
    QComboBox* m_pSite;
    QComboBox* m_pLocation;
    QComboBox* m_pProtocol;
    ReportNames m_names;
    QDate m_today = QDate::currentDate();
    bool m_bFilling = false;
};
