/*
 * Converts between stored date-times, which are ten digits YYMMDDhhmm with the year taken as 20YY,
 * and the text shown or typed by the user. Formatting takes the time and date formats either
 * directly or from the Settings table of a database. Parsing splits three '/'-separated numbers in
 * the configured order and yields a stored date at 00:00. Text that does not fit is passed back
 * unchanged in both directions.
 */
#include "db/Q47DateTime.h"

#include "db/Q47Database.h"

#include <QDate>

namespace {
// Exactly ten ASCII digits. Anything else, such as an empty value or "*", is not a stored date.
bool IsStored(const QString& text) {
    if (text.size() != 10) return false;
    for (QChar c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

QString FormatTime(int hour, int minute, int timeFormat) {
    if (timeFormat == TF_24H) return QString::asprintf("%02d:%02d", hour, minute);
    // (hour + 11) % 12 + 1 maps 0 to 12, 12 to 12 and 13 to 1. For example, hour 0 minute 5 shows
    // "12:05 AM", and hour 13 minute 30 shows "1:30 PM".
    return QString::asprintf("%d:%02d %s", ((hour + 11) % 12) + 1, minute, hour < 12 ? "AM" : "PM");
}

QString FormatDate(int year, int month, int day, int dateFormat) {
    // For stored "2403051430", DMY gives "5/03/2024", MDY gives "3/5/2024", and any other format
    // gives "2024/03/05".
    switch (dateFormat) {
    case DF_DMY:
        return QString::asprintf("%d/%02d/20%02d", day, month, year);
    case DF_MDY:
        return QString::asprintf("%d/%d/20%02d", month, day, year);
    default:
        return QString::asprintf("20%02d/%02d/%02d", year, month, day);
    }
}

// False for a null database or an empty Settings table.
bool SettingsAvailable(const CQ47Database* db) {
    return db && db->Table(TBL_SETTINGS).GetRecordCount() > 0;
}

// A whole decimal number from 0 to 9999 with nothing after it.
bool ToPart(const QString& text, int& value) {
    // Signs, spaces and parts longer than four characters are refused, so toInt only sees plain
    // digits.
    if (text.isEmpty() || text.size() > 4) return false;
    for (QChar c : text)
        if (c < '0' || c > '9') return false;
    value = text.toInt();
    return true;
}
} // namespace

QString Q47FormatDateTime(const QString& stored, int parts, int timeFormat, int dateFormat) {
    if (!IsStored(stored)) return stored;
    // Reads the two digits starting at offset `at`: 0 is the year, 2 the month, 4 the day, 6 the
    // hour and 8 the minute.
    auto two = [&](int at) { return stored.mid(at, 2).toInt(); };
    const QString date = FormatDate(two(0), two(2), two(4), dateFormat);
    const QString time = FormatTime(two(6), two(8), timeFormat);
    if (parts == DT_DATE) return date;
    if (parts == DT_TIME) return time;
    // Any `parts` value other than DT_DATE or DT_TIME gives both, date first.
    return date + ' ' + time;
}

QString Q47FormatDateTime(const QString& stored, int parts, const CQ47Database* db) {
    if (!IsStored(stored)) return stored;
    // A stored date with no settings to format it shows "*". Non-date text is still returned as it
    // is.
    if (!SettingsAvailable(db)) return QStringLiteral("*");
    return Q47FormatDateTime(stored, parts, db->ReadSetting(QStringLiteral("TimeFormat")),
                             db->ReadSetting(QStringLiteral("DateFormat")));
}

QString Q47ParseDisplayDate(const QString& text, int dateFormat) {
    const QStringList parts = text.split('/');
    int values[3];
    if (parts.size() != 3) return text;
    for (int i = 0; i < 3; ++i)
        if (!ToPart(parts[i], values[i])) return text;
    // The order year, month, day is the default for DF_YMD and for any unknown format.
    int year = values[0], month = values[1], day = values[2];
    if (dateFormat == DF_DMY) {
        day = values[0];
        year = values[2];
    } else if (dateFormat == DF_MDY) {
        month = values[0];
        day = values[1];
        year = values[2];
    }
    // A two-digit year is taken as 20YY. For example, "5/3/24" in DMY gives day 5, month 3, year
    // 2024, and so "2403050000". Years outside 2000–2099 and impossible dates such as 31/02 return
    // the text unchanged.
    if (year < 100) year += 2000;
    if (year < 2000 || year > 2099 || !QDate::isValid(year, month, day)) return text;
    return QString::asprintf("%02d%02d%02d0000", year - 2000, month, day);
}

QString Q47ParseDisplayDate(const QString& text, const CQ47Database* db) {
    // With no database, format 0 (DF_YMD) is used.
    return Q47ParseDisplayDate(text, db ? db->ReadSetting(QStringLiteral("DateFormat")) : 0);
}
