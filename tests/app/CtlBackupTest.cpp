// pq47ctl backup and restore as a person or a script runs them: copies taken while another
// process synchronises a Unit, restores that check what they take and keep what they replace,
// and the same on a PostgreSQL server.
#include "app/CtlFixture.h"
#include "app/CtlServerFixture.h"
#include "db/DbFixture.h"

#include <QDate>
#include <QFileInfo>

namespace {
QString Today() {
    return QDate::currentDate().toString(Qt::ISODate);
}

// Every result of `unit` or none of them: a merge saves a Unit's batch in one transaction.
void ExpectConsistentResults(const QString& db, const QMap<QString, int>& units) {
    EXPECT_EQ(QueryColumn(db, "PRAGMA integrity_check"), QStringList{"ok"});
    EXPECT_EQ(QueryColumn(db, "SELECT count(*) - count(DISTINCT lower(ResultID)) FROM Results"),
              QStringList{"0"});
    EXPECT_EQ(QueryColumn(db, "SELECT count(*) FROM Results, Pages WHERE Pages.\"Table\" = "
                              "'Results' AND Results.UID >= CAST(Pages.NextUID AS INTEGER)"),
              QStringList{"0"});
    for (auto it = units.cbegin(); it != units.cend(); ++it) {
        const int stored =
            QueryColumn(
                db,
                QStringLiteral("SELECT count(*) FROM Results WHERE UnitID = '%1'").arg(it.key()))
                .value(0)
                .toInt();
        EXPECT_TRUE(stored == 0 || stored == it.value()) << qPrintable(it.key()) << " " << stored;
    }
}
} // namespace

TEST_F(CtlUnitsTest, BackupsTakenDuringASyncRestoreToConsistentDatabases) {
    QJsonObject usb{{"serial", kUsbSerial}, {"results", 400}};
    ASSERT_TRUE(StartSim({usb})) << qPrintable(m_sim.Error());
    QProcess sync;
    Launch(sync, {"sync"});
    ASSERT_TRUE(sync.waitForStarted());
    QStringList copies;
    int duringSync = 0;
    for (int i = 0; copies.size() < 4 || sync.state() != QProcess::NotRunning; ++i) {
        const bool running = sync.state() != QProcess::NotRunning;
        const QString copy = m_dir.Path(QStringLiteral("copy%1.mdb").arg(i));
        ASSERT_EQ(Run({"backup", copy}), 0) << qPrintable(m_strErr);
        copies << copy;
        if (running && sync.state() != QProcess::NotRunning) ++duringSync;
        if (i > 200) break;
    }
    QString out, err;
    EXPECT_EQ(FinishCtl(sync, &out, &err, 120000), 0) << qPrintable(out + err);
    EXPECT_GT(duringSync, 0);
    EXPECT_EQ(StoredResults(), 400);
    ExpectConsistentResults(m_dir.Path("data/Database.mdb"), {{"000011", 400}});
    // Each copy restored into a data folder of its own.
    for (const QString& copy : copies) {
        SCOPED_TRACE(qPrintable(copy));
        CTestDir other;
        QProcess p;
        // A run lock of its own: a sync of another test must not hold this restore back.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", other.Path());
        p.setProcessEnvironment(env);
        p.start(CtlProgram(), {"--data-dir", other.Path("data"), "restore", copy});
        ASSERT_EQ(FinishCtl(p, &out, &err), 0) << qPrintable(err);
        ExpectConsistentResults(other.Path("data/Database.mdb"), {{"000011", 400}});
    }
}

TEST_F(CtlUnitsTest, RestorePutsTheBackupInPlaceAndKeepsTheReplacedDatabase) {
    ASSERT_TRUE(Exec("INSERT INTO Sites (UID, Name) VALUES (50, 'Before')", {}));
    ASSERT_EQ(Run({"backup", m_dir.Path("saved.mdb")}), 0) << qPrintable(m_strErr);
    EXPECT_TRUE(m_strOut.contains("saved.mdb"));
    ASSERT_TRUE(Exec("UPDATE Sites SET Name = 'After' WHERE UID = 50", {}));
    const QString db = m_dir.Path("data/Database.mdb");
    ASSERT_EQ(Run({"restore", m_dir.Path("saved.mdb")}), 0) << qPrintable(m_strErr);
    EXPECT_EQ(QueryColumn(db, "SELECT Name FROM Sites WHERE UID = 50"), QStringList{"Before"});
    const QString kept = m_dir.Path("data/Database.before-restore-" + Today() + ".mdb");
    EXPECT_TRUE(m_strOut.contains(kept)) << qPrintable(m_strOut);
    EXPECT_EQ(QueryColumn(kept, "SELECT Name FROM Sites WHERE UID = 50"), QStringList{"After"});
    EXPECT_EQ(Run({"info"}), 0) << qPrintable(m_strErr);
}

TEST_F(CtlUnitsTest, RefusedBackupsAndRestoresSayWhyAndChangeNothing) {
    const QString db = m_dir.Path("data/Database.mdb");
    const QString other = m_dir.Copy(CTestDir::TemplatePath(), "other.mdb");
    ExecSql(other, {"UPDATE Settings SET AppCode = 'XX47'"});
    const QString newer = m_dir.Copy(CTestDir::TemplatePath(), "newer.mdb");
    ExecSql(newer, {"UPDATE Settings SET DBVersion = '999999'"});
    QFile::link(db, m_dir.Path("link.mdb"));
    struct Case {
        QStringList args;
        int exit;
        const char* says;
    } cases[] = {
        {{"backup", db}, 1, "the database"},
        {{"backup", m_dir.Path("link.mdb")}, 1, "the database"},
        {{"backup", m_dir.Path("data/Default.mdb")}, 1, "the template database"},
        {{"backup"}, 64, "usage"},
        {{"restore", other}, 1, "made for another program (code XX47"},
        {{"restore", newer}, 1, "newer version (999999)"},
        {{"restore", m_dir.Path("absent.mdb")}, 1, "there is no such file"},
        {{"restore", db}, 1, "is the database itself"},
        {{"restore", "a", "b"}, 64, "usage"},
    };
    const QStringList before = QueryColumn(db, "SELECT * FROM Settings");
    const qint64 size = QFileInfo(db).size();
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(' ')));
        EXPECT_EQ(Run(c.args), c.exit);
        EXPECT_TRUE(m_strErr.contains(c.says)) << qPrintable(m_strErr);
        EXPECT_EQ(QueryColumn(db, "SELECT * FROM Settings"), before);
        EXPECT_EQ(QFileInfo(db).size(), size);
    }
    EXPECT_TRUE(QDir(m_dir.Path("data")).entryList({"Database.before-restore*"}).isEmpty());
}

TEST_F(CtlUnitsTest, RestoreWaitsForARunningSync) {
    ASSERT_EQ(Run({"backup", m_dir.Path("saved.mdb")}), 0) << qPrintable(m_strErr);
    QJsonObject usb{{"serial", kUsbSerial}, {"results", 1000}};
    ASSERT_TRUE(StartSim({usb})) << qPrintable(m_sim.Error());
    QProcess sync;
    Launch(sync, {"sync"});
    ASSERT_TRUE(sync.waitForReadyRead(30000)); // the run has begun
    const int exit = Run({"restore", m_dir.Path("saved.mdb")});
    const bool stillRunning = sync.state() != QProcess::NotRunning;
    QString out, err;
    FinishCtl(sync, &out, &err, 120000);
    if (!stillRunning) GTEST_SKIP() << "the sync ended before the restore asked";
    EXPECT_EQ(exit, 1);
    EXPECT_TRUE(m_strErr.contains("in use by a synchronisation run")) << qPrintable(m_strErr);
    EXPECT_EQ(StoredResults(), 1000);
}

namespace {
class CtlServerBackupTest : public CtlServerFixture {};
} // namespace

TEST_F(CtlServerBackupTest, DumpRestoresTheServerTablesAndKeepsTheReplacedOnes) {
    ASSERT_EQ(Run({"db", "init"}), 0) << qPrintable(m_strErr);
    Sql("INSERT INTO \"Sites\" (\"UID\", \"Name\") VALUES (50, 'Before')");
    const QString dump = m_dir.Path("site.dump");
    ASSERT_EQ(Run({"backup", dump}), 0) << qPrintable(m_strErr);
    EXPECT_TRUE(QFileInfo(dump).size() > 0);
    Sql("UPDATE \"Sites\" SET \"Name\" = 'After' WHERE \"UID\" = 50");
    Sql("INSERT INTO \"Results\" (\"UID\", \"ResultID\") VALUES (70, 'after the backup')");
    ASSERT_EQ(Run({"restore", dump}), 0) << qPrintable(m_strErr);
    EXPECT_EQ(Sql("SELECT \"Name\" FROM \"Sites\" WHERE \"UID\" = 50"), "Before");
    EXPECT_EQ(Sql("SELECT count(*) FROM \"Results\" WHERE \"UID\" = 70"), "0");
    const QString kept = m_dir.Path("data/Database.before-restore-" + Today() + ".dump");
    EXPECT_TRUE(m_strOut.contains(kept)) << qPrintable(m_strOut);
    EXPECT_GT(QFileInfo(kept).size(), 0);
    // What was replaced comes back from the kept dump.
    ASSERT_EQ(Run({"restore", kept}), 0) << qPrintable(m_strErr);
    EXPECT_EQ(Sql("SELECT \"Name\" FROM \"Sites\" WHERE \"UID\" = 50"), "After");
    EXPECT_EQ(Run({"info"}), 0) << qPrintable(m_strErr);
}

TEST_F(CtlServerBackupTest, RestoreRefusesForeignDumpsAndForeignDatabases) {
    ASSERT_EQ(Run({"db", "init"}), 0) << qPrintable(m_strErr);
    const QString dump = m_dir.Path("site.dump");
    ASSERT_EQ(Run({"backup", dump}), 0) << qPrintable(m_strErr);
    // A database of some other application on the same server.
    const QString foreignName = m_strName + "x";
    const QString foreign = SharedPgServer().CreateDatabase(foreignName);
    SharedPgServer().Psql(foreignName, "CREATE TABLE invoices (id int)");
    EXPECT_EQ(Run({"restore", dump}, foreign), 1);
    EXPECT_TRUE(m_strErr.contains("does not hold this program's tables")) << qPrintable(m_strErr);
    EXPECT_EQ(SharedPgServer().Psql(foreignName, "SELECT to_regclass('\"Settings\"')").trimmed(),
              "");
    // A dump of that other database is no backup of ours.
    const QString other = m_dir.Path("other.dump");
    ASSERT_EQ(Run({"backup", other}, foreign), 0) << qPrintable(m_strErr);
    EXPECT_EQ(Run({"restore", other}), 1);
    EXPECT_TRUE(m_strErr.contains("holds no Settings row")) << qPrintable(m_strErr);
    EXPECT_EQ(Sql("SELECT to_regclass('invoices')"), "");
    // A password in the target never reaches a command line or the output.
    EXPECT_EQ(Run({"backup", m_dir.Path("p.dump")}, "postgresql://someone:s3cret@localhost/x"), 1);
    EXPECT_TRUE(m_strErr.contains(".pgpass")) << qPrintable(m_strErr);
    EXPECT_FALSE((m_strOut + m_strErr).contains("s3cret"));
}
