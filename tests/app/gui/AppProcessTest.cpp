// pq47app as a process: the unattended /sync against the simulator, the disclaimer rule of an
// unattended run, the merge, --version and the exit statuses. Offscreen, nobody at the screen.
#include "common/TempDir.h"
#include "common/UnitSim.h"
#include "platform/W32Version.h"

#include <QDir>
#include <QJsonArray>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {
class AppProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(m_dir.Path("data"));
        QDir().mkpath(m_dir.Path("usb"));
        m_strUsbDir = m_dir.Path("usb");
    }
    // The per-user settings the program reads: its data folder and, when given, the version
    // whose disclaimer was accepted.
    void Settings(const QString& version) {
        QFile strings(CTestDir::SourcePath("resources/strings/strings.txt"));
        ASSERT_TRUE(strings.open(QIODevice::ReadOnly | QIODevice::Text));
        QString company, app;
        for (const QString& line : QString::fromUtf8(strings.readAll()).split('\n')) {
            if (line.startsWith("4096=")) company = line.mid(5).trimmed();
            if (line.startsWith("4098=")) app = line.mid(5).trimmed();
        }
        QSettings settings(m_dir.Path("config/" + company + "/" + app + ".conf"),
                           QSettings::IniFormat);
        settings.setValue("Settings/AppData", m_dir.Path("data") + "/");
        if (!version.isEmpty()) settings.setValue("Settings/Version", version);
    }
    int Run(const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("PQ47_VIRTUAL_USB_DIR", m_strUsbDir);
        env.insert("XDG_RUNTIME_DIR", m_dir.Path());
        env.insert("XDG_CONFIG_HOME", m_dir.Path("config"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_dir.Path());
        p.start(qEnvironmentVariable("PQ47_TEST_BIN") + "/src/app/pq47app", args);
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "pq47app did not finish: " << qPrintable(args.join(' '));
        }
        m_strOut = QString::fromUtf8(p.readAllStandardOutput());
        m_strErr = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    int StoredResults() {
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
};
} // namespace

TEST_F(AppProcessTest, VersionHelpAndUsage) {
    EXPECT_EQ(Run({"--version"}), 0);
    EXPECT_EQ(m_strOut.section('\n', 0, 0), W32ProductVersion());
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_TRUE(m_strOut.startsWith("usage: pq47app")) << qPrintable(m_strOut);
    EXPECT_EQ(Run({"--dbmerge", "a"}), 2);
    EXPECT_TRUE(m_strErr.contains("usage: pq47app")) << qPrintable(m_strErr);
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
    // No Unit at all: the message goes to stderr and the log, the run fails.
    m_sim.Stop();
    QDir(m_strUsbDir).removeRecursively();
    EXPECT_EQ(Run({"/sync"}), 1);
    EXPECT_TRUE(m_strErr.contains("units connected")) << qPrintable(m_strErr);
    QFile log(m_dir.Path("data/Sync.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("units connected"));
}

TEST_F(AppProcessTest, MergeExitStatus) {
    const QString tpl = m_dir.Copy(CTestDir::TemplatePath(), "Default.mdb");
    const QString source = m_dir.Copy(CTestDir::TemplatePath(), "Source.mdb");
    EXPECT_EQ(Run({"/dbmerge", m_dir.Path("Target.mdb"), tpl, source}), 0) << qPrintable(m_strErr);
    EXPECT_TRUE(QFile::exists(m_dir.Path("Target.mdb")));
    EXPECT_EQ(Run({"--DBMERGE", m_dir.Path("Other.mdb"), tpl, m_dir.Path("missing.mdb")}), 1);
    EXPECT_TRUE(m_strErr.contains("DBMERGE failed.")) << qPrintable(m_strErr);
}
