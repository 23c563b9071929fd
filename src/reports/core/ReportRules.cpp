/*
 * Shared helpers for statuses, TimeDate texts, periods and rates. TimeDateFloor and
 * TimeDateCeiling give texts that are compared with stored TimeDates as strings.
 * PeriodPrefixLength pairs with PeriodLabel: a TimeDate cut to that length is the prefix
 * PeriodLabel reads.
 */
#include "reports/core/ReportRules.h"

#include <QStringList>

QString StatusName(const QString& status) {
    static const QStringList names = {"None", "Good", "Uncertain", "Bad", "Flagged", "Invalid"};
    bool ok = false;
    // The code indexes the names: " 3 " gives Bad, while "7" or "x" comes back unchanged.
    const int code = status.trimmed().toInt(&ok);
    return ok && code >= 0 && code < names.size() ? names[code] : status;
}

bool HasStatus(const QString& status, const char* code) {
    // Only spaces are dropped, as TRIM drops them: " 3 " matches "3", but a tab is kept.
    qsizetype first = 0, last = status.size();
    while (first < last && status[first] == QLatin1Char(' '))
        ++first;
    while (last > first && status[last - 1] == QLatin1Char(' '))
        --last;
    return QStringView(status).mid(first, last - first) == QLatin1String(code);
}

bool IsValidTimeDate(const QString& timeDate) {
    if (timeDate.size() != 10) return false;
    for (const QChar c : timeDate)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

QString FormatTimeDate(const QString& timeDate) {
    if (!IsValidTimeDate(timeDate)) return timeDate;
    // Example: 2603140905 becomes 2026-03-14 09:05; the parts are not checked as a date.
    return QStringLiteral("20%1-%2-%3 %4:%5")
        .arg(timeDate.mid(0, 2), timeDate.mid(2, 2), timeDate.mid(4, 2), timeDate.mid(6, 2),
             timeDate.mid(8, 2));
}

namespace {
// YYMMDD of a date, clamped to the years a TimeDate can hold.
QString DayText(const QDate& day, bool ceiling) {
    // A floor before 2000 sits below every TimeDate, and a ceiling after 2099 sits above every
    // one. Since '~' sorts after every digit, a floor after 2099 is above them all and nothing is
    // in range.
    if (day.year() < 2000) return ceiling ? QString() : QStringLiteral("000000");
    if (day.year() > 2099) return ceiling ? QStringLiteral("999999") : QStringLiteral("999999~");
    return day.toString(QStringLiteral("yyMMdd"));
}
} // namespace

QString TimeDateFloor(const QDate& from) {
    if (!from.isValid()) return {};
    // Example: 2026-03-14 gives 2603140000, and as a ceiling 2603149999.
    return DayText(from, false) + QStringLiteral("0000");
}

QString TimeDateCeiling(const QDate& to) {
    if (!to.isValid()) return {};
    const QString day = DayText(to, true);
    // Before 2000 nothing can be in range: a ceiling below every digit.
    return day.isEmpty() ? QStringLiteral("/") : day + QStringLiteral("9999");
}

int PeriodPrefixLength(ReportPeriod period) {
    switch (period) {
    case ReportPeriod::None:
        return 0;
    case ReportPeriod::Year:
        return 2;
    case ReportPeriod::Month:
        return 4;
    case ReportPeriod::Day:
    case ReportPeriod::Week:
        return 6;
    }
    return 0;
}

namespace {
QString WeekLabel(const QString& prefix) {
    const int year = 2000 + prefix.mid(0, 2).toInt();
    const int month = prefix.mid(2, 2).toInt();
    // A day past its month's end (a unit's clock, a hand edit) counts on into the next month.
    const QDate day = QDate(year, qBound(1, month, 12), 1).addDays(prefix.mid(4, 2).toInt() - 1);
    int weekYear = 0;
    // The week's year can differ from the date's: 251231 gives 2026-W01.
    const int week = day.weekNumber(&weekYear);
    return QStringLiteral("%1-W%2").arg(weekYear).arg(week, 2, 10, QLatin1Char('0'));
}
} // namespace

QString PeriodLabel(ReportPeriod period, const QString& prefix) {
    switch (period) {
    case ReportPeriod::None:
        return QStringLiteral("all");
    case ReportPeriod::Year:
        return QStringLiteral("20") + prefix.left(2);
    case ReportPeriod::Month:
        return QStringLiteral("20%1-%2").arg(prefix.left(2), prefix.mid(2, 2));
    case ReportPeriod::Day:
        return QStringLiteral("20%1-%2-%3").arg(prefix.left(2), prefix.mid(2, 2), prefix.mid(4, 2));
    case ReportPeriod::Week:
        return WeekLabel(prefix);
    }
    return {};
}

QString RateText(qint64 part, qint64 whole) {
    // A zero whole gives no rate rather than a division by zero; 'f' formatting writes '.' in
    // every locale, e.g. 1 of 3 gives 33.3.
    if (whole == 0) return {};
    return QString::number(100.0 * double(part) / double(whole), 'f', 1);
}
