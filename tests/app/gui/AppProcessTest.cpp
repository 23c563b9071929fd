// pq47app as a process: the unattended /sync against the simulator and what it logs, the
// disclaimer rule of an unattended run, the merge, --version, signals and the exit statuses.
// Offscreen or without any display, nobody at the screen.
#include "common/TempDir.h"
#include "common/UnitSim.h"
#include "platform/W32Version.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <csignal>
#include <gtest/gtest.h>

namespace {
class AppProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(m_dir.Path("data"));
        QDir().mkpath(m_dir.Path("usb"));
        m_strUsbDir = m_dir.Path("usb");
    }
    // The program's name as its strings give it (the caption of its messages), and the settings
    // file it reads.
    static QString StringOf(const char* key) {
        QFile strings(CTestDir::SourcePath("resources/strings/strings.txt"));
        if (strings.open(QIODevice::ReadOnly | QIODevice::Text))
            for (const QString& line : QString::fromUtf8(strings.readAll()).split('\n'))
                if (line.startsWith(QLatin1String(key) + '='))
                    return line.section('=', 1).trimmed();
        ADD_FAILURE() << "no string " << key << " in " << qPrintable(strings.fileName());
        return {};
    }
    QString SettingsFile() const {
        return m_dir.Path("config/" + StringOf("4096") + "/" + StringOf("4098") + ".conf");
    }
    // The per-user settings the program reads: its data folder and, when given, the version
    // whose disclaimer was accepted.
    void Settings(const QString& version) {
        QSettings settings(SettingsFile(), QSettings::IniFormat);
        settings.setValue("Settings/AppData", m_dir.Path("data") + "/");
        if (!version.isEmpty()) settings.setValue("Settings/Version", version);
    }
    // Offscreen; without a display at all (no platform that could show a window) when asked.
    void Launch(QProcess& p, const QStringList& args, bool display = true) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (display) {
            env.insert("QT_QPA_PLATFORM", "offscreen");
        } else {
            for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                env.remove(name);
        }
        env.insert("PQ47_VIRTUAL_USB_DIR", m_strUsbDir);
        env.insert("XDG_RUNTIME_DIR", m_dir.Path());
        env.insert("XDG_CONFIG_HOME", m_dir.Path("config"));
        if (!m_strTraces.isEmpty()) env.insert("QT_LOGGING_RULES", m_strTraces);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_dir.Path());
        p.start(qEnvironmentVariable("PQ47_TEST_BIN") + "/src/app/pq47app", args);
    }
    int Finish(QProcess& p) {
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "pq47app did not finish: " << qPrintable(p.arguments().join(' '));
        }
        m_strOut = QString::fromUtf8(p.readAllStandardOutput());
        m_strErr += QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    int Run(const QStringList& args, bool display = true) {
        QProcess p;
        m_strErr.clear();
        Launch(p, args, display);
        return Finish(p);
    }
    // Reads standard error until it holds `text`; false when the run ended or took too long.
    bool WaitForErr(QProcess& p, const QString& text) {
        m_strErr.clear();
        p.setReadChannel(QProcess::StandardError);
        const QDeadlineTimer until(30000);
        while (!m_strErr.contains(text) && p.waitForReadyRead(int(until.remainingTime())))
            m_strErr += QString::fromUtf8(p.readAllStandardError());
        return m_strErr.contains(text);
    }
    QStringList LogLines() const {
        QFile log(m_dir.Path("data/Sync.log"));
        if (!log.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
        return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    // Results in the data folder's database; opening a missing one would make it.
    int StoredResults() {
        if (!QFile::exists(m_dir.Path("data/Database.mdb"))) return 0;
        int n = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "app-test");
            db.setDatabaseName(m_dir.Path("data/Database.mdb"));
            QSqlQuery q(db);
            if (db.open() && q.exec("SELECT count(*) FROM Results WHERE UID <> 0") && q.next())
                n = q.value(0).toInt();
        }
        QSqlDatabase::removeDatabase("app-test");
        return n;
    }

    CTestDir m_dir;
    CUnitSim m_sim;
    QString m_strUsbDir;
    QString m_strOut, m_strErr;
    QString m_strTraces; // QT_LOGGING_RULES of the runs
};
} // namespace

// Nothing of these needs a display: they are answered before any window could be made.
TEST_F(AppProcessTest, VersionHelpAndUsageWithoutADisplay) {
    EXPECT_EQ(Run({"--version"}, false), 0) << qPrintable(m_strErr);
    EXPECT_EQ(m_strOut, "pq47app " + W32ProductVersion() + "\n");
    EXPECT_EQ(Run({"--help"}, false), 0) << qPrintable(m_strErr);
    EXPECT_TRUE(m_strOut.startsWith("usage: pq47app")) << qPrintable(m_strOut);
    EXPECT_TRUE(m_strOut.contains("no Unit connected")) << qPrintable(m_strOut);
    // A switch with the wrong arguments never opens a window that would wait for a person.
    const QStringList wrong[] = {{"/sync", "extra"},     {"/SYNC", "extra"}, {"--sync", "x"},
                                 {"/dbmerge", "a", "b"}, {"/DbMerge", "a"},  {"--dbmerge", "a"},
                                 {"--frobnicate"}};
    for (const QStringList& args : wrong) {
        SCOPED_TRACE(qPrintable(args.join(' ')));
        EXPECT_EQ(Run(args, false), 2);
        EXPECT_TRUE(m_strErr.startsWith("pq47app: ")) << qPrintable(m_strErr);
        EXPECT_TRUE(m_strErr.section('\n', 0, 0).contains(args[0])) << qPrintable(m_strErr);
        EXPECT_TRUE(m_strErr.contains("usage: pq47app")) << qPrintable(m_strErr);
        EXPECT_TRUE(m_strOut.isEmpty()) << qPrintable(m_strOut);
    }
}

TEST_F(AppProcessTest, UnattendedSyncNeverWaitsForAPerson) {
    ASSERT_TRUE(
        m_sim.StartScenario({{"units", QJsonArray{QJsonObject{{"serial", 61}, {"results", 3}}}}}))
        << qPrintable(m_sim.Error());
    m_strUsbDir = m_sim.UsbDir();
    // Not accepted yet: nobody is there to accept the disclaimer.
    Settings({});
    for (const char* form : {"/sync", "--sync"}) {
        EXPECT_EQ(Run({form}), 2) << form;
        EXPECT_TRUE(m_strErr.contains("Start") && m_strErr.contains("interactively"))
            << qPrintable(m_strErr);
    }
    EXPECT_TRUE(QFile::exists(m_dir.Path("data/Sync.log")));
    Settings(W32ProductVersion());
    EXPECT_EQ(Run({"/SYNC"}), 0) << qPrintable(m_strErr);
    EXPECT_EQ(StoredResults(), 3);
    // No Unit at all: the run could not start, as pq47ctl sync says; the message goes to stderr
    // and the log.
    m_sim.Stop();
    QDir(m_strUsbDir).removeRecursively();
    EXPECT_EQ(Run({"/sync"}), 2);
    EXPECT_TRUE(m_strErr.contains("units connected")) << qPrintable(m_strErr);
    ASSERT_FALSE(LogLines().isEmpty());
    EXPECT_TRUE(LogLines().last().contains("units connected")) << qPrintable(LogLines().last());
}

// A successful run says what it did: each Unit's start and outcome and the final status, with
// the time in the log; standard error holds the program's own lines only (no platform notices).
TEST_F(AppProcessTest, SuccessfulSyncIsLogged) {
    const QJsonArray units{QJsonObject{{"serial", 123}, {"results", 12}},
                           QJsonObject{{"serial", 124}, {"results", 0}}};
    ASSERT_TRUE(m_sim.StartScenario({{"units", units}})) << qPrintable(m_sim.Error());
    m_strUsbDir = m_sim.UsbDir();
    Settings(W32ProductVersion());
    ASSERT_EQ(Run({"/sync"}), 0) << qPrintable(m_strErr);
    const QStringList log = LogLines();
    const QRegularExpression stamped("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d ");
    for (const QString& line : log)
        EXPECT_TRUE(stamped.match(line).hasMatch()) << qPrintable(line);
    QStringList texts;
    for (const QString& line : log)
        texts << line.section(' ', 1);
    // The Units run at once: each one's lines in order, the run's at the end.
    const QStringList expected[] = {
        {"Synchronising Unit 000123 USB", "Unit 000123: Added 12 new Test Results.",
         "Unit 000123 USB: Complete", "Synchronisation Complete", "Successfully completed."},
        {"Synchronising Unit 000124 USB", "Unit 000124 USB: Complete", "Synchronisation Complete"}};
    for (const QStringList& unit : expected) {
        qsizetype from = 0; // in this order, other lines between them
        for (const QString& text : unit) {
            from = texts.indexOf(text, from);
            EXPECT_GE(from, 0) << "missing in order: " << qPrintable(text) << "\n"
                               << qPrintable(texts.join('\n'));
            if (from < 0) break;
        }
    }
    EXPECT_EQ(texts.last(), "Successfully completed.");
    const QStringList err = m_strErr.split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(err.size(), log.size()) << qPrintable(m_strErr);
    for (const QString& line : err)
        EXPECT_TRUE(line.startsWith(StringOf("4098") + ": ")) << qPrintable(line);
    EXPECT_FALSE(m_strErr.contains("propagateSizeHints")) << qPrintable(m_strErr);
}

// A stop request during an unattended run: the Unit at hand is closed, the run says it was
// interrupted and fails; nothing taken off the Unit is lost.
TEST_F(AppProcessTest, SignalDuringSyncFails) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        CUnitSim sim;
        const QJsonObject slow{
            {"serial", 71}, {"results", 3}, {"faults", QJsonArray{"delay=1500@0x0401"}}};
        ASSERT_TRUE(sim.StartScenario({{"units", QJsonArray{slow}}})) << qPrintable(sim.Error());
        m_strUsbDir = sim.UsbDir();
        Settings(W32ProductVersion());
        const int before = StoredResults();
        QProcess p;
        Launch(p, {"/sync"});
        ASSERT_TRUE(WaitForErr(p, "Synchronising Unit 000071")) << qPrintable(m_strErr);
        ::kill(pid_t(p.processId()), signal);
        EXPECT_EQ(Finish(p), 1) << qPrintable(m_strErr);
        ASSERT_FALSE(LogLines().isEmpty());
        EXPECT_TRUE(LogLines().last().endsWith("FAILED: Synchronisation interrupted."))
            << qPrintable(LogLines().join('\n'));
        int left = 0;
        for (const QJsonValue& r : sim.UnitState()["results"].toArray())
            left += r.toObject().contains("continuation") ? 0 : 1;
        EXPECT_EQ(StoredResults() - before + left, 3);
    }
}

// Ctrl+C or SIGTERM to the window program is a quit request: the disclaimer waiting for a person
// is declined, the window closes as Close does; neither ends with exit 0.
TEST_F(AppProcessTest, SignalEndsTheWindowProgramUnsuccessfully) {
    m_strTraces = "pq47.app=true";
    const struct {
        const char* name;
        bool accepted; // the disclaimer of this version, before
        int signal;
        const char* waitFor; // the trace that says what waits for a person
        int exit;
    } cases[] = {
        {"disclaimer, SIGTERM", false, SIGTERM, "waiting for the disclaimer", 2},
        {"disclaimer, Ctrl+C", false, SIGINT, "waiting for the disclaimer", 2},
        {"window, SIGTERM", true, SIGTERM, "main window open", 1},
        {"window, Ctrl+C", true, SIGINT, "main window open", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(SettingsFile());
        Settings(c.accepted ? W32ProductVersion() : QString());
        QProcess p;
        Launch(p, {});
        ASSERT_TRUE(WaitForErr(p, c.waitFor)) << qPrintable(m_strErr);
        ::kill(pid_t(p.processId()), c.signal);
        EXPECT_EQ(Finish(p), c.exit) << qPrintable(m_strErr);
        // A declined disclaimer is not taken as accepted.
        EXPECT_EQ(QSettings(SettingsFile(), QSettings::IniFormat).value("Settings/Version") ==
                      W32ProductVersion(),
                  c.accepted);
    }
}

TEST_F(AppProcessTest, MergeExitStatusWithoutADisplay) {
    const QString tpl = m_dir.Copy(CTestDir::TemplatePath(), "Default.mdb");
    const QString source = m_dir.Copy(CTestDir::TemplatePath(), "Source.mdb");
    EXPECT_EQ(Run({"/dbmerge", m_dir.Path("Target.mdb"), tpl, source}, false), 0)
        << qPrintable(m_strErr);
    EXPECT_TRUE(QFile::exists(m_dir.Path("Target.mdb")));
    EXPECT_EQ(Run({"--DBMERGE", m_dir.Path("Other.mdb"), tpl, m_dir.Path("missing.mdb")}, false),
              1);
    EXPECT_TRUE(m_strErr.contains("DBMERGE failed.")) << qPrintable(m_strErr);
}
