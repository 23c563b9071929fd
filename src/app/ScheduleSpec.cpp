/*
 * Turns --at and --every into a schedule spec and renders it three ways: a systemd calendar
 * expression, the five cron fields and a plain description. ParseSchedule first resets the spec,
 * so the struct's defaults hold wherever an option is absent. Each renderer switches on m_unit and
 * treats Days after the switch.
 */
#include "app/ScheduleSpec.h"

#include <QRegularExpression>
#include <QStringList>

namespace {
QString Two(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString ParseAt(const QString& text, SScheduleSpec& spec) {
    // Accepts 0:05 and 07:30, but not 24:00 or 7:5; only the hour may have one digit.
    static const QRegularExpression pattern(QStringLiteral("^([01]?\\d|2[0-3]):([0-5]\\d)$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return QStringLiteral("--at takes a time of day as HH:MM (00:00 to 23:59), not \"%1\"")
            .arg(text);
    spec.m_nHour = match.captured(1).toInt();
    spec.m_nMinute = match.captured(2).toInt();
    return {};
}

// Cron and systemd both step within the day (minutes within the hour, days within the month),
// so a repeat must stay inside that unit to mean the same in both.
QString ParseEvery(const QString& text, SScheduleSpec& spec) {
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2})(min|m|h|d)$"));
    const QRegularExpressionMatch match = pattern.match(text);
    // A non-match leaves n at 0 and the unit empty, so no range fits and the reason comes back.
    // "m" means the same as "min". For example, "90m" is refused, and "30m" gives Minutes with 30.
    const int n = match.hasMatch() ? match.captured(1).toInt() : 0;
    const QString unit = match.captured(2);
    struct Range {
        const char* unit;
        SScheduleSpec::Unit kind;
        int low, high;
    };
    for (const Range& r :
         {Range{"min", SScheduleSpec::Minutes, 5, 59}, Range{"m", SScheduleSpec::Minutes, 5, 59},
          Range{"h", SScheduleSpec::Hours, 1, 23}, Range{"d", SScheduleSpec::Days, 1, 31}}) {
        if (unit != QLatin1String(r.unit) || n < r.low || n > r.high) continue;
        spec.m_unit = r.kind;
        spec.m_nEvery = n;
        return {};
    }
    return QStringLiteral("--every takes 5min to 59min, 1h to 23h or 1d to 31d, not \"%1\"")
        .arg(text);
}
} // namespace

QString SScheduleSpec::Calendar() const {
    const QString time = QStringLiteral("%1:%2:00");
    switch (m_unit) {
    // Minutes start at m_nMinute % m_nEvery: with --at 06:07 and --every 15min, "*:07/15:00" runs
    // at :07, :22, :37 and :52 of every hour.
    case Minutes:
        return QStringLiteral("*-*-* ") +
               time.arg(QStringLiteral("*"),
                        Two(m_nMinute % m_nEvery) + QLatin1Char('/') + QString::number(m_nEvery));
    // Hours repeat from the start hour until the day ends: from 06:30 every 4h runs at 06:30,
    // 10:30, 14:30, 18:30 and 22:30.
    case Hours:
        return QStringLiteral("*-*-* ") +
               time.arg(Two(m_nHour) + QLatin1Char('/') + QString::number(m_nEvery),
                        Two(m_nMinute));
    case Days:
        break;
    }
    // A repeat of days counts from the first of each month: every 10 days runs on the 1st, 11th,
    // 21st and 31st, then starts again.
    const QString day =
        m_nEvery == 1 ? QStringLiteral("*-*-*") : QStringLiteral("*-*-01/%1").arg(m_nEvery);
    return day + QLatin1Char(' ') + time.arg(Two(m_nHour), Two(m_nMinute));
}

QString SScheduleSpec::CronFields() const {
    switch (m_unit) {
    case Minutes:
        // The same start minute as Calendar: minute 7 every 15 gives "7-59/15 * * * *".
        return QStringLiteral("%1-59/%2 * * * *").arg(m_nMinute % m_nEvery).arg(m_nEvery);
    case Hours:
        return QStringLiteral("%1 %2-23/%3 * * *").arg(m_nMinute).arg(m_nHour).arg(m_nEvery);
    case Days:
        break;
    }
    const QString day =
        m_nEvery == 1 ? QStringLiteral("*") : QStringLiteral("1-31/%1").arg(m_nEvery);
    return QStringLiteral("%1 %2 %3 * *").arg(m_nMinute).arg(m_nHour).arg(day);
}

QString SScheduleSpec::Describe() const {
    const QString at = Two(m_nHour) + QLatin1Char(':') + Two(m_nMinute);
    switch (m_unit) {
    case Minutes:
        return QStringLiteral("every %1 minutes").arg(m_nEvery);
    case Hours:
        return QStringLiteral("every %1 hours from %2").arg(m_nEvery).arg(at);
    case Days:
        break;
    }
    return m_nEvery == 1 ? QStringLiteral("every day at %1").arg(at)
                         : QStringLiteral("every %1 days at %2").arg(m_nEvery).arg(at);
}

// Options come in pairs, and a repeated option keeps its last value. --every without --at sets the
// hour to 0, so an hourly repeat starts at midnight while the minute keeps the struct's default.
// --at is parsed last and sets both hour and minute.
QString ParseSchedule(const QStringList& args, SScheduleSpec& spec) {
    spec = SScheduleSpec{};
    QString at, every;
    for (int i = 0; i < args.size(); i += 2) {
        const QString& option = args[i];
        if (i + 1 >= args.size() ||
            (option != QLatin1String("--at") && option != QLatin1String("--every")))
            return QStringLiteral("unexpected \"%1\"").arg(option);
        (option == QLatin1String("--at") ? at : every) = args[i + 1];
    }
    if (!every.isEmpty()) {
        if (QString problem = ParseEvery(every, spec); !problem.isEmpty()) return problem;
        if (at.isEmpty()) spec.m_nHour = 0;
    }
    return at.isEmpty() ? QString() : ParseAt(at, spec);
}
