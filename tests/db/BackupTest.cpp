// Backups of the database file: one snapshot while another writer keeps going, never over a
// file of the program's own, nothing left when it fails; a restore that checks what it takes,
// keeps what it replaces and waits for nobody; the automatic copies and their rotation.
#include "db/AuditTrail.h"
#include "db/AutoBackup.h"
#include "db/DatabaseRestore.h"
#include "db/DbFixture.h"
#include "db/OutputFile.h"
#include "db/Q47Database.h"
#include "db/W32Database.h"
#include "platform/AppValues.h"
#include "platform/W32Prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
class BackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        CAppValues::Get().m_strAppName = "Test App";
        // The template copy sits beside the database so that it can be offered as a backup target,
        // which must be refused, and so that CheckDatabaseFile has a file to compare against.
        m_dir.Copy(CTestDir::TemplatePath(), "Default.mdb");
        MakeDatabase("106001");
    }
    // The folder with a trailing '/', in the form CQ47Restore, CQ47Database and ListAutoBackups
    // are given.
    QString Folder() const { return m_dir.Path() + '/'; }
    QString Db() const { return m_dir.Path("Database.mdb"); }
    // A database of this program with this version and code, holding two results.
    QString MakeDatabase(const QString& version, const QString& code = "PQ47",
                         const QString& name = "Database.mdb") {
        // Every call starts again from the template, so each named file has the template's tables
        // before the version, the code and the two results go in.
        const QString path = m_dir.Copy(CTestDir::TemplatePath(), name);
        // The version and code go into the Settings row with UID 1, so the restore checks read
        // back what is written here.
        ExecSql(path, {QStringLiteral("UPDATE Settings SET DBVersion='%1', AppCode='%2' WHERE "
                                      "UID=1")
                           .arg(version, code),
                       "INSERT INTO Results (UID, ResultID) VALUES (5, 'KA-ROVA/000001-000005')",
                       "INSERT INTO Results (UID, ResultID) VALUES (6, 'KA-ROVA/000001-000006')"});
        return path;
    }
    static QStringList ResultIds(const QString& path) {
        // UID > 0 leaves out any row at UID 0 or below, and ordering by UID makes the lists of two
        // files comparable with ==.
        return QueryColumn(path, "SELECT ResultID FROM Results WHERE UID > 0 ORDER BY UID");
    }
    static QByteArray Bytes(const QString& path) {
        QFile file(path);
        // A file that cannot be opened gives an empty array, so the byte comparisons treat it like
        // an empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static int Mode(const QString& path) {
        struct stat status {};
        // The mask 07777 keeps the permission bits and the setuid, setgid and sticky bits. A
        // failed stat gives -1, which never equals an expected mode.
        return ::stat(QFile::encodeName(path).constData(), &status) == 0
                   ? int(status.st_mode & 07777)
                   : -1;
    }
    static QString IntegrityOf(const QString& path) {
        // The integrity check returns one row per finding. Joining them with spaces means only a
        // sound file compares equal to exactly "ok".
        return QueryColumn(path, "PRAGMA integrity_check").join(' ');
    }

    CTestDir m_dir;
};
} // namespace

// The first copy gets mode 0600. A later copy over an existing file keeps the mode that file
// already had, and no staged file named copy.mdb.* is left beside the target.
TEST_F(BackupTest, CopyHoldsTheDataAndIsPrivateToItsOwner) {
    QString error;
    ASSERT_TRUE(BackupDatabaseFile(Db(), m_dir.Path("copy.mdb"), error)) << qPrintable(error);
    EXPECT_EQ(ResultIds(m_dir.Path("copy.mdb")), ResultIds(Db()));
    EXPECT_EQ(IntegrityOf(m_dir.Path("copy.mdb")), "ok");
    EXPECT_EQ(Mode(m_dir.Path("copy.mdb")), 0600);
    // Another copy over it keeps the mode the person gave it.
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.Path("copy.mdb")).constData(), 0640), 0);
    ASSERT_TRUE(BackupDatabaseFile(Db(), m_dir.Path("copy.mdb"), error)) << qPrintable(error);
    EXPECT_EQ(Mode(m_dir.Path("copy.mdb")), 0640);
    EXPECT_EQ(QDir(m_dir.Path()).entryList({"copy.mdb.*"}, QDir::Files), QStringList());
}

TEST_F(BackupTest, RefusedTargetsAreLeftAsTheyWere) {
    // The description given to GuardFile is the one the refusal reports, here "it is the template
    // database".
    GuardFile(m_dir.Path("Default.mdb"), "the template database");
    QFile::link(Db(), m_dir.Path("link.mdb"));
    ::link(QFile::encodeName(Db()).constData(), QFile::encodeName(m_dir.Path("hard.mdb")));
    QDir().mkpath(m_dir.Path("folder.mdb"));
    struct Case {
        const char* target;
        const char* reason;
    } cases[] = {
        {"Database.mdb", "it is the database itself"},
        {"link.mdb", "it is the database itself"},
        {"hard.mdb", "it is the database itself"},
        {"Default.mdb", "it is the template database"},
        {"folder.mdb", "Is a directory"},
        {"missing/copy.mdb", "No such file or directory"},
    };
    // The bytes are taken before the attempts, so the checks after the loop show that no refused
    // copy touched either file.
    const QByteArray database = Bytes(Db()), pattern = Bytes(m_dir.Path("Default.mdb"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        QString error;
        EXPECT_FALSE(BackupDatabaseFile(Db(), m_dir.Path(c.target), error));
        EXPECT_TRUE(error.contains(c.reason)) << qPrintable(error);
    }
    EXPECT_EQ(Bytes(Db()), database);
    EXPECT_EQ(Bytes(m_dir.Path("Default.mdb")), pattern);
    // The pattern *.mdb.* catches any staged file left next to any of the targets.
    EXPECT_EQ(QDir(m_dir.Path()).entryList({"*.mdb.*"}, QDir::Files), QStringList());
}

// The 3000 rows with 2000-character notes make the copy run in more than one step. The callback
// returns true at step 1 and false at step 2, so the copy stops with "Stopped." and the earlier
// content of the target stays whole.
TEST_F(BackupTest, StoppedCopyLeavesThePreviousBackup) {
    // Several steps' worth of pages.
    ExecSql(Db(), {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                   "3000) INSERT INTO Results (UID, ResultID, Notes) SELECT 100 + i, 'R' || i, "
                   "printf('%.2000c', 'x') FROM n"});
    const QString target = m_dir.Path("old.mdb");
    {
        QFile previous(target);
        ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
        previous.write("the previous backup");
    }
    QString error;
    int steps = 0;
    // The callback gets the work done so far and the total, and its return value says whether to
    // go on.
    EXPECT_FALSE(BackupDatabaseFile(Db(), target, error, [&](qint64 done, qint64 total) {
        EXPECT_LE(done, total);
        return ++steps < 2;
    }));
    EXPECT_EQ(error, "Stopped.");
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(Bytes(target), "the previous backup");
    EXPECT_EQ(QDir(m_dir.Path()).entryList({"old.mdb.*"}, QDir::Files), QStringList());
}

// A writer on its own connection adds results in pairs, each pair one transaction, as a merge
// does; every copy taken meanwhile holds whole pairs only, and is sound.
TEST_F(BackupTest, CopiesTakenWhileAnotherWriterWorksHoldWholeTransactions) {
    // stop ends the writer once the ten copies are taken; pairs counts the transactions that
    // committed.
    std::atomic<bool> stop{false};
    std::atomic<int> pairs{0};
    std::thread writer([&] {
        sqlite3* db = nullptr;
        // The writer opens its own connection to the file. Its 10000 ms busy timeout lets it wait
        // while a copy holds a lock, instead of failing at once.
        sqlite3_open(QFile::encodeName(Db()).constData(), &db);
        sqlite3_busy_timeout(db, 10000);
        for (int i = 0; !stop && i < 5000; ++i) {
            // Pair i uses UIDs 1000+2i and 1001+2i with ResultIDs Ai and Bi; for i = 0 that is
            // 1000/A0 and 1001/B0, each with 500 characters of notes.
            const QByteArray sql = QStringLiteral("BEGIN IMMEDIATE; INSERT INTO Results (UID, "
                                                  "ResultID, Notes) VALUES (%1, 'A%1', '%3'); "
                                                  "INSERT INTO Results (UID, ResultID, Notes) "
                                                  "VALUES (%2, 'B%1', '%3'); COMMIT;")
                                       .arg(1000 + 2 * i)
                                       .arg(1001 + 2 * i)
                                       .arg(QString(500, 'r'))
                                       .toUtf8();
            if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
                ++pairs;
            else
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // as between two batches
        }
        sqlite3_close(db);
    });
    QStringList counts;
    for (int i = 0; i < 10; ++i) {
        const QString copy = m_dir.Path(QStringLiteral("copy%1.mdb").arg(i));
        QString error;
        if (!BackupDatabaseFile(Db(), copy, error)) {
            ADD_FAILURE() << qPrintable(error);
            break;
        }
        EXPECT_EQ(IntegrityOf(copy), "ok");
        const int a = QueryColumn(copy, "SELECT count(*) FROM Results WHERE ResultID LIKE 'A%'")
                          .value(0)
                          .toInt();
        const int b = QueryColumn(copy, "SELECT count(*) FROM Results WHERE ResultID LIKE 'B%'")
                          .value(0)
                          .toInt();
        // Equal counts of A and B rows mean the copy never caught a pair half written.
        EXPECT_EQ(a, b) << "copy " << i;
        counts << QString::number(a);
    }
    // The flag is set before join; without it the writer would go on to all 5000 pairs.
    stop = true;
    writer.join();
    EXPECT_GT(pairs.load(), 0);
    SCOPED_TRACE(qPrintable(counts.join(' ')));
}

TEST_F(BackupTest, FilesOfferedForARestoreAreChecked) {
    // 4096 bytes of text stand for a file of the right name that is not SQLite at all.
    QFile text(m_dir.Path("notes.mdb"));
    text.open(QIODevice::WriteOnly);
    text.write(QByteArray(4096, 'n'));
    text.close();
    const QString truncated = MakeDatabase("106001", "PQ47", "truncated.mdb");
    QFile cut(truncated);
    // Halving the file may make it look unlike a database or like a damaged one, so that case only
    // expects some refusal.
    cut.resize(cut.size() / 2);
    const QString noUsers = MakeDatabase("106001", "PQ47", "nousers.mdb");
    ExecSql(noUsers, {"DROP TABLE Users"});
    struct Case {
        QString file;
        const char* problem; // empty: it may be restored
        int version;
    } cases[] = {
        {MakeDatabase("106001", "PQ47", "same.mdb"), "", 106001},
        {MakeDatabase("105002", "PQ47", "older.mdb"), "", 105002},
        {MakeDatabase("106002", "PQ47", "newer.mdb"), "made by a newer version (106002)", 106002},
        {MakeDatabase("106001", "OTHER", "other.mdb"), "made for another program (code OTHER",
         106001},
        {MakeDatabase("50", "PQ47", "ancient.mdb"), "too old", 50},
        {noUsers, "not a database of this program: table 'Users' is missing", 0},
        {m_dir.Path("notes.mdb"), "it is not a database", 0},
        {truncated, "", -1}, // either not a database or damaged: refused all the same
        {m_dir.Path("absent.mdb"), "there is no such file", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.file));
        int version = 0;
        // CheckDatabaseFile returns an empty text when the file may be restored, and otherwise the
        // reason; the version it found comes back through the pointer.
        const QString why = CheckDatabaseFile(c.file, m_dir.Path("Default.mdb"), &version);
        if (c.version < 0) {
            EXPECT_FALSE(why.isEmpty());
            continue;
        }
        // When a problem text has no characters the file must be accepted; otherwise the reason
        // must contain that text. A version of 0 leaves the version unchecked.
        EXPECT_TRUE(c.problem[0] ? why.contains(c.problem) : why.isEmpty()) << qPrintable(why);
        if (c.version > 0) {
            EXPECT_EQ(version, c.version);
        }
    }
}

// The backup holds result 7 and the live database has lost result 6, so which file ended up in
// place can be told from the results. Mode 0640 is set first to show that the restore keeps it.
TEST_F(BackupTest, RestoreKeepsTheReplacedDatabaseAndItsMode) {
    const QString backup = MakeDatabase("106001", "PQ47", "backup.mdb");
    ExecSql(backup, {"INSERT INTO Results (UID, ResultID) VALUES (7, 'only in the backup')"});
    ExecSql(Db(), {"DELETE FROM Results WHERE UID = 6"});
    ASSERT_EQ(::chmod(QFile::encodeName(Db()).constData(), 0640), 0);
    const QByteArray replaced = Bytes(Db());
    const CQ47RestoreResult result = CQ47Restore(Folder()).RestoreFile(backup);
    ASSERT_TRUE(result.m_bOk) << qPrintable(result.m_strError);
    EXPECT_EQ(ResultIds(Db()), ResultIds(backup));
    EXPECT_EQ(Mode(Db()), 0640);
    EXPECT_EQ(result.m_nVersion, 106001);
    // The replaced database is kept as Database.before-restore-<today in ISO form>.mdb, byte for
    // byte as it was.
    const QString kept = m_dir.Path("Database.before-restore-" +
                                    QDate::currentDate().toString(Qt::ISODate) + ".mdb");
    EXPECT_EQ(result.m_strKept, kept);
    EXPECT_EQ(Bytes(kept), replaced);
    // The restored database's trail ends with the restore, chained to the backup's entries.
    EXPECT_EQ(QueryColumn(Db(), "SELECT Action || '|' || OldValue || '|' || NewValue FROM "
                                "AuditTrail ORDER BY Seq DESC LIMIT 1"),
              QStringList{"restore|" + kept + "|restored from " + backup});
    CW32Database restored;
    ASSERT_TRUE(restored.ConnectFile(false, Db()));
    // A separate connection to the restored file checks that the chain, backup entries plus
    // restore entry, still verifies.
    EXPECT_TRUE(VerifyAuditTrail(restored).m_bIntact);
    // A second restore on the same day keeps the database under the next free name.
    EXPECT_TRUE(CQ47Restore(Folder()).RestoreFile(backup).m_strKept.endsWith("-2.mdb"));
    CQ47Database db(Folder());
    EXPECT_FALSE(db.QuitRequested());
    // Three results (5, 6 and 7) show that the restored file is the one that opens.
    EXPECT_EQ(db.Table(TBL_RESULTS).GetRecordCount(), 3);
}

TEST_F(BackupTest, RestoreOfAnOlderDatabaseIsUpgradedAtTheNextOpening) {
    const QString backup = MakeDatabase("105002", "PQ47", "old.mdb");
    ASSERT_TRUE(CQ47Restore(Folder()).RestoreFile(backup).m_bOk);
    // The scripted prompt answers Ok to what the upgrading opening asks.
    CW32ScriptedPrompt prompt;
    prompt.Answer(W32Answer::Ok);
    {
        CQ47Database upgrade(Folder());
        EXPECT_TRUE(upgrade.Replaced());
    }
    CQ47Database db(Folder());
    EXPECT_FALSE(db.QuitRequested());
    EXPECT_EQ(db.DatabaseVersion(), 106001);
    EXPECT_EQ(ResultIds(Db()), ResultIds(backup));
    // The database as it was before the upgrade is among the automatic backups.
    const QList<CAutoBackup> backups = ListAutoBackups(Folder());
    ASSERT_FALSE(backups.isEmpty());
    bool upgradeCopy = false;
    for (const CAutoBackup& b : backups)
        if (b.m_bUpgrade) {
            upgradeCopy = true;
            EXPECT_TRUE(b.m_strPath.contains("before-upgrade-105002-"));
            EXPECT_EQ(ResultIds(b.m_strPath), ResultIds(backup));
            EXPECT_EQ(QueryColumn(b.m_strPath, "SELECT DBVersion FROM Settings WHERE UID = 1"),
                      QStringList{"105002"});
        }
    EXPECT_TRUE(upgradeCopy);
}

TEST_F(BackupTest, RefusedRestoresChangeNothing) {
    const QString newer = MakeDatabase("106002", "PQ47", "newer.mdb");
    const QString good = MakeDatabase("106001", "PQ47", "good.mdb");
    const QByteArray before = Bytes(Db());
    struct Case {
        const char* name;
        QString file;
        bool holdLock;
        const char* says;
    } cases[] = {
        {"newer", newer, false, "made by a newer version"},
        {"itself", Db(), false, "is the database itself"},
        {"held", good, true, "in use by another program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sqlite3* holder = nullptr;
        // A second connection holds the live database's write lock with BEGIN IMMEDIATE while the
        // restore runs, so the restore has to report that the file is in use and change nothing.
        if (c.holdLock) {
            sqlite3_open(QFile::encodeName(Db()).constData(), &holder);
            ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), 0);
        }
        const CQ47RestoreResult result = CQ47Restore(Folder()).RestoreFile(c.file);
        // sqlite3_close_v2 does nothing with a null handle, so the cases that hold no lock go
        // through here too.
        sqlite3_close_v2(holder);
        EXPECT_FALSE(result.m_bOk);
        EXPECT_TRUE(result.m_strError.contains(c.says)) << qPrintable(result.m_strError);
        EXPECT_EQ(Bytes(Db()), before);
        // No kept before-restore file may appear for any refused case.
        EXPECT_TRUE(QDir(m_dir.Path()).entryList({"Database.before-restore*"}).isEmpty());
    }
}

TEST(BackupRotation, KeepsSevenDaysAndTheNewestOfFourOlderWeeks) {
    // RotatedAway takes the dates of the copies and returns the ones to delete. Forty consecutive
    // days ending on a Sunday keep eleven, so twenty-nine go.
    const QDate sunday(2026, 12, 13);
    QList<QDate> fortyDays;
    for (int i = 0; i < 40; ++i)
        fortyDays << sunday.addDays(-i);
    QList<QDate> kept;
    for (const QDate& day : fortyDays)
        if (!RotatedAway(fortyDays).contains(day)) kept << day;
    // The seven newest, then the Sundays (newest of their weeks) of the four weeks before.
    EXPECT_EQ(kept, (QList<QDate>{sunday, sunday.addDays(-1), sunday.addDays(-2),
                                  sunday.addDays(-3), sunday.addDays(-4), sunday.addDays(-5),
                                  sunday.addDays(-6), sunday.addDays(-7), sunday.addDays(-14),
                                  sunday.addDays(-21), sunday.addDays(-28)}));
    struct Case {
        // In the spaced case, the seven newest copies reach back to day -180. Next, -210, -240,
        // -270 and -300 each fill one of four older weeks. That leaves -330 and -360 to go, 2 in
        // all.
        QList<QDate> days;
        int away;
    } cases[] = {
        {{}, 0},
        {fortyDays.mid(0, 7), 0},
        {fortyDays.mid(0, 8), 0},
        // Copies with gaps: each older one is in a week of its own, the fifth goes.
        {{sunday, sunday.addDays(-30), sunday.addDays(-60), sunday.addDays(-90),
          sunday.addDays(-120), sunday.addDays(-150), sunday.addDays(-180), sunday.addDays(-210),
          sunday.addDays(-240), sunday.addDays(-270), sunday.addDays(-300), sunday.addDays(-330),
          sunday.addDays(-360)},
         2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RotatedAway(c.days).size(), c.away) << c.days.size();
}

// Twenty earlier daily copies are set up, one for each day before today, so the first opening both
// makes today's copy and rotates the rest.
TEST_F(BackupTest, OpeningMakesTheDailyCopyOnceAndRotates) {
    QDir().mkpath(m_dir.Path("Backups"));
    const QDate today = QDate::currentDate();
    for (int i = 1; i <= 20; ++i)
        m_dir.Copy(Db(), "Backups/Database-" + today.addDays(-i).toString(Qt::ISODate) + ".mdb");
    {
        CQ47Database db(Folder());
        EXPECT_TRUE(db.BackupProblem().isEmpty()) << qPrintable(db.BackupProblem());
    }
    const QString todays = m_dir.Path("Backups/Database-" + today.toString(Qt::ISODate) + ".mdb");
    EXPECT_EQ(ResultIds(todays), ResultIds(Db()));
    ExecSql(Db(), {"INSERT INTO Results (UID, ResultID) VALUES (8, 'later today')"});
    { CQ47Database again(Folder()); }
    // Still two results: the second opening left the day's copy as the first one made it, without
    // result 8.
    EXPECT_EQ(ResultIds(todays).size(), 2); // the day's copy is the first opening's
    const int left = QDir(m_dir.Path("Backups")).entryList({"Database-*.mdb"}).size();
    // The bounds allow for where the week boundaries fall relative to today.
    EXPECT_GE(left, 8);
    EXPECT_LE(left, 11);
    // Reading only never copies.
    QFile::remove(todays);
    { CQ47Database reader(Folder(), nullptr, CQ47Database::Use::Read); }
    EXPECT_FALSE(QFileInfo::exists(todays));
}

TEST_F(BackupTest, FailingDailyCopyIsReportedAndTheDatabaseOpensAllTheSame) {
    // A plain file named Backups keeps the folder from being made, so the daily copy fails.
    QFile blocker(m_dir.Path("Backups")); // a file where the folder should be
    blocker.open(QIODevice::WriteOnly);
    blocker.close();
    CW32ScriptedPrompt prompt;
    CQ47Database db(Folder());
    EXPECT_FALSE(db.QuitRequested());
    EXPECT_EQ(db.Table(TBL_RESULTS).GetRecordCount(), 2);
    EXPECT_TRUE(db.BackupProblem().contains("Backups")) << qPrintable(db.BackupProblem());
    // The failure is only recorded in BackupProblem; the prompt was never asked anything.
    EXPECT_TRUE(prompt.m_asked.isEmpty());
}
