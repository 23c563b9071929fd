// pq47ctl on a PostgreSQL server: creating and filling it, what info shows, and two PCs (two
// processes) synchronising the same Units into it at once. The cluster is private to this test
// program.
#include "app/CtlServerFixture.h"
#include "common/UnitSim.h"
#include "db/DbFixture.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <csignal>

namespace {
class CtlServerTest : public CtlServerFixture {
protected:
    // A PC's database file: its own site (referred to by a location, a user, a Unit and a test
    // plan), a site and an assay every PC has, a protocol on its own assay with a work-list
    // sample for its user, and `results` results of its Unit. The UIDs are the same on every
    // PC, as they are in files that grew apart.
    QString PcFile(const QString& pc, int serial, int results = 20) {
        const QString file = m_dir.Copy(CTestDir::TemplatePath(), pc + ".mdb");
        const QString unit = QStringLiteral("%1").arg(serial, 6, 10, QChar('0'));
        ExecSql(file,
                {QStringLiteral("INSERT INTO Sites (UID, Name, Description, Locked) VALUES (5, "
                                "'Plant %1', 'own', '0'), (6, 'Shared', 'from %1', '0')")
                     .arg(pc),
                 QStringLiteral("INSERT INTO Locations (UID, Name, Site) VALUES (5, 'Dock %1', "
                                "'5')")
                     .arg(pc),
                 QStringLiteral("INSERT INTO Users (UID, ID, Name, Site) VALUES (5, 'U%1', "
                                "'User %1', '5')")
                     .arg(pc),
                 QStringLiteral("INSERT INTO TestPlans (UID, Name, Site) VALUES (5, 'Plan %1', "
                                "'6')")
                     .arg(pc),
                 QStringLiteral("INSERT INTO Assays (UID, Name) VALUES (5, 'Assay %1')").arg(pc),
                 QStringLiteral("INSERT INTO Protocols (UID, Name, Assay) VALUES (5, 'Prot %1', "
                                "'5')")
                     .arg(pc),
                 QStringLiteral("INSERT INTO WorkList (UID, SampleID, Protocol, \"User\") "
                                "VALUES (5, 'S-%1', '5', '5')")
                     .arg(pc),
                 QStringLiteral("INSERT INTO Units (UID, Name, SerialNumber, Site) VALUES (%1, "
                                "'Unit %2', '%3', '5')")
                     .arg(serial)
                     .arg(pc, unit),
                 QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                "WHERE i < %1) INSERT INTO Results (UID, ResultID, UnitID, Site, "
                                "Notes) SELECT 100 + i, printf('KA-ROVA/%2-%06d', i), '%2', "
                                "'Plant %3', 'note ' || i FROM n")
                     .arg(results)
                     .arg(unit, pc),
                 QStringLiteral("UPDATE Pages SET NextUID = '200' WHERE \"Table\" <> 'Units'")});
        return file;
    }
    // Each table's rows on the server (built-in rows included, the default rows not).
    QString Counts() {
        QStringList parts;
        for (const char* table : {"Results", "Users", "WorkList", "Locations", "TestPlans", "Sites",
                                  "Protocols", "Assays", "Units", "Filters"})
            parts << Sql(QStringLiteral("SELECT '%1 ' || count(*) FROM \"%1\" WHERE \"UID\" <> 0")
                             .arg(table));
        return parts.join(", ");
    }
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
    // The file's site took the server's next UID, and the counter moved past it.
    EXPECT_EQ(Sql("SELECT s.\"UID\" || ' ' || p.\"NextUID\" FROM \"Sites\" s, \"Pages\" p WHERE "
                  "s.\"Name\" = 'Line 2' AND p.\"Table\" = 'Sites'"),
              "2 3");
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

TEST_F(CtlServerTest, CopiesOfTwoPcsMergeAndACopyTwiceAddsNothing) {
    ASSERT_EQ(Run({"db", "init"}), 0) << qPrintable(m_strErr);
    const QString first = PcFile("A", 301), second = PcFile("B", 302);
    const QString whole = QString(40000, QChar(0x00e9)); // longer than any old read buffer
    ExecSql(second, {QStringLiteral("UPDATE Results SET Notes = '%1' WHERE UID = 101").arg(whole),
                     QStringLiteral("UPDATE Sites SET Notes = '%1' WHERE UID = 5").arg(whole)});
    ASSERT_EQ(Run({"db", "copy", first}), 0) << qPrintable(m_strErr);
    ASSERT_EQ(Run({"db", "copy", second}), 0) << qPrintable(m_strErr);
    EXPECT_TRUE(m_strOut.contains(QRegularExpression("Results +20 added, 0 already there")))
        << qPrintable(m_strOut);
    EXPECT_TRUE(m_strOut.contains(QRegularExpression("Sites +1 added, 2 already there")))
        << qPrintable(m_strOut); // its own site added; All Sites and Shared kept
    EXPECT_EQ(Sql("SELECT count(*), count(DISTINCT lower(\"ResultID\")) FROM \"Results\" WHERE "
                  "\"UID\" <> 0"),
              "40|40");
    EXPECT_EQ(Sql("SELECT count(*) FROM \"Results\" WHERE \"UnitID\" = '000301'"), "20");
    // A record the server held is kept as it was, not overwritten by the second PC's.
    EXPECT_EQ(Sql("SELECT string_agg(\"Description\", ',') FROM \"Sites\" WHERE \"Name\" = "
                  "'Shared'"),
              "from A");
    // Every reference follows its record to the UID it has on the server.
    const QString siteB = Sql("SELECT \"UID\" FROM \"Sites\" WHERE \"Name\" = 'Plant B'");
    const QString shared = Sql("SELECT \"UID\" FROM \"Sites\" WHERE \"Name\" = 'Shared'");
    ASSERT_NE(siteB, Sql("SELECT \"UID\" FROM \"Sites\" WHERE \"Name\" = 'Plant A'"));
    EXPECT_EQ(Sql("SELECT \"Site\" FROM \"Locations\" WHERE \"Name\" = 'Dock B'"), siteB);
    EXPECT_EQ(Sql("SELECT \"Site\" FROM \"Users\" WHERE \"ID\" = 'UB'"), siteB);
    EXPECT_EQ(Sql("SELECT \"Site\" FROM \"Units\" WHERE \"UID\" = 302"), siteB);
    EXPECT_EQ(Sql("SELECT \"Site\" FROM \"TestPlans\" WHERE \"Name\" = 'Plan B'"), shared);
    EXPECT_EQ(Sql("SELECT a.\"Name\" FROM \"Protocols\" p JOIN \"Assays\" a ON a.\"UID\" = "
                  "p.\"Assay\"::int WHERE p.\"Name\" = 'Prot B'"),
              "Assay B");
    EXPECT_EQ(Sql("SELECT p.\"Name\" || ' ' || u.\"ID\" FROM \"WorkList\" w JOIN \"Protocols\" p "
                  "ON p.\"UID\" = w.\"Protocol\"::int JOIN \"Users\" u ON u.\"UID\" = "
                  "w.\"User\"::int WHERE w.\"SampleID\" = 'S-B'"),
              "Prot B UB");
    // Values come over whole.
    EXPECT_EQ(Sql("SELECT length(\"Notes\") FROM \"Results\" WHERE \"Notes\" LIKE 'é%'"), "40000");
    EXPECT_EQ(Sql("SELECT length(\"Notes\") FROM \"Sites\" WHERE \"Name\" = 'Plant B'"), "40000");
    // New UIDs come from the counters, which stay ahead of them.
    EXPECT_EQ(Sql("SELECT bool_and(p.\"NextUID\"::int > (SELECT max(\"UID\") FROM \"Results\")) "
                  "FROM \"Pages\" p WHERE p.\"Table\" = 'Results'"),
              "t");
    const QString before = Counts();
    ASSERT_EQ(Run({"db", "copy", second}), 0) << qPrintable(m_strErr);
    EXPECT_EQ(Counts(), before);
    EXPECT_TRUE(m_strOut.contains(QRegularExpression("Results +0 added, 20 already there")))
        << qPrintable(m_strOut);
}

TEST_F(CtlServerTest, CopyRefusesFilesThatAreNotDatabasesOfThisProgram) {
    ASSERT_EQ(Run({"db", "init"}), 0) << qPrintable(m_strErr);
    ASSERT_EQ(Run({"db", "copy", PcFile("A", 301)}), 0) << qPrintable(m_strErr);
    const QString before = Counts();
    struct Case {
        const char* name;
        bool ours;       // made from a PC's file, else from nothing
        QStringList sql; // then changed so
        const char* why;
    };
    const Case cases[] = {
        {"empty", false, {}, "It is empty."},
        {"foreign",
         false,
         {"CREATE TABLE Results (UID INTEGER PRIMARY KEY, ResultID TEXT)"},
         "It has no table Settings."},
        {"newer",
         true,
         {"UPDATE Settings SET DBVersion = '107000' WHERE UID = 1"},
         "newer version (107000)"},
        {"other", true, {"UPDATE Settings SET AppCode = 'XY12' WHERE UID = 1"}, "'XY12'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = c.ours ? PcFile(c.name, 309) : m_dir.Path(c.name);
        if (!c.ours) QFile(file).open(QIODevice::WriteOnly);
        if (!c.sql.isEmpty()) ExecSql(file, c.sql);
        EXPECT_EQ(Run({"db", "copy", file}), 1);
        EXPECT_TRUE(m_strErr.contains(file + " is not a database of this program."))
            << qPrintable(m_strErr);
        EXPECT_TRUE(m_strErr.contains(c.why)) << qPrintable(m_strErr);
        EXPECT_EQ(Counts(), before);
    }
}

TEST_F(CtlServerTest, AStopRequestDuringACopyRollsItBack) {
    ASSERT_EQ(Run({"db", "init"}), 0) << qPrintable(m_strErr);
    const QString file = PcFile("A", 301, 30000);
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const QString before = Counts();
        // Another session holds the results table, so the copy is certainly under way (its
        // other tables written, its first results waiting) when the stop request comes.
        QProcess holder;
        holder.start(PgServer::BinDir() + "/psql", {"-X", "-q", "-d", m_strTarget});
        ASSERT_TRUE(holder.waitForStarted());
        holder.write("BEGIN; LOCK TABLE \"Results\" IN EXCLUSIVE MODE;\n");
        ASSERT_TRUE(holder.waitForBytesWritten());
        ASSERT_TRUE(Eventually(
            [&] {
                return Sql("SELECT count(*) FROM pg_locks WHERE mode = 'ExclusiveLock' AND "
                           "relation = '\"Results\"'::regclass") == "1";
            },
            30000));
        QProcess copy;
        Start({"db", "copy", file}, copy);
        EXPECT_TRUE(Eventually(
            [&] {
                return Sql("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = "
                           "'Lock' AND query LIKE 'COPY%'") == "1";
            },
            60000));
        ::kill(pid_t(copy.processId()), signal);
        holder.write("COMMIT;\n");
        holder.waitForBytesWritten();
        holder.closeWriteChannel();
        holder.waitForFinished();
        EXPECT_EQ(Finish(copy), 1);
        EXPECT_TRUE(m_strErr.contains("Interrupted.")) << qPrintable(m_strErr);
        EXPECT_EQ(Counts(), before); // the sites, users and units written first went back too
    }
    ASSERT_EQ(Run({"db", "copy", file}), 0) << qPrintable(m_strErr);
    EXPECT_EQ(Sql("SELECT count(*) FROM \"Results\" WHERE \"UID\" <> 0"), "30000");
}

TEST_F(CtlServerTest, InitPassesOnTheServersReasonForARoleWithoutRights) {
    Sql("CREATE ROLE visitor LOGIN");
    QString owner = m_strTarget;
    m_strTarget.replace(QRegularExpression("user=[^&]*"), "user=visitor");
    EXPECT_EQ(Run({"db", "init"}), 1); // an empty database the role may not create in
    EXPECT_TRUE(m_strErr.contains("permission denied for schema public")) << qPrintable(m_strErr);
    std::swap(owner, m_strTarget);
    ASSERT_EQ(Run({"db", "init"}), 0) << qPrintable(m_strErr);
    std::swap(owner, m_strTarget);
    EXPECT_EQ(Run({"db", "init"}), 1); // tables it may not read
    EXPECT_TRUE(m_strErr.contains("already holds the application's tables"))
        << qPrintable(m_strErr);
    EXPECT_TRUE(m_strErr.contains("permission denied for table Settings")) << qPrintable(m_strErr);
}
