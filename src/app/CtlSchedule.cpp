// pq47ctl schedule: a systemd user timer that runs the synchronisation unattended, its lines
// going to the journal and to Sync.log; where there is no systemd, the crontab line instead.
#include "app/CtlCommand.h"
#include "app/ScheduleSpec.h"
#include "platform/AppValues.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
const char kUsage[] = "enable [--at HH:MM] [--every DURATION] | disable | status | run";
const QString kMarker = QStringLiteral("# Written by pq47ctl schedule enable");
const QString kService = QStringLiteral("pq47-sync.service");
const QString kTimer = QStringLiteral("pq47-sync.timer");
const QString kEnded = QStringLiteral("Scheduled synchronisation ended with exit status ");

QString UnitDir() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/systemd/user/");
}

// pq47ctl as the timer starts it: this program, with the folder or server it was given.
QStringList RunCommand(const CtlContext& context) {
    QStringList command{QCoreApplication::applicationFilePath()};
    if (!context.m_strDataDir.isEmpty())
        command << QStringLiteral("--data-dir") << QDir(context.m_strDataDir).absolutePath();
    if (!context.m_strDatabase.isEmpty())
        command << QStringLiteral("--database") << context.m_strDatabase;
    return command << QStringLiteral("schedule") << QStringLiteral("run");
}

// One word of ExecStart=: quoted, with systemd's specifiers and variables kept literal.
QString UnitWord(QString word) {
    word.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('"'), QStringLiteral("\\\""));
    word.replace(QLatin1Char('%'), QStringLiteral("%%"))
        .replace(QLatin1Char('$'), QStringLiteral("$$"));
    return QLatin1Char('"') + word + QLatin1Char('"');
}

// One word of a crontab line, for /bin/sh; cron itself reads '%' as a newline.
QString ShellWord(QString word) {
    word.replace(QLatin1Char('\''), QStringLiteral("'\\''"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"));
    return QLatin1Char('\'') + word + QLatin1Char('\'');
}

QString ServiceText(const CtlContext& context) {
    QStringList words;
    for (const QString& word : RunCommand(context))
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

QString CronLine(const SScheduleSpec& spec, const CtlContext& context) {
    QStringList words;
    for (const QString& word : RunCommand(context))
        words << ShellWord(word);
    return spec.CronFields() + QLatin1Char(' ') + words.join(QLatin1Char(' '));
}

// Written beside and renamed, so a unit is never seen half written.
QString WriteUnit(const QString& name, const QString& text) {
    QSaveFile file(UnitDir() + name);
    if (!QDir().mkpath(UnitDir())) return QStringLiteral("could not create %1").arg(UnitDir());
    if (file.open(QIODevice::WriteOnly | QIODevice::Text) && file.write(text.toUtf8()) >= 0 &&
        file.commit())
        return {};
    return QStringLiteral("could not write %1 (%2)").arg(file.fileName(), file.errorString());
}

struct SSystemctl {
    bool m_bOk = false;
    QString m_strText; // what it said, or why it could not be run
};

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
    const QString text = QString::fromLocal8Bit(p.readAll()).trimmed();
    return {p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, text};
}

// Ours only: a unit of the same name that pq47ctl did not write is left alone.
bool OursOrMissing(const QString& path) {
    QFile file(path);
    if (!file.exists()) return true;
    return file.open(QIODevice::ReadOnly) && file.readLine().startsWith(kMarker.toUtf8());
}

int Enable(const QStringList& args, const CtlContext& context) {
    SScheduleSpec spec;
    if (const QString problem = ParseSchedule(args, spec); !problem.isEmpty()) {
        CtlErr(QStringLiteral("pq47ctl schedule: %1\nusage: pq47ctl schedule %2")
                   .arg(problem, QLatin1String(kUsage)));
        return CTL_USAGE;
    }
    for (const QString& name : {kService, kTimer}) {
        if (!OursOrMissing(UnitDir() + name)) {
            CtlErr(QStringLiteral("pq47ctl schedule: %1 was not written by pq47ctl; left as it is")
                       .arg(UnitDir() + name));
            return CTL_FAILED;
        }
    }
    for (const auto& [name, text] :
         {std::pair{kService, ServiceText(context)}, std::pair{kTimer, TimerText(spec)}}) {
        if (const QString problem = WriteUnit(name, text); !problem.isEmpty()) {
            CtlErr(QStringLiteral("pq47ctl schedule: ") + problem);
            return CTL_FAILED;
        }
    }
    SSystemctl result = Systemctl({QStringLiteral("daemon-reload")});
    if (result.m_bOk)
        result = Systemctl({QStringLiteral("enable"), QStringLiteral("--now"), kTimer});
    if (!result.m_bOk) {
        CtlErr(QStringLiteral("pq47ctl schedule: no systemd user manager runs for this session "
                              "(%1).\nThe timer is written to %2 but not started. Without "
                              "systemd, add this line to your crontab (crontab -e) instead:\n")
                   .arg(result.m_strText, UnitDir()));
        CtlOut(CronLine(spec, context));
        return CTL_FAILED;
    }
    CtlOut(QStringLiteral("Scheduled synchronisation enabled: %1, while you are logged in "
                          "(loginctl enable-linger: also without a login). Its lines go to the "
                          "journal (journalctl --user -u %2) and to Sync.log in the data folder.")
               .arg(spec.Describe(), kService));
    return CTL_OK;
}

int Disable(const CtlContext&) {
    for (const QString& name : {kService, kTimer}) {
        if (!OursOrMissing(UnitDir() + name)) {
            CtlErr(QStringLiteral("pq47ctl schedule: %1 was not written by pq47ctl; left as it is")
                       .arg(UnitDir() + name));
            return CTL_FAILED;
        }
    }
    if (!QFile::exists(UnitDir() + kTimer) && !QFile::exists(UnitDir() + kService)) {
        CtlOut(QStringLiteral("No scheduled synchronisation to disable."));
        return CTL_OK;
    }
    const SSystemctl stopped =
        Systemctl({QStringLiteral("disable"), QStringLiteral("--now"), kTimer});
    for (const QString& name : {kTimer, kService}) {
        QFile file(UnitDir() + name);
        if (file.exists() && !file.remove()) {
            CtlErr(QStringLiteral("pq47ctl schedule: could not remove %1 (%2)")
                       .arg(file.fileName(), file.errorString()));
            return CTL_FAILED;
        }
    }
    if (stopped.m_bOk) Systemctl({QStringLiteral("daemon-reload")});
    CtlOut(QStringLiteral("Scheduled synchronisation disabled."));
    if (!stopped.m_bOk)
        CtlOut(QStringLiteral("No systemd user manager runs for this session; remove the pq47ctl "
                              "line from your crontab (crontab -e) if you added one."));
    return CTL_OK;
}

QString SyncLogPath() {
    return QDir(CAppValues::Get().m_strDataDir).filePath(QStringLiteral("Sync.log"));
}

// The last run's closing line in Sync.log, empty when none is there.
QString LastRun() {
    QFile log(SyncLogPath());
    if (!log.open(QIODevice::ReadOnly)) return {};
    const qint64 tail = 64 * 1024; // the end of a long log is enough
    if (log.size() > tail) log.seek(log.size() - tail);
    const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        if (it->contains(kEnded)) return *it;
    return {};
}

QString TimerSchedule() {
    QFile timer(UnitDir() + kTimer);
    if (!timer.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    const QByteArray prefix = "# Schedule: ";
    while (!timer.atEnd()) {
        const QByteArray line = timer.readLine().trimmed();
        if (line.startsWith(prefix)) return QString::fromUtf8(line.mid(prefix.size()));
    }
    return QStringLiteral("(a timer without a schedule line)");
}

int Status(const CtlContext&) {
    const QString schedule = TimerSchedule();
    CtlOut(QStringLiteral("Schedule: ") +
           (schedule.isEmpty()
                ? QStringLiteral("none")
                : schedule + QStringLiteral(" (") + UnitDir() + kTimer + QLatin1Char(')')));
    if (!schedule.isEmpty()) {
        const SSystemctl state =
            Systemctl({QStringLiteral("show"), kTimer,
                       QStringLiteral("--property=ActiveState,NextElapseUSecRealtime")});
        CtlOut(QStringLiteral("Timer: ") +
               (state.m_bOk
                    ? QString(state.m_strText).replace(QLatin1Char('\n'), QStringLiteral(", "))
                    : QStringLiteral("not started, no systemd user manager (%1)")
                          .arg(state.m_strText)));
    }
    const QString last = LastRun();
    CtlOut(QStringLiteral("Last run: ") +
           (last.isEmpty() ? QStringLiteral("none in ") + SyncLogPath() : last));
    return CTL_OK;
}

// What the timer starts: the synchronisation as a child, each of its lines to the journal
// (standard output) and, the time in front, to Sync.log; the child's status is the run's.
void Log(QFile& log, const QString& text) {
    CtlOut(text);
    if (!log.isOpen()) return;
    log.write((QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ') + text +
               QLatin1Char('\n'))
                  .toUtf8());
    log.flush();
}

void LogLines(QFile& log, const QByteArray& text) {
    for (const QString& line : QString::fromLocal8Bit(text).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty()) Log(log, line.trimmed());
}

int Run(const CtlContext& context) {
    QFile log(SyncLogPath());
    if (!QDir().mkpath(CAppValues::Get().m_strDataDir) ||
        !log.open(QIODevice::Append | QIODevice::Text))
        CtlErr(QStringLiteral("pq47ctl schedule: cannot write %1 (%2); the journal only")
                   .arg(log.fileName(), log.errorString()));
    QStringList args = RunCommand(context);
    const QString program = args.takeFirst();
    args.replace(args.size() - 2, QStringLiteral("sync"));
    args.removeLast();
    Log(log, QStringLiteral("Scheduled synchronisation started"));
    QProcess sync;
    sync.setProcessChannelMode(QProcess::MergedChannels);
    sync.start(program, args);
    sync.waitForStarted();
    while (sync.state() != QProcess::NotRunning) {
        sync.waitForReadyRead(1000);
        while (sync.canReadLine())
            LogLines(log, sync.readLine());
    }
    LogLines(log, sync.readAll());
    const int status =
        sync.exitStatus() == QProcess::NormalExit && sync.error() != QProcess::FailedToStart
            ? sync.exitCode()
            : CTL_FAILED;
    if (status != CTL_OK)
        Log(log, QStringLiteral("FAILED: pq47ctl sync ended with exit status %1").arg(status));
    Log(log, kEnded + QString::number(status));
    return status;
}

int Schedule(const QStringList& args, const CtlContext& context) {
    const QString action = args.value(0);
    if (action == QLatin1String("enable")) return Enable(args.mid(1), context);
    if (args.size() == 1 && action == QLatin1String("disable")) return Disable(context);
    if (args.size() == 1 && action == QLatin1String("status")) return Status(context);
    if (args.size() == 1 && action == QLatin1String("run")) return Run(context);
    CtlErr(QStringLiteral("usage: pq47ctl [--data-dir DIR] schedule ") + QLatin1String(kUsage));
    return CTL_USAGE;
}

const bool g_registered = CtlRegister(
    {"schedule", kUsage,
     "synchronise unattended on a systemd user timer (daily at 06:00 unless --at or --every "
     "say otherwise: 5min-59min, 1h-23h, 1d-31d), or show the crontab line where there is no "
     "systemd; run: what the timer starts, its lines to the journal and Sync.log",
     Schedule});
} // namespace
