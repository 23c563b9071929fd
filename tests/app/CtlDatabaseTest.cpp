// pq47ctl's database side run as a process: templates that come with the program, the answers
// to the database's questions, and the window program's switch spellings.
#include "app/CtlProcess.h"
#include "common/TempDir.h"
#include "db/DbFixture.h"

#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {
class CtlDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_strProgram = CtlProgram();
        QDir().mkpath(m_dir.Path("nousb"));
    }

    // pq47ctl installed in a folder of its own with `installed` as its template.
    void InstallWith(const QString& installed) {
        QDir().mkpath(m_dir.Path("bin"));
        ASSERT_TRUE(QFile::copy(m_strProgram, m_dir.Path("bin/pq47ctl")));
        m_dir.Copy(installed, "bin/Default.mdb");
        m_strProgram = m_dir.Path("bin/pq47ctl");
    }

    int Run(const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PQ47_VIRTUAL_USB_DIR", m_dir.Path("nousb"));
        env.insert("XDG_RUNTIME_DIR", m_dir.Path());
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_dir.Path());
        p.start(m_strProgram, args);
        return FinishCtl(p, &m_strOut, &m_strErr);
    }
    QString Data(const QString& name = {}) const {
        return m_dir.Path("data") + (name.isEmpty() ? QString() : '/' + name);
    }
    QString Version(const QString& file) const {
        return QueryColumn(Data(file), "SELECT DBVersion FROM Settings WHERE UID=1").value(0);
    }

    CTestDir m_dir;
    QString m_strProgram, m_strOut, m_strErr;
};
} // namespace

TEST_F(CtlDatabaseTest, NewerInstalledTemplateReachesTheDataFolderAndYesUpgrades) {
    QDir().mkpath(Data());
    for (const char* file : {"Default.mdb", "Database.mdb"}) {
        m_dir.Copy(CTestDir::TemplatePath(), QStringLiteral("data/") + file);
        ExecSql(Data(file), {"UPDATE Settings SET DBVersion='105002' WHERE UID=1"});
    }
    ExecSql(Data("Database.mdb"),
            {"INSERT INTO Results (UID, ResultID, Type) VALUES (5, 'KA-ROVA/000001-000005', '6')"});
    // Without --yes the question is answered Cancel and the way on is named.
    EXPECT_EQ(Run({"--data-dir", Data(), "info"}), 2);
    EXPECT_TRUE(m_strErr.contains("DATABASE UPDATE REQUIRED")) << qPrintable(m_strErr);
    EXPECT_TRUE(m_strErr.contains("--yes")) << qPrintable(m_strErr);
    EXPECT_EQ(Version("Default.mdb"), "106001"); // the newer template replaced the old copy
    EXPECT_EQ(Version("Database.mdb"), "105002");
    // With --yes the database is upgraded, its data carried over, and the command goes on.
    EXPECT_EQ(Run({"--data-dir", Data(), "--yes", "info"}), 0) << qPrintable(m_strErr);
    EXPECT_TRUE(m_strOut.contains("Version: 106001")) << qPrintable(m_strOut);
    EXPECT_EQ(Version("Database.mdb"), "106001");
    EXPECT_EQ(QueryColumn(Data("Database.mdb"), "SELECT Type FROM Results WHERE UID=5"),
              QStringList{"4"});
    const QStringList left = QDir(Data()).entryList({"Default.mdb.*"}, QDir::Files);
    EXPECT_TRUE(left.isEmpty()) << qPrintable(left.join(' '));
}

TEST_F(CtlDatabaseTest, DamagedTemplateEndsWithAClearErrorAndStatusTwo) {
    const QString broken = m_dir.Copy(CTestDir::TemplatePath(), "broken.mdb");
    ExecSql(broken, {"DELETE FROM Pages WHERE \"Table\"='Users'"});
    InstallWith(broken);
    EXPECT_EQ(Run({"--data-dir", Data(), "info"}), 2);
    EXPECT_TRUE(m_strErr.contains("the counter table Pages has no row for 'Users'"))
        << qPrintable(m_strErr);
    EXPECT_FALSE(QFileInfo::exists(Data("Database.mdb")));
    const QString source = m_dir.Copy(CTestDir::TemplatePath(), "source.mdb");
    EXPECT_EQ(Run({"dbmerge", m_dir.Path("out.mdb"), broken, source}), 2);
    EXPECT_TRUE(m_strErr.contains("the counter table Pages has no row for 'Users'"));
    EXPECT_FALSE(QFileInfo::exists(m_dir.Path("out.mdb")));
    // A sound installed template mends a damaged copy in the data folder.
    QDir().mkpath(Data());
    m_dir.Copy(broken, "data/Default.mdb");
    m_dir.Copy(CTestDir::TemplatePath(), "bin/Default.mdb");
    EXPECT_EQ(Run({"--data-dir", Data(), "info"}), 0) << qPrintable(m_strErr);
    EXPECT_EQ(Version("Default.mdb"), "106001");
}

TEST_F(CtlDatabaseTest, WindowProgramSwitchesInAnyCaseNameTheCommands) {
    const QString source = m_dir.Copy(CTestDir::TemplatePath(), "source.mdb");
    for (const char* merge : {"/dbmerge", "/DBMERGE", "/DbMerge"}) {
        SCOPED_TRACE(merge);
        EXPECT_EQ(Run({merge, m_dir.Path("out.mdb"), CTestDir::TemplatePath(), source}), 0)
            << qPrintable(m_strErr);
    }
    EXPECT_TRUE(QFileInfo::exists(m_dir.Path("OEM0.mdb")));
    for (const char* sync : {"/sync", "/SYNC", "/Sync"}) {
        SCOPED_TRACE(sync);
        EXPECT_EQ(Run({"--data-dir", Data(), sync}), 2); // the sync command, with no Units
        EXPECT_FALSE(m_strErr.contains("unknown command")) << qPrintable(m_strErr);
    }
    EXPECT_EQ(Run({"/frobnicate"}), 64);
}

TEST_F(CtlDatabaseTest, DbMergeRefusesASourceThatIsNotADatabaseOfThisProgram) {
    struct Case {
        const char* name;
        bool ours;       // a copy of the template, else made from nothing
        QStringList sql; // then changed so
        const char* why;
    };
    const Case cases[] = {
        {"empty.mdb", false, {}, "It is empty."},
        {"foreign.mdb",
         false,
         {"CREATE TABLE Sites (UID INTEGER PRIMARY KEY, Name TEXT)"},
         "It has no table Settings."},
        {"newer.mdb",
         true,
         {"UPDATE Settings SET DBVersion = '107000' WHERE UID = 1"},
         "newer version (107000)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source =
            c.ours ? m_dir.Copy(CTestDir::TemplatePath(), c.name) : m_dir.Path(c.name);
        if (!c.ours) QFile(source).open(QIODevice::WriteOnly);
        if (!c.sql.isEmpty()) ExecSql(source, c.sql);
        EXPECT_EQ(Run({"dbmerge", m_dir.Path("out.mdb"), CTestDir::TemplatePath(), source}), 1);
        EXPECT_TRUE(m_strErr.startsWith("pq47ctl: DBMERGE failed. " + source +
                                        " is not a database of this program. "))
            << qPrintable(m_strErr);
        EXPECT_TRUE(m_strErr.contains(c.why)) << qPrintable(m_strErr);
        EXPECT_FALSE(QFileInfo::exists(m_dir.Path("out.mdb")));
        EXPECT_FALSE(QFileInfo::exists(m_dir.Path("OEM0.mdb")));
    }
    // The template is named when it is the file at fault.
    const QString source = m_dir.Copy(CTestDir::TemplatePath(), "source.mdb");
    EXPECT_EQ(Run({"dbmerge", m_dir.Path("out.mdb"), m_dir.Path("none.mdb"), source}), 1);
    EXPECT_TRUE(m_strErr.contains("The template database " + m_dir.Path("none.mdb") +
                                  " is missing or not a database."))
        << qPrintable(m_strErr);
}

TEST_F(CtlDatabaseTest, DbMergeKeepsLongTextsWhole) {
    const QString source = m_dir.Copy(CTestDir::TemplatePath(), "source.mdb");
    const QString notes = QString(40000, QChar(0x00e9)) + "end";
    ExecSql(source, {QStringLiteral("INSERT INTO Results (UID, ResultID, Notes) VALUES (5, "
                                    "'KA-ROVA/000001-000005', '%1')")
                         .arg(notes),
                     QStringLiteral("INSERT INTO Sites (UID, Name, Notes) VALUES (5, 'Long', '%1')")
                         .arg(notes)});
    ASSERT_EQ(Run({"dbmerge", m_dir.Path("out.mdb"), CTestDir::TemplatePath(), source}), 0)
        << qPrintable(m_strErr);
    for (const char* file : {"out.mdb", "OEM0.mdb"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(QueryColumn(m_dir.Path(file), "SELECT Notes FROM Results WHERE UID = 5"),
                  QStringList{notes});
        EXPECT_EQ(QueryColumn(m_dir.Path(file), "SELECT Notes FROM Sites WHERE UID = 5"),
                  QStringList{notes});
    }
}
