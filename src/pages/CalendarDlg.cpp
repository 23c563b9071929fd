/*
 * Shows a calendar dialog and converts between the program's date display text and a QDate.
 * SelectDate parses the current text into the ten-digit stored form and opens the dialog on that
 * date. When the dialog is accepted, it formats the chosen date back into display text in the same
 * format.
 */
#include "pages/CalendarDlg.h"

#include "db/Q47DateTime.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A stored date (ten digits) as a calendar date; invalid for anything else.
QDate DateOfStored(const QString& stored) {
    // The first six digits give the two-digit year (read as 2000 plus it), the month and the day;
    // the last four are not read. An impossible month or day yields an invalid QDate, and the
    // dialog then opens on today.
    if (stored.size() != 10) return {};
    bool ok = false;
    stored.toLongLong(&ok);
    if (!ok) return {};
    return QDate(2000 + stored.mid(0, 2).toInt(), stored.mid(2, 2).toInt(),
                 stored.mid(4, 2).toInt());
}
} // namespace

CCalendarDlg::CCalendarDlg(const QDate& date, QWidget* parent)
    : QDialog(parent), m_pCalendar(new QCalendarWidget(this)) {
    setObjectName(QStringLiteral("calendarDlg"));
    setWindowTitle(QStringLiteral("Select Date"));
    m_pCalendar->setObjectName(QStringLiteral("calendar"));
    m_pCalendar->setGridVisible(true);
    // Empty or unparsable current text arrives here as an invalid date and shows today.
    m_pCalendar->setSelectedDate(date.isValid() ? date : QDate::currentDate());

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* today = buttons->addButton(QStringLiteral("Today"), QDialogButtonBox::ActionRole);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    today->setObjectName(QStringLiteral("todayButton"));
    ok->setObjectName(QStringLiteral("okButton"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Cancel is the default, so pressing Enter closes the dialog without a date.
    cancel->setDefault(true);
    // Today accepts at once with the current date, whatever the calendar shows.
    connect(today, &QPushButton::clicked, this, [this] {
        m_date = QDate::currentDate();
        QDialog::accept();
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        m_date = m_pCalendar->selectedDate();
        QDialog::accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pCalendar);
    layout->addWidget(buttons);
}

QString SelectDate(QWidget* parent, int dateFormat, const QString& current) {
    CCalendarDlg dialog(DateOfStored(Q47ParseDisplayDate(current, dateFormat)), parent);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QDate date = dialog.SelectedDate();
    // Only years that fit the two-digit stored form are returned.
    if (date.year() < 2000 || date.year() > 2099) return {};
    const QString stored =
        QString::asprintf("%02d%02d%02d0000", date.year() - 2000, date.month(), date.day());
    return Q47FormatDateTime(stored, DT_DATE, TF_24H, dateFormat);
}
