#pragma once
// When the scheduled synchronisation runs: a start time and a repeat, written as a systemd
// calendar expression and as the crontab fields that fire at the same times.
#include <QString>

struct SScheduleSpec {
    enum Unit { Days, Hours, Minutes };
    int m_nHour = 6;
    int m_nMinute = 0;
    Unit m_unit = Days;
    int m_nEvery = 1;

    QString Calendar() const;   // the timer's OnCalendar= value
    QString CronFields() const; // minute, hour, day of month, month, day of week
    QString Describe() const;   // "every day at 06:00"
};

// Reads `schedule enable`'s options (--at HH:MM, --every DURATION); returns the problem, empty
// when they are sound. --every alone counts from midnight; neither means daily at 06:00.
QString ParseSchedule(const QStringList& args, SScheduleSpec& spec);
