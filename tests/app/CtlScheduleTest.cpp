// pq47ctl schedule: the times it writes for systemd and cron, the unit files in a private
// XDG_CONFIG_HOME (no user manager is reachable from the tests, so nothing is really started),
// and the runs it starts, logged with their status.
#include "app/CtlFixture.h"
#include "app/ScheduleSpec.h"

#include <QFile>

namespace {
QString Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
} // namespace

TEST(ScheduleSpec, SystemdAndCronFireAtTheSameTimes) {
    struct Case {
        QStringList args;
        const char* calendar;
        const char* cron;
        const char* described;
    };
    const Case cases[] = {
        {{}, "*-*-* 06:00:00", "0 6 * * *", "every day at 06:00"},
        {{"--at", "7:05"}, "*-*-* 07:05:00", "5 7 * * *", "every day at 07:05"},
        {{"--every", "6h"}, "*-*-* 00/6:00:00", "0 0-23/6 * * *", "every 6 hours from 00:00"},
        {{"--every", "6h", "--at", "05:15"},
         "*-*-* 05/6:15:00",
         "15 5-23/6 * * *",
         "every 6 hours from 05:15"},
        {{"--at", "23:50", "--every", "15min"},
         "*-*-* *:05/15:00",
         "5-59/15 * * * *",
         "every 15 minutes"},
        {{"--every", "3d", "--at", "02:00"},
         "*-*-01/3 02:00:00",
         "0 2 1-31/3 * *",
         "every 3 days at 02:00"},
    };
    for (const Case& c : cases) {
        SScheduleSpec spec;
        ASSERT_EQ(ParseSchedule(c.args, spec), "") << qPrintable(c.args.join(' '));
        EXPECT_EQ(spec.Calendar(), c.calendar) << qPrintable(c.args.join(' '));
        EXPECT_EQ(spec.CronFields(), c.cron) << qPrintable(c.args.join(' '));
        EXPECT_EQ(spec.Describe(), c.described) << qPrintable(c.args.join(' '));
    }
}

TEST(ScheduleSpec, RefusesWhatCronAndSystemdCannotBothSay) {
    const QStringList bad[] = {{"--at", "24:00"},    {"--at", "7"},       {"--at", "07:60"},
                               {"--every", "90min"}, {"--every", "4min"}, {"--every", "24h"},
                               {"--every", "32d"},   {"--every", "1w"},   {"--at"},
                               {"--sometime", "1"}};
    for (const QStringList& args : bad) {
        SScheduleSpec spec;
        EXPECT_NE(ParseSchedule(args, spec), "") << qPrintable(args.join(' '));
    }
}

TEST_F(CtlUnitsTest, ScheduleWithoutSystemdWritesTheUnitsAndGivesTheCrontabLine) {
    const QString units = m_dir.Path("config/systemd/user/");
    EXPECT_EQ(Run({"schedule", "enable", "--at", "07:30"}), 1);
    EXPECT_TRUE(m_strErr.contains("no systemd user manager")) << qPrintable(m_strErr);
    // The crontab line runs this very program on this data folder.
    const QString line = "30 7 * * * '" + CtlProgram() + "' '--data-dir' '" + m_dir.Path("data") +
                         "' 'schedule' 'run'";
    EXPECT_EQ(m_strOut.trimmed(), line);

    const QString timer = Read(units + "pq47-sync.timer");
    EXPECT_TRUE(timer.contains("\nOnCalendar=*-*-* 07:30:00\n")) << qPrintable(timer);
    EXPECT_TRUE(timer.contains("\nUnit=pq47-sync.service\n"));
    EXPECT_TRUE(timer.contains("\nWantedBy=timers.target\n"));
    const QString service = Read(units + "pq47-sync.service");
    EXPECT_TRUE(service.contains("\nExecStart=\"" + CtlProgram() + "\" \"--data-dir\" \"" +
                                 m_dir.Path("data") + "\" \"schedule\" \"run\"\n"))
        << qPrintable(service);
    EXPECT_TRUE(service.contains("\nType=oneshot\n"));

    ASSERT_EQ(Run({"schedule", "status"}), 0);
    EXPECT_TRUE(m_strOut.contains("Schedule: every day at 07:30")) << qPrintable(m_strOut);
    EXPECT_TRUE(m_strOut.contains("Timer: not started")) << qPrintable(m_strOut);
    EXPECT_TRUE(m_strOut.contains("Last run: none")) << qPrintable(m_strOut);

    // Enabling again replaces the schedule; disabling removes both units.
    EXPECT_EQ(Run({"schedule", "enable", "--every", "2h"}), 1);
    EXPECT_TRUE(Read(units + "pq47-sync.timer").contains("\nOnCalendar=*-*-* 00/2:00:00\n"));
    ASSERT_EQ(Run({"schedule", "disable"}), 0) << qPrintable(m_strErr);
    EXPECT_FALSE(QFile::exists(units + "pq47-sync.timer"));
    EXPECT_FALSE(QFile::exists(units + "pq47-sync.service"));
    ASSERT_EQ(Run({"schedule", "status"}), 0);
    EXPECT_TRUE(m_strOut.contains("Schedule: none")) << qPrintable(m_strOut);
}

TEST_F(CtlUnitsTest, ScheduleLeavesUnitsItDidNotWriteAndRefusesBadTimes) {
    const QString units = m_dir.Path("config/systemd/user/");
    ASSERT_TRUE(QDir().mkpath(units));
    const QByteArray mine = "[Timer]\nOnCalendar=hourly\n";
    {
        QFile foreign(units + "pq47-sync.timer");
        ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
        foreign.write(mine);
    }
    EXPECT_EQ(Run({"schedule", "enable"}), 1);
    EXPECT_TRUE(m_strErr.contains("was not written by pq47ctl")) << qPrintable(m_strErr);
    EXPECT_EQ(Run({"schedule", "disable"}), 1);
    EXPECT_EQ(Read(units + "pq47-sync.timer").toUtf8(), mine);
    EXPECT_FALSE(QFile::exists(units + "pq47-sync.service"));

    EXPECT_EQ(Run({"schedule", "enable", "--at", "25:00"}), 64);
    EXPECT_TRUE(m_strErr.contains("--at takes a time of day")) << qPrintable(m_strErr);
    EXPECT_EQ(Run({"schedule", "sometimes"}), 64);
}

TEST_F(CtlUnitsTest, ScheduledRunLogsEachLineAndItsStatus) {
    // Nothing connected: the run fails, and says so in Sync.log and on its output.
    EXPECT_EQ(Run({"schedule", "run"}), 2);
    const QString failed = Read(m_dir.Path("data/Sync.log"));
    EXPECT_TRUE(failed.contains(" FAILED: pq47ctl sync ended with exit status 2\n"))
        << qPrintable(failed);
    EXPECT_TRUE(m_strOut.contains("FAILED: pq47ctl sync ended with exit status 2"));
    ASSERT_EQ(Run({"schedule", "status"}), 0);
    EXPECT_TRUE(m_strOut.contains("Scheduled synchronisation ended with exit status 2"))
        << qPrintable(m_strOut);

    // A Unit with results: they arrive, the log gains the run's lines and its success.
    ASSERT_TRUE(StartUsbAndWifi());
    EXPECT_EQ(Run({"schedule", "run"}), 0) << qPrintable(m_strOut + m_strErr);
    EXPECT_EQ(StoredResults(), 5);
    const QStringList lines = Read(m_dir.Path("data/Sync.log")).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().endsWith(" Scheduled synchronisation ended with exit status 0"));
    const QRegularExpression stamped("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d \\S");
    for (const QString& line : lines)
        EXPECT_TRUE(stamped.match(line).hasMatch()) << qPrintable(line);
    EXPECT_GT(lines.size(), 6); // the synchronisation's own lines, not just start and end
    ASSERT_EQ(Run({"schedule", "status"}), 0);
    EXPECT_TRUE(m_strOut.contains("ended with exit status 0")) << qPrintable(m_strOut);
}
