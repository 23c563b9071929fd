/*
 * Installs, removes and reports the scheduled synchronisation as two systemd user units: a oneshot
 * service that runs the given command, and a timer that fires it on the spec's calendar. When
 * systemctl --user cannot be reached, a crontab line is offered instead. EnableSchedule checks for
 * foreign units, writes the service and then the timer, and runs daemon-reload followed by enable
 * --now. DisableSchedule runs disable --now, deletes both files and reloads. ReadScheduleState
 * reads the timer's "# Schedule:" comment, asks systemctl for the timer's state and finds the last
 * closing line in Sync.log. Every systemctl call goes through one helper that merges the output
 * and waits up to 30 seconds.
 */
#include "app/ScheduleUnits.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
// Written as the first line of both units. ForeignUnit compares each existing unit's first line
// with it, so changing this text makes units written earlier look foreign, and enable and disable
// then refuse them.
const QString kMarker = QStringLiteral("# Written by pq47ctl schedule enable");
const QString kService = QStringLiteral("pq47-sync.service");
const QString kTimer = QStringLiteral("pq47-sync.timer");

// One word of ExecStart=: quoted, with systemd's specifiers and variables kept literal.
QString UnitWord(QString word) {
    // Backslashes are doubled before quotes are escaped, so the backslashes added for quotes are
    // not doubled again; for example say "hi" becomes "say \"hi\"".
    word.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('"'), QStringLiteral("\\\""));
    // systemd expands % specifiers and $ variables in ExecStart=, so doubling them lets a word
    // such as 100% reach the program as written.
    word.replace(QLatin1Char('%'), QStringLiteral("%%"))
        .replace(QLatin1Char('$'), QStringLiteral("$$"));
    return QLatin1Char('"') + word + QLatin1Char('"');
}

// One word of a crontab line, for /bin/sh; cron itself reads '%' as a newline.
QString ShellWord(QString word) {
    // Inside single quotes the shell takes everything literally, so a quote closes the string, is
    // escaped and reopens it: it's becomes 'it'\''s'. The % is backslashed because cron would
    // otherwise end the command there.
    word.replace(QLatin1Char('\''), QStringLiteral("'\\''"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"));
    return QLatin1Char('\'') + word + QLatin1Char('\'');
}

// Builds the service text: the marker, a oneshot service whose ExecStart= holds every command word
// quoted by UnitWord and joined by spaces, and no start timeout.
QString ServiceText(const QStringList& command) {
    QStringList words;
    for (const QString& word : command)
        words << UnitWord(word);
    return kMarker +
           QStringLiteral("; pq47ctl schedule disable removes it.\n[Unit]\n"
                          "Description=PQ47 App: synchronise the connected Units\n"
                          "Documentation=man:pq47ctl(1)\n\n[Service]\nType=oneshot\n"
                          "ExecStart=") +
           words.join(QLatin1Char(' ')) +
           QStringLiteral("\n# A synchronisation of many Units may take long; never cut it short.\n"
                          "TimeoutStartSec=infinity\n");
}

// The "# Schedule: " line written here is what TimerSchedule reads back for the status display, so
// its prefix must stay in step with that reader.
QString TimerText(const SScheduleSpec& spec) {
    return kMarker + QStringLiteral("; pq47ctl schedule disable removes it.\n# Schedule: ") +
           spec.Describe() +
           QStringLiteral("\n[Unit]\nDescription=PQ47 App: scheduled synchronisation of the "
                          "Units\n\n[Timer]\nOnCalendar=") +
           spec.Calendar() +
           QStringLiteral("\n# A run missed while the computer was off starts when it is on.\n"
                          "Persistent=true\nUnit=") +
           kService + QStringLiteral("\n\n[Install]\nWantedBy=timers.target\n");
}

// Written beside and renamed, so a unit is never seen half written.
QString WriteUnit(const QString& name, const QString& text) {
    // The file is only opened after mkpath has made the folder. commit() renames the finished
    // temporary file over the unit, so a failed open, write or commit leaves any earlier unit in
    // place and reports the file's errorString.
    QSaveFile file(ScheduleUnitDir() + name);
    if (!QDir().mkpath(ScheduleUnitDir()))
        return QStringLiteral("could not create %1").arg(ScheduleUnitDir());
    if (file.open(QIODevice::WriteOnly | QIODevice::Text) && file.write(text.toUtf8()) >= 0 &&
        file.commit())
        return {};
    return QStringLiteral("could not write %1 (%2)").arg(file.fileName(), file.errorString());
}

// The result of one systemctl --user call; success means a normal exit with status 0.
struct SSystemctl {
    bool m_bOk = false;
    QString m_strText; // what it said, or why it could not be run
};

// Runs systemctl --user with the given arguments, with stdout and stderr merged into one text. A
// missing executable counts as failure, and so does a call not finished within 30 seconds; such a
// call is killed and waited for before returning, so no child process is left running.
SSystemctl Systemctl(const QStringList& args) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    if (program.isEmpty()) return {false, QStringLiteral("systemctl is not installed")};
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, QStringList{QStringLiteral("--user")} + args);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return {false, QStringLiteral("systemctl --user did not answer")};
    }
    // Trimmed so that a one-line answer fits in a message; for show the answer is several
    // Key=value lines.
    const QString text = QString::fromLocal8Bit(p.readAll()).trimmed();
    return {p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, text};
}

// Ours only: a unit of the same name that pq47ctl did not write is left alone.
QString ForeignUnit() {
    // Checks the service before the timer and stops at the first foreign one. A unit counts as
    // ours only when its first line begins with the marker, and a file that cannot be read counts
    // as foreign. Missing files pass, so an empty result means the units are absent or are ours.
    for (const QString& name : {kService, kTimer}) {
        QFile file(ScheduleUnitDir() + name);
        if (!file.exists()) continue;
        if (!file.open(QIODevice::ReadOnly) || !file.readLine().startsWith(kMarker.toUtf8()))
            return QStringLiteral("%1 was not written by pq47ctl; left as it is")
                .arg(file.fileName());
    }
    return {};
}

// The last run's closing line in Sync.log, empty when none is there.
QString LastRun(const QString& logPath) {
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly)) return {};
    // Only the last 64 KiB is read. The seek may land mid-line, but that spoils at most the first
    // partial line, and the search runs from the end.
    const qint64 tail = 64 * 1024; // the end of a long log is enough
    if (log.size() > tail) log.seek(log.size() - tail);
    const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
    // Scanned backwards, so the most recent run's closing line is the one returned.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        if (it->contains(ScheduleEndedText())) return *it;
    return {};
}

// Empty only when the timer file cannot be opened, which ReadScheduleState takes as no schedule. A
// timer without the comment still yields a non-empty placeholder, so it is reported as present.
QString TimerSchedule() {
    QFile timer(ScheduleUnitDir() + kTimer);
    if (!timer.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    const QByteArray prefix = "# Schedule: ";
    while (!timer.atEnd()) {
        const QByteArray line = timer.readLine().trimmed();
        if (line.startsWith(prefix)) return QString::fromUtf8(line.mid(prefix.size()));
    }
    return QStringLiteral("(a timer without a schedule line)");
}
} // namespace

// The per-user systemd unit folder under the configuration location, with a trailing slash so that
// callers can append a unit name directly.
QString ScheduleUnitDir() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/systemd/user/");
}

QString ScheduleEndedText() {
    return QStringLiteral("Scheduled synchronisation ended with exit status ");
}

// For example, program P with data folder "data" and no database gives P --data-dir <absolute path
// of data> schedule run. The folder is made absolute so the command does not depend on the
// directory it starts in.
QStringList ScheduleRunCommand(const QString& ctlProgram, const QString& dataDir,
                               const QString& database) {
    QStringList command{ctlProgram};
    if (!dataDir.isEmpty()) command << QStringLiteral("--data-dir") << QDir(dataDir).absolutePath();
    if (!database.isEmpty()) command << QStringLiteral("--database") << database;
    return command << QStringLiteral("schedule") << QStringLiteral("run");
}

// The spec's five time fields, a space, then each command word shell-quoted and joined by spaces.
QString ScheduleCronLine(const SScheduleSpec& spec, const QStringList& command) {
    QStringList words;
    for (const QString& word : command)
        words << ShellWord(word);
    return spec.CronFields() + QLatin1Char(' ') + words.join(QLatin1Char(' '));
}

// Order matters. The foreign check comes before any write, so nothing of another's is overwritten.
// The service is written before the timer, so the timer never names a missing service.
// daemon-reload runs before enable, so systemd sees the new files. A write failure gives Failed; a
// systemctl failure leaves both files written and gives NoSystemd with a crontab line.
ScheduleOutcome EnableSchedule(const SScheduleSpec& spec, const QStringList& command) {
    if (const QString foreign = ForeignUnit(); !foreign.isEmpty())
        return {ScheduleOutcome::Failed, foreign, {}};
    for (const auto& [name, text] :
         {std::pair{kService, ServiceText(command)}, std::pair{kTimer, TimerText(spec)}}) {
        if (const QString problem = WriteUnit(name, text); !problem.isEmpty())
            return {ScheduleOutcome::Failed, problem, {}};
    }
    // enable is tried only after a successful reload; the text of whichever call failed goes into
    // the message.
    SSystemctl result = Systemctl({QStringLiteral("daemon-reload")});
    if (result.m_bOk)
        result = Systemctl({QStringLiteral("enable"), QStringLiteral("--now"), kTimer});
    if (!result.m_bOk)
        return {ScheduleOutcome::NoSystemd,
                QStringLiteral("no systemd user manager runs for this session (%1).\nThe timer "
                               "is written to %2 but not started. Without systemd, add this line "
                               "to your crontab (crontab -e) instead:\n")
                    .arg(result.m_strText, ScheduleUnitDir()),
                ScheduleCronLine(spec, command)};
    return {ScheduleOutcome::Done,
            QStringLiteral("Scheduled synchronisation enabled: %1, while you are logged in "
                           "(loginctl enable-linger: also without a login). Its lines go to the "
                           "journal (journalctl --user -u %2) and to Sync.log in the data folder.")
                .arg(spec.Describe(), kService),
            {}};
}

// Returns Done when neither file exists. disable --now runs while the unit files still exist; its
// failure does not stop their removal and only changes the final message.
ScheduleOutcome DisableSchedule() {
    if (const QString foreign = ForeignUnit(); !foreign.isEmpty())
        return {ScheduleOutcome::Failed, foreign, {}};
    const QString dir = ScheduleUnitDir();
    if (!QFile::exists(dir + kTimer) && !QFile::exists(dir + kService))
        return {
            ScheduleOutcome::Done, QStringLiteral("No scheduled synchronisation to disable."), {}};
    const SSystemctl stopped =
        Systemctl({QStringLiteral("disable"), QStringLiteral("--now"), kTimer});
    for (const QString& name : {kTimer, kService}) {
        QFile file(dir + name);
        if (file.exists() && !file.remove())
            return {
                ScheduleOutcome::Failed,
                QStringLiteral("could not remove %1 (%2)").arg(file.fileName(), file.errorString()),
                {}};
    }
    if (stopped.m_bOk) {
        // The reload's own result is not checked, since the files are already gone.
        Systemctl({QStringLiteral("daemon-reload")});
        return {ScheduleOutcome::Done, QStringLiteral("Scheduled synchronisation disabled."), {}};
    }
    return {ScheduleOutcome::Done,
            QStringLiteral("Scheduled synchronisation disabled.\nNo systemd user manager runs for "
                           "this session; remove the pq47ctl line from your crontab (crontab -e) "
                           "if you added one."),
            {}};
}

// The log path and last run are filled even without a schedule; systemctl is asked only when a
// schedule line was found. m_bStarted reflects only whether the show call succeeded, not the
// ActiveState it reports.
ScheduleState ReadScheduleState(const QString& dataDir) {
    ScheduleState state;
    state.m_strSchedule = TimerSchedule();
    state.m_strTimerPath = ScheduleUnitDir() + kTimer;
    state.m_strSyncLog = QDir(dataDir).filePath(QStringLiteral("Sync.log"));
    state.m_strLastRun = LastRun(state.m_strSyncLog);
    if (state.m_strSchedule.isEmpty()) return state;
    const SSystemctl shown =
        Systemctl({QStringLiteral("show"), kTimer,
                   QStringLiteral("--property=ActiveState,NextElapseUSecRealtime")});
    state.m_bStarted = shown.m_bOk;
    // show prints ActiveState and NextElapseUSecRealtime on separate lines, and they are joined
    // with commas into one line.
    state.m_strTimer =
        shown.m_bOk
            ? QString(shown.m_strText).replace(QLatin1Char('\n'), QStringLiteral(", "))
            : QStringLiteral("not started, no systemd user manager (%1)").arg(shown.m_strText);
    return state;
}

// For example, with no timer and no closing line the lines are "Schedule: none" and "Last run:
// none in <data>/Sync.log", with no Timer line.
QStringList ScheduleState::Lines() const {
    QStringList lines{QStringLiteral("Schedule: ") + (m_strSchedule.isEmpty()
                                                          ? QStringLiteral("none")
                                                          : m_strSchedule + QStringLiteral(" (") +
                                                                m_strTimerPath + QLatin1Char(')'))};
    if (!m_strSchedule.isEmpty()) lines << QStringLiteral("Timer: ") + m_strTimer;
    lines << QStringLiteral("Last run: ") + (m_strLastRun.isEmpty()
                                                 ? QStringLiteral("none in ") + m_strSyncLog
                                                 : m_strLastRun);
    return lines;
}

// Any successful systemctl --user call means a user manager answered; the Version property is
// simply something cheap to ask for.
bool ScheduleHasSystemd() {
    return Systemctl({QStringLiteral("show"), QStringLiteral("--property=Version")}).m_bOk;
}
