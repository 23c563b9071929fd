#pragma once
// "Select Date": a month calendar with Today, OK and Cancel (the default button).
#include <QDate>
#include <QDialog>

class QCalendarWidget;

class CCalendarDlg : public QDialog {
    Q_OBJECT
public:
    // Shows `date` when it is valid, else today.
    explicit CCalendarDlg(const QDate& date, QWidget* parent = nullptr);
    // The date taken by OK or Today.
    QDate SelectedDate() const { return m_date; }

private:
    QCalendarWidget* m_pCalendar;
    QDate m_date;
};

// Runs the dialog; the chosen date as display text in the date format (date only), or empty
// when cancelled or outside 2000 to 2099. `current` is a display text the calendar starts on.
QString SelectDate(QWidget* parent, int dateFormat, const QString& current = {});
