/*
 * Checks how startup reads the command line and how it picks the install and data folders, then
 * runs pq47ctl's info and dbmerge commands as a process. Each EstablishApp call rewrites the
 * shared CAppValues instance returned by Get, so later checks read the values of the latest call.
 * QSettings is pointed at a temporary folder, so the AppData setting written here stays inside the
 * test.
 */
#include "app/Startup.h"

#include "app/CtlProcess.h"
#include "common/TempDir.h"
#include "platform/AppValues.h"
#include "platform/W32Prompt.h"

#include <QProcess>
#include <QSettings>
#include <gtest/gtest.h>

TEST(Startup, CommandLineSwitchesInAnyCase) {
    struct Case {
        QStringList args;
        CStartupArgs::Mode mode;
    };
    // Switches match in any case; a switch with extra or missing arguments falls back to
    // Interactive.
    const Case cases[] = {
        {{"app", "/sync"}, CStartupArgs::Sync},
        {{"app", "/SYNC"}, CStartupArgs::Sync},
        {{"app", "/Sync", "extra"}, CStartupArgs::Interactive},
        {{"app", "/DbMerge", "t", "tpl", "src"}, CStartupArgs::DbMerge},
        {{"app", "/dbmerge", "t", "tpl"}, CStartupArgs::Interactive},
        {{"app"}, CStartupArgs::Interactive},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseCommandLine(c.args).m_mode, c.mode) << qPrintable(c.args.join(' '));
    // The three arguments after the switch become target, template and source, in that order.
    const CStartupArgs merge = ParseCommandLine({"app", "/dbmerge", "t", "tpl", "src"});
    EXPECT_EQ(merge.m_strTarget, "t");
    EXPECT_EQ(merge.m_strTemplate, "tpl");
    EXPECT_EQ(merge.m_strSource, "src");
}

TEST(Startup, FoldersFromDevelopmentLayoutOrAppDataSetting) {
    CTestDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.Path());
    CW32ScriptedPrompt prompt;
    EstablishApp("/home/me/Projects/WorkInProgress/Build", false);
    CAppValues& app = CAppValues::Get();
    EXPECT_EQ(app.m_strInstallDir, "Install/");
    EXPECT_EQ(app.m_strDataDir, "Database/");
    EXPECT_EQ(app.m_strAppName, "Halvex Data App");

    // The AppData setting is read by the next call; the stored "/srv/pq47" comes back with a
    // trailing slash.
    QSettings(app.m_strCompanyName, app.m_strAppName).setValue("Settings/AppData", "/srv/pq47");
    EstablishApp("/opt/pq47/bin", true);
    EXPECT_EQ(app.m_strInstallDir, "/opt/pq47/bin/");
    EXPECT_EQ(app.m_strDataDir, "/srv/pq47/");
    EXPECT_TRUE(app.m_bUnattended);
    // An explicit data folder takes precedence over the AppData setting.
    EstablishApp("/opt/pq47/bin", false, "/tmp/x");
    EXPECT_EQ(app.m_strDataDir, "/tmp/x/");
    EXPECT_TRUE(prompt.m_asked.isEmpty()); // the shipped string table is complete
}

// The install folder stays usr/bin until a usr/share/pq47app folder exists beside it.
TEST(Startup, InstalledProgramFindsItsDataInSharePq47app) {
    CTestDir root;
    CW32ScriptedPrompt prompt;
    ASSERT_TRUE(QDir().mkpath(root.Path("usr/bin")));
    CAppValues& app = CAppValues::Get();
    EstablishApp(root.Path("usr/bin"), false);
    EXPECT_EQ(app.m_strInstallDir, root.Path("usr/bin") + "/"); // no data folder installed yet

    ASSERT_TRUE(QDir().mkpath(root.Path("usr/share/pq47app")));
    EstablishApp(root.Path("usr/bin"), false);
    // The canonical path is compared because the temporary root may be reached through a symbolic
    // link.
    EXPECT_EQ(app.m_strInstallDir, QDir(root.Path("usr/share/pq47app")).canonicalPath() + "/");
}

TEST(Pq47ctl, InfoCreatesTheDatabaseAndMergeReportsItsOutcome) {
    CTestDir dir;
    const QString ctl = CtlProgram();
    // Returns the exit code and, when asked, standard output followed by standard error.
    auto run = [&](const QStringList& args, QByteArray* out = nullptr) {
        QProcess p;
        p.setWorkingDirectory(dir.Path());
        p.start(ctl, args);
        p.waitForFinished(60000);
        if (out) *out = p.readAllStandardOutput() + p.readAllStandardError();
        return p.exitCode();
    };
    QByteArray out;
    EXPECT_EQ(run({"--data-dir", dir.Path("data"), "info"}, &out), 0) << out.constData();
    EXPECT_TRUE(out.contains("Version: 106001"));
    EXPECT_TRUE(QFile::exists(dir.Path("data/Database.mdb")));
    // 64 is the status for an unknown command or a wrong argument count.
    EXPECT_EQ(run({"frobnicate"}), 64);
    EXPECT_EQ(run({"dbmerge", "only-one"}), 64);
    const QString db = dir.Path("data/Database.mdb");
    // The merge runs in dir, the working folder, where the test expects OEM0.mdb to be written.
    EXPECT_EQ(run({"dbmerge", dir.Path("out.mdb"), CTestDir::TemplatePath(), db}), 0);
    EXPECT_TRUE(QFile::exists(dir.Path("OEM0.mdb")));
    // A missing template makes the merge exit 1.
    EXPECT_EQ(run({"dbmerge", dir.Path("out.mdb"), dir.Path("none.mdb"), db}, &out), 1);
    // The failure says which file and what is wrong, under the command's name.
    EXPECT_TRUE(out.contains("pq47ctl: DBMERGE failed. The template database " +
                             QFile::encodeName(dir.Path("none.mdb")) +
                             " is missing or not a database."))
        << out.constData();
}
