// pq47ctl schedule: a systemd user timer that runs the synchronisation unattended, its lines
// going to the journal and to Sync.log; where there is no systemd, the crontab line instead.
#include "app/CtlCommand.h"
#include "app/ScheduleUnits.h"
#include "platform/AppValues.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace {
// The actions after the word schedule; CtlRegister is given it as the usage too.
const char kUsage[] = "enable [--at HH:MM] [--every DURATION] | disable | status | run";

// pq47ctl as the timer starts it: this program, with the folder or server it was given.
QStringList RunCommand(const CtlContext& context) {
    return ScheduleRunCommand(QCoreApplication::applicationFilePath(), context.m_strDataDir,
                              context.m_strDatabase);
}

// Done prints the text as normal output. Otherwise the reason goes to the error stream, and the
// crontab line, when the outcome has one, goes to standard output where it can be copied.
int Report(const ScheduleOutcome& outcome) {
    if (outcome.m_result == ScheduleOutcome::Done) {
        CtlOut(outcome.m_strText);
        return CTL_OK;
    }
    CtlErr(QStringLiteral("pq47ctl schedule: ") + outcome.m_strText);
    if (!outcome.m_strCronLine.isEmpty()) CtlOut(outcome.m_strCronLine);
    return CTL_FAILED;
}

int Enable(const QStringList& args, const CtlContext& context) {
    SScheduleSpec spec;
    if (const QString problem = ParseSchedule(args, spec); !problem.isEmpty()) {
        CtlErr(QStringLiteral("pq47ctl schedule: %1\nusage: pq47ctl schedule %2")
                   .arg(problem, QLatin1String(kUsage)));
        return CTL_USAGE;
    }
    return Report(EnableSchedule(spec, RunCommand(context)));
}

// Reads the state for the data folder of CAppValues, not the one in the context.
int Status() {
    for (const QString& line : ReadScheduleState(CAppValues::Get().m_strDataDir).Lines())
        CtlOut(line);
    return CTL_OK;
}

// What the timer starts: the synchronisation as a child, each of its lines to the journal
// (standard output) and, the time in front, to Sync.log; the child's status is the run's.
void Log(QFile& log, const QString& text) {
    // Every line reaches standard output first. The file copy is skipped when Run could not open
    // Sync.log. The flush after each line keeps the log current while the child still runs.
    CtlOut(text);
    if (!log.isOpen()) return;
    log.write((QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ') + text +
               QLatin1Char('\n'))
                  .toUtf8());
    log.flush();
}

// The child's bytes are read as local 8-bit text. Blank lines are dropped, and each kept line is
// trimmed.
void LogLines(QFile& log, const QByteArray& text) {
    for (const QString& line : QString::fromLocal8Bit(text).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty()) Log(log, line.trimmed());
}

int Run(const CtlContext& context) {
    QFile log(QDir(CAppValues::Get().m_strDataDir).filePath(QStringLiteral("Sync.log")));
    // A log that cannot be opened is reported, but the run goes on.
    if (!QDir().mkpath(CAppValues::Get().m_strDataDir) ||
        !log.open(QIODevice::Append | QIODevice::Text))
        CtlErr(QStringLiteral("pq47ctl schedule: cannot write %1 (%2); the journal only")
                   .arg(log.fileName(), log.errorString()));
    QStringList args = RunCommand(context);
    const QString program = args.takeFirst();
    // The timer's command is reused with its last two words replaced by one: [..., A, B] becomes
    // [..., sync].
    args.replace(args.size() - 2, QStringLiteral("sync"));
    args.removeLast();
    Log(log, QStringLiteral("Scheduled synchronisation started"));
    QProcess sync;
    // Merged channels put the child's errors into the journal and Sync.log in order with its
    // output.
    sync.setProcessChannelMode(QProcess::MergedChannels);
    sync.start(program, args);
    sync.waitForStarted();
    // Polls once a second and logs only whole lines while the child runs. A last partial line and
    // anything still unread are logged after it ends.
    while (sync.state() != QProcess::NotRunning) {
        sync.waitForReadyRead(1000);
        while (sync.canReadLine())
            LogLines(log, sync.readLine());
    }
    LogLines(log, sync.readAll());
    // A crash gives CTL_FAILED instead of the exit code. The error test covers a child that never
    // started, whose exit status alone would read as normal.
    const int status =
        sync.exitStatus() == QProcess::NormalExit && sync.error() != QProcess::FailedToStart
            ? sync.exitCode()
            : CTL_FAILED;
    if (status != CTL_OK)
        Log(log, QStringLiteral("FAILED: pq47ctl sync ended with exit status %1").arg(status));
    // The final line always carries the status, success included.
    Log(log, ScheduleEndedText() + QString::number(status));
    return status;
}

// enable takes its own options. The other actions take none, so "status x" is a usage error.
int Schedule(const QStringList& args, const CtlContext& context) {
    const QString action = args.value(0);
    if (action == QLatin1String("enable")) return Enable(args.mid(1), context);
    if (args.size() == 1 && action == QLatin1String("disable")) return Report(DisableSchedule());
    if (args.size() == 1 && action == QLatin1String("status")) return Status();
    if (args.size() == 1 && action == QLatin1String("run")) return Run(context);
    CtlErr(QStringLiteral("usage: pq47ctl [--data-dir DIR] schedule ") + QLatin1String(kUsage));
    return CTL_USAGE;
}

// Registers during static initialisation; the value is not read.
const bool g_registered = CtlRegister(
    {"schedule", kUsage,
     "synchronise unattended on a systemd user timer (daily at 06:00 unless --at or --every "
     "say otherwise: 5min-59min, 1h-23h, 1d-31d), or show the crontab line where there is no "
     "systemd; run: what the timer starts, its lines to the journal and Sync.log",
     Schedule});
} // namespace
