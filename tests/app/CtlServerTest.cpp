// pq47ctl on a PostgreSQL server: creating and filling it, what info shows, and two PCs (two
// processes) synchronising the same Units into it at once. The cluster is private to this test
// program.
#include "app/CtlProcess.h"
#include "common/SharedPgServer.h"
#include "common/TempDir.h"
#include "common/UnitSim.h"
#include "db/DbFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
class CtlServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int next = 0;
        m_strName = QStringLiteral("ctl%1").arg(++next);
        m_strTarget = SharedPgServer().CreateDatabase(m_strName);
        ASSERT_FALSE(m_strTarget.isEmpty());
        QDir().mkpath(m_dir.Path("nousb"));
        m_strUsbDir = m_dir.Path("nousb");
    }

    QProcess* Start(const QStringList& args, QProcess& p) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PQ47_VIRTUAL_USB_DIR", m_strUsbDir);
        env.insert("XDG_RUNTIME_DIR", m_dir.Path());
        env.insert("XDG_CONFIG_HOME", m_dir.Path());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_dir.Path());
        p.start(CtlProgram(),
                QStringList{"--data-dir", m_dir.Path("data"), "--database", m_strTarget} + args);
        return &p;
    }
    int Finish(QProcess& p) { return FinishCtl(p, &m_strOut, &m_strErr, 120000); }
    int Run(const QStringList& args) {
        QProcess p;
        Start(args, p);
        return Finish(p);
    }
    QString Sql(const QString& sql) { return SharedPgServer().Psql(m_strName, sql); }

    CTestDir m_dir;
    QString m_strName, m_strTarget, m_strUsbDir, m_strOut, m_strErr;
};
} // namespace

TEST_F(CtlServerTest, InitCopyAndInfoOnTheServer) {
    EXPECT_EQ(Run({"info"}), 2); // no tables yet: says how to make them
    EXPECT_TRUE(m_strErr.contains("pq47ctl db init")) << qPrintable(m_strErr);
    EXPECT_EQ(Run({"db", "init"}), 0) << qPrintable(m_strErr);
    EXPECT_EQ(Run({"db", "init"}), 1); // never over existing tables
    const QString file = m_dir.Copy(CTestDir::TemplatePath(), "site.mdb");
    ExecSql(file, {"INSERT INTO Sites (UID, Name, Locked) VALUES (7, 'Line 2', '0')",
                   "UPDATE Pages SET NextUID='8' WHERE \"Table\"='Sites'"});
    EXPECT_EQ(Run({"db", "copy", file}), 0) << qPrintable(m_strErr);
    EXPECT_EQ(Run({"db", "copy", m_dir.Path("missing.mdb")}), 1);
    EXPECT_EQ(Run({"info"}), 0) << qPrintable(m_strErr);
    EXPECT_TRUE(m_strOut.contains("Database: server " + m_strTarget)) << qPrintable(m_strOut);
    EXPECT_TRUE(m_strOut.contains("Version: 106001"));
    EXPECT_TRUE(m_strOut.contains(QRegularExpression("Sites +2\n"))) << qPrintable(m_strOut);
    EXPECT_EQ(Sql("SELECT \"NextUID\" FROM \"Pages\" WHERE \"Table\"='Sites'"), "8");
    EXPECT_FALSE(QFileInfo::exists(m_dir.Path("data/Database.mdb"))); // the server is in use
}

TEST_F(CtlServerTest, APasswordInTheTargetIsRefusedAndNeverShown) {
    m_strTarget = QStringLiteral("postgresql://someone:s3cret@localhost/x");
    EXPECT_EQ(Run({"info"}), 2);
    EXPECT_TRUE(m_strErr.contains(".pgpass")) << qPrintable(m_strErr);
    EXPECT_FALSE((m_strOut + m_strErr).contains("s3cret"));
}

TEST_F(CtlServerTest, TwoPcsSynchronisingTheSameUnitsStoreEachResultOnce) {
    ASSERT_EQ(Run({"db", "init"}), 0) << qPrintable(m_strErr);
    CUnitSim sim;
    const QString address = QStringLiteral("127.0.0.1:%1").arg(PickFreeTcpPort());
    const QJsonArray units{
        QJsonObject{{"serial", 21}, {"results", 30}},
        QJsonObject{{"serial", 22}, {"results", 30}, {"usb", false}, {"http", address}}};
    ASSERT_TRUE(sim.StartScenario({{"units", units}})) << qPrintable(sim.Error());
    m_strUsbDir = sim.UsbDir();
    Sql(QStringLiteral("INSERT INTO \"Units\" (\"UID\", \"Name\", \"SerialNumber\", \"Site\", "
                       "\"Connectivity\", \"Address\") VALUES (22, 'Wi-Fi', '000022', '1', '1', "
                       "'%1')")
            .arg(address));
    QProcess a, b;
    Start({"sync"}, a);
    Start({"sync"}, b);
    const int exitA = Finish(a);
    const QString outA = m_strOut + m_strErr;
    const int exitB = Finish(b);
    EXPECT_EQ(exitA, 0) << qPrintable(outA);
    EXPECT_EQ(exitB, 0) << qPrintable(m_strOut + m_strErr);
    EXPECT_EQ(Sql("SELECT count(*), count(DISTINCT lower(\"ResultID\")) FROM \"Results\" WHERE "
                  "\"UID\" <> 0"),
              "60|60");
    EXPECT_EQ(Sql("SELECT count(*) FROM \"Units\" WHERE \"UID\" IN (21, 22)"), "2");
    for (const QJsonValue& unit : sim.State()["units"].toArray())
        EXPECT_TRUE(unit.toObject()["results"].toArray().isEmpty());
}
