#pragma once
// The scheduled synchronisation's systemd user timer and service, in the user's own systemd
// folder, as pq47ctl and the window both write, start, stop and show them; the crontab line
// where there is no systemd user manager.
#include "app/ScheduleSpec.h"

#include <QStringList>

// pq47ctl as the timer starts it, on this data folder (and database, when one was named).
QStringList ScheduleRunCommand(const QString& ctlProgram, const QString& dataDir,
                               const QString& database = {});
QString ScheduleCronLine(const SScheduleSpec& spec, const QStringList& command);
QString ScheduleUnitDir();

struct ScheduleOutcome {
    enum Result { Done, NoSystemd, Failed } m_result = Failed;
    QString m_strText;     // what was done, or why not
    QString m_strCronLine; // with NoSystemd: the line to add to the crontab instead
};
// Writes both units (never over ones pq47ctl did not write) and starts the timer.
ScheduleOutcome EnableSchedule(const SScheduleSpec& spec, const QStringList& command);
// Stops the timer and removes both units.
ScheduleOutcome DisableSchedule();

struct ScheduleState {
    QString m_strSchedule;  // as described in the timer, empty when there is none
    QString m_strTimerPath; // where the timer is
    bool m_bStarted = false;
    QString m_strTimer; // systemd's state of the timer, or why it is not started
    QString m_strLastRun;
    QString m_strSyncLog;

    // "Schedule: ...", "Timer: ..." (with a schedule), "Last run: ..."
    QStringList Lines() const;
};
// The schedule, its timer's state and the last run's closing line in Sync.log.
ScheduleState ReadScheduleState(const QString& dataDir);
// Whether a systemd user manager runs for this session.
bool ScheduleHasSystemd();
// The line a run leaves at its end in Sync.log, before its exit status.
QString ScheduleEndedText();
