// The table store and the application database on a PostgreSQL server: a private cluster of
// this test program, one database per test.
#include "common/SharedPgServer.h"
#include "db/DbFixture.h"
#include "db/Q47Database.h"
#include "db/TemplateSql.h"
#include "platform/AppValues.h"
#include "platform/W32Prompt.h"

#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QThread>
#include <thread>

namespace {
// A fresh, empty server database per call (t1, t2, ...). Unlike the audit tests, no application
// schema is built here.
QString NewDatabase() {
    static int next = 0;
    const QString target = SharedPgServer().CreateDatabase(QStringLiteral("t%1").arg(++next));
    EXPECT_FALSE(target.isEmpty());
    return target;
}

QString Db(const QString& target) {
    return target.section('?', 0, 0).section('/', -1);
}

// The People table of the SQLite fixture, on the server.
QString MakeServerPeople() {
    // Builds People and the Pages counter, set to hand out UIDs from 11. UID 0 holds the default
    // record, and the other rows are inserted out of order. Reads are expected to return Bob, Zed
    // and Ann sorted by UID, with row 0 as the default rather than a record. Bob's Age and Notes
    // are NULL.
    const QString target = NewDatabase();
    bool ok = false;
    SharedPgServer().Psql(
        Db(target),
        "CREATE TABLE \"People\" (\"UID\" INTEGER PRIMARY KEY, \"Name\" VARCHAR(50), "
        "\"Age\" INTEGER, \"Notes\" TEXT, \"Locked\" VARCHAR(1));"
        "CREATE TABLE \"Pages\" (\"Table\" VARCHAR(64) PRIMARY KEY, \"NextUID\" "
        "VARCHAR(16));"
        "INSERT INTO \"Pages\" VALUES ('People', '11');"
        "INSERT INTO \"People\" VALUES (0, 'New person', 18, '', '0'), (10, 'Zed', 40, "
        "'ten', '0'), (9, 'Ann', 31, 'nine', '1'), (2, 'Bob', NULL, NULL, '0');",
        &ok);
    EXPECT_TRUE(ok);
    return target;
}

// Connects and reads People at once. Failures are EXPECTs rather than ASSERTs, so a test goes on
// with whatever was read. A connection made with writable false refuses saves.
struct Connected {
    CW32Database db;
    CW32DatabaseTable people{QStringLiteral("People")};
    explicit Connected(const QString& target, bool writable = true) {
        EXPECT_TRUE(db.ConnectServer(writable, target)) << qPrintable(db.LastError());
        EXPECT_TRUE(db.ReadTable(people));
    }
};
} // namespace

// Translation puts double quotes around only the names in the given set and maps LONGCHAR to TEXT.
// It turns COLLATE NOCASE into lower(), drops a trailing -- comment, and leaves string literals
// alone even when they contain those names or doubled quotes.
TEST(TemplateSql, ServerDialectQuotesNamesAndMapsTypes) {
    const QSet<QString> names{"Results", "UID", "ResultID", "Notes"};
    struct Case {
        const char* sqlite;
        const char* server;
    };
    const Case cases[] = {
        {"CREATE TABLE Results (UID INTEGER PRIMARY KEY, Notes LONGCHAR DEFAULT '') -- why",
         "CREATE TABLE \"Results\" (\"UID\" INTEGER PRIMARY KEY, \"Notes\" TEXT DEFAULT '')"},
        {"CREATE INDEX ResultsByResultID ON Results (ResultID COLLATE NOCASE)",
         "CREATE INDEX ResultsByResultID ON \"Results\" (lower(\"ResultID\"))"},
        {"INSERT INTO Results (UID, Notes) VALUES (1, 'UID Results ''Notes''')",
         "INSERT INTO \"Results\" (\"UID\", \"Notes\") VALUES (1, 'UID Results ''Notes''')"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TranslateSql(c.sqlite, SqlDialect::Postgres, names), c.server) << c.sqlite;
    const QStringList statements = TemplateStatements(SqlDialect::Postgres);
    EXPECT_GT(statements.size(), 20);
    for (const QString& statement : statements)
        EXPECT_FALSE(statement.contains("LONGCHAR") || statement.startsWith("PRAGMA"))
            << qPrintable(statement);
}

// InitServer builds the schema and must refuse to run again. Each table read from the server must
// then match the template file field by field (name, type, remarks), row by row, and in its
// default record.
TEST(PgDatabase, InitBuildsTheTemplateThatTheSqliteFileHolds) {
    const QString target = NewDatabase();
    QString error;
    ASSERT_TRUE(CQ47Database::InitServer(target, &error)) << qPrintable(error);
    // The first call has built the database, so this one fails, and its message must say the
    // database is already there.
    EXPECT_FALSE(CQ47Database::InitServer(target, &error)); // never over an existing database
    EXPECT_TRUE(error.contains("already")) << qPrintable(error);
    CW32Database file, server;
    ASSERT_TRUE(file.ConnectFile(false, CTestDir::TemplatePath()));
    ASSERT_TRUE(server.ConnectServer(false, target));
    for (int i = 0; i < TBL_COUNT; ++i) {
        const QString name = CQ47Database::TableName(static_cast<Q47Table>(i));
        SCOPED_TRACE(qPrintable(name));
        CW32DatabaseTable a(name), b(name);
        ASSERT_TRUE(file.ReadTable(a));
        ASSERT_TRUE(server.ReadTable(b));
        ASSERT_EQ(a.GetFieldCount(), b.GetFieldCount());
        for (int f = 0; f < a.GetFieldCount(); ++f) {
            EXPECT_EQ(a.m_fields[f].m_strName, b.m_fields[f].m_strName);
            EXPECT_EQ(a.m_fields[f].m_strType, b.m_fields[f].m_strType);
            EXPECT_EQ(a.m_fields[f].m_strRemarks, b.m_fields[f].m_strRemarks);
        }
        ASSERT_EQ(a.GetRecordCount(), b.GetRecordCount());
        for (int r = 0; r < a.GetRecordCount(); ++r)
            EXPECT_EQ(a.GetRecord(r).GetValues(), b.GetRecord(r).GetValues());
        EXPECT_EQ(a.m_default.GetValues(), b.m_default.GetValues());
        // A read-only connection reserves nothing, so GetNextUID gives 0 on both.
        EXPECT_EQ(file.GetNextUID(name), 0); // read-only on both
        EXPECT_EQ(server.GetNextUID(name), 0);
    }
    // And the reports' indexes, in the server's form.
    EXPECT_EQ(SharedPgServer().Psql(Db(target), "SELECT string_agg(indexname, ',' ORDER BY "
                                                "indexname) FROM pg_indexes WHERE indexname IN "
                                                "('ResultsDatedByMonth', 'ResultsUndated')"),
              "ResultsDatedByMonth,ResultsUndated");
}

// Covers one save with an add, an edit, a cleared number and a deletion, then a reservation of a
// UID block, a read-only reread, and two processes taking UIDs at once.
TEST(PgDatabase, SavesHostileTextAndHandsOutUidsInBlocks) {
    const QString target = MakeServerPeople();
    {
        Connected c(target);
        CW32DatabaseTable& t = c.people;
        // Three records: UID 0 is the default, not a record, and Bob sorts first as UID 2.
        ASSERT_EQ(t.GetRecordCount(), 3);
        EXPECT_EQ(t.GetValue(0, "Name"), "Bob");
        // Bob's NULL Notes reads back as empty text.
        EXPECT_EQ(t.GetValue(0, "Notes"), "");
        EXPECT_EQ(t.m_default.GetValue(1), "New person");
        // Pages held 11, so the added record takes UID 11.
        const int added = t.AddRecord(true, c.db.GetNextUID("People"));
        EXPECT_EQ(t.GetValue(added, "UID"), "11");
        // Quotes, a statement end, comment dashes, a tab, a backslash, a newline and a non-ASCII
        // letter must all round-trip as data. Name is cut to its 50-character column.
        const QString hostile = "O'Neil\"); DROP TABLE \"People\"; --\ttab\\back\nline ü";
        t.SetValue(added, "Name", hostile.left(50));
        t.SetValue(added, "Notes", hostile);
        // Clears Zed's number; it is read back below as "0".
        t.SetValue(t.FindRecord("Name", "Zed"), "Age", "");
        t.DeleteRecord(t.FindRecord("Name", "Ann"));
        ASSERT_TRUE(c.db.SaveTable(t));
        // Reserving 100 returns the first UID of the block, 12, because 11 went to the added
        // record. The counter then stands at 12 + 100 = 112.
        EXPECT_EQ(c.db.ReserveUIDs("People", 100), 12);
        EXPECT_EQ(c.db.GetNextUID("People"), 112);
        Connected again(target, false);
        // Bob, Zed and the added record remain, sorted by UID as 2, 10, 11, so index 2 is the
        // added record and index 1 is Zed.
        ASSERT_EQ(again.people.GetRecordCount(), 3);
        EXPECT_EQ(again.people.GetValue(2, "Notes"), hostile);
        EXPECT_EQ(again.people.GetValue(1, "Age"), "0");
        EXPECT_EQ(again.people.FindRecord("Name", "Ann"), -1);
        again.people.SetValue(0, "Name", "x");
        EXPECT_FALSE(again.db.SaveTable(again.people)); // read-only connection
    }
    // Two processes taking identifiers at once never share one.
    const QString worker = qEnvironmentVariable("PQ47_TEST_BIN") + "/tests/db/uid_worker";
    QProcess a, b;
    a.start(worker, {target, "105", "5"});
    b.start(worker, {target, "105", "1"});
    ASSERT_TRUE(a.waitForFinished(60000) && b.waitForFinished(60000));
    ASSERT_EQ(a.exitCode() + b.exitCode(), 0)
        << a.readAllStandardError().constData() << b.readAllStandardError().constData();
    const QStringList all =
        QString::fromLatin1(a.readAllStandardOutput() + b.readAllStandardOutput())
            .split('\n', Qt::SkipEmptyParts);
    // Each line of output is one identifier. A set collapses duplicates, so reaching the expected
    // count of distinct lines means no identifier went to both processes.
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), 210);
}

TEST(PgDatabase, RowsCopiedInArriveWholeAndReadBackWhole) {
    const QString target = MakeServerPeople();
    Connected c(target);
    // Holds what COPY's text format treats specially: tab, backslash, newline, carriage return and
    // \N, its NULL marker.
    const QString hostile = "tab\there\\back\nline\r\\N ü";
    // A long value of two-byte UTF-8 characters, so its byte length differs from its length in
    // characters.
    const QString longText = QString(40000, QChar(0x00e9)) + "end";
    std::vector<CW32DatabaseRecord> rows;
    rows.emplace_back(QStringList{"20", hostile.left(50), "", longText});
    rows.emplace_back(QStringList{"21", "\\N", "7", hostile});
    // Only UID, Name, Age and Notes are copied, leaving Locked to the column's default.
    const QList<CW32DatabaseField> fields = c.people.m_fields.mid(0, 4);
    ASSERT_TRUE(c.db.CopyIntoServer("People", fields, rows)) << qPrintable(c.db.LastError());
    Connected again(target, false);
    const CW32DatabaseTable& t = again.people;
    // The three earlier records plus UIDs 20 and 21, which sort last at indexes 3 and 4.
    ASSERT_EQ(t.GetRecordCount(), 5);
    EXPECT_EQ(t.GetValue(3, "Name"), hostile.left(50));
    EXPECT_EQ(t.GetValue(3, "Age"), "0"); // an empty number, as a save writes it
    EXPECT_EQ(t.GetValue(3, "Notes"), longText);
    EXPECT_EQ(t.GetValue(4, "Name"), "\\N"); // a value, not NULL
    EXPECT_EQ(t.GetValue(4, "Notes"), hostile);
    EXPECT_EQ(t.GetValue(3, "Locked"), ""); // a field not copied takes its default
    // A row the table refuses fails the whole COPY with the server's reason.
    EXPECT_FALSE(c.db.CopyIntoServer("People", fields.mid(0, 2), rows));
    EXPECT_TRUE(c.db.LastError().contains("duplicate key")) << qPrintable(c.db.LastError());
    Connected after(target, false);
    EXPECT_EQ(after.people.GetRecordCount(), 5);
}

TEST(PgDatabase, AChangeSavedElsewhereStopsTheSaveAndNamesTheRecords) {
    const QString target = MakeServerPeople();
    // Both connections read the same rows. Then "there" changes Zed's notes, deletes Ann and saves
    // first.
    Connected here(target), there(target);
    there.people.SetValue(there.people.FindRecord("Name", "Zed"), "Notes", "theirs");
    there.people.DeleteRecord(there.people.FindRecord("Name", "Ann"));
    ASSERT_TRUE(there.db.SaveTable(there.people));

    CW32DatabaseTable& t = here.people;
    t.SetValue(t.FindRecord("Name", "Zed"), "Notes", "ours");
    t.SetValue(t.FindRecord("Name", "Ann"), "Notes", "ours too");
    t.SetValue(t.FindRecord("Name", "Bob"), "Notes", "no conflict");
    const int added = t.AddRecord(false, 50);
    t.SetValue(added, "Name", "New");
    CW32ScriptedPrompt prompt;
    // Zed changed elsewhere and Ann deleted elsewhere both conflict, so the whole save fails. The
    // Bob edit and the new UID 50 record, which conflict with nothing, are not written either.
    EXPECT_FALSE(here.db.SaveTable(t));
    EXPECT_EQ(here.db.LastConflicts(), (QStringList{"UID 10", "UID 9"}));
    // The scripted prompt shows a single message naming the conflicting records.
    ASSERT_EQ(prompt.m_asked.size(), 1);
    EXPECT_TRUE(prompt.m_asked[0].text.contains("UID 10")) << qPrintable(prompt.m_asked[0].text);
    // Nothing was written, and the edits are still here to keep or drop.
    EXPECT_EQ(SharedPgServer().Psql(Db(target), "SELECT count(*) FROM \"People\" WHERE \"Notes\" "
                                                "LIKE '%ours%' OR \"Notes\" = 'no conflict' OR "
                                                "\"UID\" = 50"),
              "0");
    EXPECT_TRUE(t.m_bChanged);
    EXPECT_EQ(t.GetValue(t.FindRecord("Name", "Zed"), "Notes"), "ours");
    EXPECT_TRUE(t.GetRecord(added).m_bNew);
    // After a reload the same edit of Zed goes through.
    ASSERT_TRUE(here.db.ReadTable(t));
    t.SetValue(t.FindRecord("Name", "Zed"), "Notes", "ours");
    EXPECT_TRUE(here.db.SaveTable(t));
    EXPECT_TRUE(here.db.LastConflicts().isEmpty());
}

// Deleting a row that another writer changed stops the save; deleting one it removed as well
// loses nothing of theirs, and the rest of the save goes through.
TEST(PgDatabase, ADeletionConflictsOnlyWithAChangeElsewhere) {
    // stored is the Name:Notes list expected on the server after both saves, sorted by name, with
    // the default row left out. An empty conflicts list means the save must succeed.
    const struct {
        const char* name;
        bool deleteThere; // else changed there
        QStringList conflicts;
        const char* stored;
    } cases[] = {
        {"deleted there too", true, {}, "Bob:ours,Zed:ten"},
        {"changed there", false, {"UID 9"}, "Ann:theirs,Bob:,Zed:ten"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = MakeServerPeople();
        Connected here(target), there(target);
        const int ann = there.people.FindRecord("Name", "Ann");
        if (c.deleteThere)
            there.people.DeleteRecord(ann);
        else
            there.people.SetValue(ann, "Notes", "theirs");
        ASSERT_TRUE(there.db.SaveTable(there.people));

        CW32DatabaseTable& t = here.people;
        // Deletes Ann here too and changes Bob. "Bob:ours" in the first case shows that the rest
        // of the save went through, and "Bob:" in the second that nothing was written.
        t.DeleteRecord(t.FindRecord("Name", "Ann"));
        t.SetValue(t.FindRecord("Name", "Bob"), "Notes", "ours");
        CW32ScriptedPrompt prompt;
        EXPECT_EQ(here.db.SaveTable(t), c.conflicts.isEmpty());
        EXPECT_EQ(here.db.LastConflicts(), c.conflicts);
        EXPECT_EQ(SharedPgServer().Psql(Db(target),
                                        "SELECT string_agg(\"Name\" || ':' || coalesce(\"Notes\", "
                                        "''), ',' ORDER BY \"Name\") FROM \"People\" WHERE "
                                        "\"UID\" <> 0"),
                  c.stored);
    }
}

// A trigger sleeps a minute on any row named 'slow', so the save is still inside its transaction
// when the server stops two seconds in. The server must afterwards hold the rows as before, and
// the table must keep every unsaved change.
TEST(PgDatabase, ALostConnectionMidSaveLeavesTheServerAsBefore) {
    const QString target = MakeServerPeople();
    bool ok = false;
    SharedPgServer().Psql(
        Db(target),
        "CREATE FUNCTION slow() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF "
        "NEW.\"Name\" = 'slow' THEN PERFORM pg_sleep(60); END IF; RETURN NEW; END $$;"
        "CREATE TRIGGER slow BEFORE INSERT OR UPDATE ON \"People\" FOR EACH ROW "
        "EXECUTE FUNCTION slow();",
        &ok);
    ASSERT_TRUE(ok);
    Connected c(target);
    CW32DatabaseTable& t = c.people;
    t.SetValue(t.FindRecord("Name", "Bob"), "Notes", "written first");
    t.DeleteRecord(t.FindRecord("Name", "Ann"));
    // Adds 20 records with UIDs 100 to 119. The eleventh (i == 10) is the slow one, so several
    // writes come before the stall.
    for (int i = 0; i < 20; ++i)
        t.SetValue(t.AddRecord(false, 100 + i), "Name", i == 10 ? "slow" : "new");
    // The server goes down while the save waits inside its transaction.
    std::thread stopper([] {
        QThread::sleep(2);
        SharedPgServer().Stop(true);
    });
    CW32ScriptedPrompt prompt;
    EXPECT_FALSE(c.db.SaveTable(t));
    stopper.join();
    EXPECT_TRUE(t.m_bChanged);
    // The deletion of Ann is still pending.
    EXPECT_EQ(t.m_deleted.size(), 1u);
    EXPECT_TRUE(t.GetRecord(t.FindRecordByNumber("UID", 100)).m_bNew);
    ASSERT_TRUE(SharedPgServer().IsRunning()); // started again, with what the server had stored
    // Four rows (the default plus the three originals) and three non-NULL Notes. Bob's Notes stays
    // NULL because "written first" was rolled back.
    EXPECT_EQ(
        SharedPgServer().Psql(Db(target), "SELECT count(*), count(\"Notes\") FROM \"People\""),
        "4|3");
}

// The first open with a server target asks nothing and works on the server without creating a
// local Database.mdb. After the version is set back and a result of an old type is inserted, the
// second open upgrades the server database in place.
TEST(PgDatabase, TheApplicationDatabaseReadsSavesAndUpgradesOnTheServer) {
    const QString target = NewDatabase();
    QString error;
    ASSERT_TRUE(CQ47Database::InitServer(target, &error)) << qPrintable(error);
    CTestDir dir;
    dir.Copy(CTestDir::TemplatePath(), "Default.mdb");
    CAppValues::Get().m_strDatabase = target;
    {
        CW32ScriptedPrompt prompt;
        CQ47Database db(dir.Path());
        ASSERT_FALSE(db.QuitRequested());
        EXPECT_TRUE(prompt.m_asked.isEmpty());
        EXPECT_TRUE(db.OnServer());
        EXPECT_FALSE(QFileInfo::exists(dir.Path("Database.mdb")));
        CQ47DatabaseTable& sites = db.Table(TBL_SITES);
        const int added = db.AddRecord(sites);
        sites.SetValue(added, "Name", "East Wing");
        ASSERT_TRUE(db.SaveAll());
        // SaveAll leaves no connection open afterwards.
        EXPECT_FALSE(db.IsConnected());
    }
    SharedPgServer().Psql(Db(target),
                          "UPDATE \"Settings\" SET \"DBVersion\"='105002' WHERE \"UID\"=1;"
                          "INSERT INTO \"Results\" (\"UID\", \"ResultID\", \"Type\") VALUES "
                          "(5, 'KA-ROVA/000001-000005', '6')");
    {
        CW32ScriptedPrompt prompt;
        prompt.Answer(W32Answer::Ok);
        CQ47Database db(dir.Path());
        // After an upgrade the application asks to quit, as it does for files.
        EXPECT_TRUE(db.QuitRequested());
        EXPECT_TRUE(db.Replaced());
        // The upgrade question, then the success message.
        ASSERT_EQ(prompt.m_asked.size(), 2);
        EXPECT_TRUE(prompt.m_asked[1].text.startsWith("The Database has been successfully"));
    }
    EXPECT_EQ(
        SharedPgServer().Psql(Db(target), "SELECT \"DBVersion\" FROM \"Settings\" WHERE \"UID\"=1"),
        "106001");
    // The upgrade converts this result's Type from 6 to 4.
    EXPECT_EQ(SharedPgServer().Psql(Db(target), "SELECT \"Type\" FROM \"Results\" WHERE \"UID\"=5"),
              "4");
    EXPECT_EQ(SharedPgServer().Psql(Db(target), "SELECT \"Name\" FROM \"Sites\" WHERE \"UID\"=2"),
              "East Wing");
    // A ResultID is stored once, whatever its letter case.
    bool duplicate = true;
    SharedPgServer().Psql(Db(target),
                          "INSERT INTO \"Results\" (\"UID\", \"ResultID\") VALUES (6, "
                          "'ka-rova/000001-000005')",
                          &duplicate);
    // The name of the flag reflects the question asked: it is false because the insert was
    // refused.
    EXPECT_FALSE(duplicate);
    CAppValues::Get().m_strDatabase.clear();
}
