/*
 * Exercises the database layer on SQLite files built by MakePeople. Opened connects through one of
 * the connection strings and reads the People table; each test then reads, edits, saves or merges
 * that table and checks the outcome, often by querying the file directly with QueryColumn. The
 * W32DatabaseSave suite runs every save test once per entry in kConnections. Failures are forced
 * with triggers added through ExecSql, and scripted prompts collect each message in m_asked
 * instead of showing it. The identifier tests work on the NextUID counter in the Pages table,
 * including from two worker processes at once.
 */
#include "db/W32Database.h"
#include "db/DbFixture.h"
#include "platform/W32Prompt.h"
#include "platform/W32Trace.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {
// The default SQLite path, and the generic statement path that other drivers take.
const char* const kConnections[] = {"DRIVER={SQLite3};DBQ=%1;",
                                    "DRIVER={SQLite3};DBQ=%1;NATIVE=0;"};

// Connects and reads People on construction. Failures are non-fatal expectations, so a test
// carries on and fails later at its own checks. The form's %1 takes the file path, so
// kConnections[0] becomes DRIVER={SQLite3};DBQ= followed by the path and a semicolon.
struct Opened {
    CW32Database db;
    CW32DatabaseTable people{QStringLiteral("People")};
    explicit Opened(const QString& path, bool writable = true, const char* form = kConnections[0]) {
        EXPECT_TRUE(db.Connect(writable, QString::fromLatin1(form).arg(path)));
        EXPECT_TRUE(db.ReadTable(people));
    }
};
} // namespace

// Expects five fields with their declared types and remarks, and three rows sorted by UID as a
// number. The default record is kept out of the rows and held in m_default, and reading leaves
// m_bChanged clear.
TEST(W32Database, ReadsFieldsRemarksRowsInUidOrderAndTakesOutTheDefault) {
    CTestDir dir;
    Opened o(MakePeople(dir));
    const CW32DatabaseTable& t = o.people;
    ASSERT_EQ(t.GetFieldCount(), 5);
    EXPECT_EQ(t.m_fields[0].m_strType, "INTEGER");
    EXPECT_EQ(t.m_fields[1].m_strType, "VARCHAR");
    EXPECT_EQ(t.m_fields[3].m_strType, "LONGCHAR");
    EXPECT_EQ(t.m_fields[1].m_strRemarks, "Person;;;0;MAX_NAME_SIZE");
    EXPECT_EQ(t.m_fields[2].m_strRemarks, "");
    ASSERT_EQ(t.GetRecordCount(), 3);
    EXPECT_EQ(t.GetValue(0, "Name"), "Bob"); // 2, 9, 10: numeric order
    EXPECT_EQ(t.GetValue(2, "Name"), "Zed");
    EXPECT_EQ(t.GetValue(0, "Notes"), ""); // NULL reads as empty
    // The default record's second value is the one AddRecord(true, ...) copies into new rows, as
    // the save test checks.
    EXPECT_EQ(t.m_default.GetValue(1), "New person");
    EXPECT_FALSE(t.m_bChanged);
}

TEST(W32Database, ValueAccessByNameAndIndexWithStarForWhatDoesNotExist) {
    CTestDir dir;
    Opened o(MakePeople(dir));
    CW32DatabaseTable& t = o.people;
    // Row 3 is past the three rows and Nope is no field, so both read as the * marker, and
    // GetNumber gives 0 there.
    EXPECT_EQ(t.GetValue(3, "Name"), "*");
    EXPECT_EQ(t.GetValue(0, "Nope"), "*");
    EXPECT_EQ(t.GetNumber(3, "Age"), 0);
    EXPECT_EQ(t.GetFieldName(7), "*");
    // Rows and fields can also be addressed by index: row 1 is Ann, and its field 2 reads as 31.
    EXPECT_EQ(t.GetNumber(1, 2), 31);
    EXPECT_FALSE(t.SetValue(5, "Name", "x"));
    EXPECT_FALSE(t.SetValue(0, "Nope", "x"));
    // The match ignores case, because ANN finds Ann at row 1; FindRecord returns -1 when no row
    // matches.
    EXPECT_EQ(t.FindRecord("Name", "ANN"), 1);
    EXPECT_EQ(t.FindRecordByNumber("UID", 10), 2);
    EXPECT_EQ(t.FindRecord("Name", "Nobody"), -1);

    // GetListPart splits on ';' without trimming and counts from 0, so part 1 of "1; 2 ;3" is " 2
    // ".
    ASSERT_TRUE(t.SetValue(0, "Notes", "1; 2 ;3"));
    EXPECT_EQ(t.GetListPart(0, "Notes", 1), " 2 ");
    const unsigned char bytes[] = {0x00, 0xAB, 0x7F};
    // SetBytes stores two upper-case hex digits per byte, so 00 AB 7F become 00AB7F. GetBytes
    // turns them back into bytes and fails when asked for more bytes than were stored, here 4
    // against 3.
    ASSERT_TRUE(t.SetBytes(0, "Notes", bytes, 3));
    EXPECT_EQ(t.GetValue(0, "Notes"), "00AB7F");
    QByteArray read;
    EXPECT_TRUE(t.GetBytes(0, "Notes", read, 3));
    EXPECT_EQ(read, QByteArray("\x00\xAB\x7F", 3));
    EXPECT_FALSE(t.GetBytes(0, "Notes", read, 4));
    EXPECT_TRUE(t.GetFlag(1, "Locked"));
    EXPECT_TRUE(t.GetFlag(0, "Age", true)); // empty value takes the default
}

// Each TEST_P of this suite runs once for the default SQLite path and once for the generic
// statement path.
class W32DatabaseSave : public ::testing::TestWithParam<const char*> {};
INSTANTIATE_TEST_SUITE_P(Paths, W32DatabaseSave, ::testing::ValuesIn(kConnections));

// Saves an insert, an update and a delete in one call, then reopens the file to check it. The new
// name holds quotes, a closing parenthesis, a statement separator and a comment marker, and it
// must come back exactly as written.
TEST_P(W32DatabaseSave, WritesNewChangedAndDeletedRowsWithHostileTextIntact) {
    CTestDir dir;
    const QString path = MakePeople(dir);
    {
        Opened o(path, true, GetParam());
        CW32DatabaseTable& t = o.people;
        // With true, the new row takes UID 11 and is filled from the default record.
        const int added = t.AddRecord(true, 11);
        EXPECT_EQ(t.GetValue(added, "Name"), "New person"); // from the default record
        ASSERT_TRUE(t.SetValue(added, "Name", "O'Neil\"); DROP TABLE People; --"));
        ASSERT_TRUE(t.SetValue(0, "Notes", "it's Bob"));
        t.DeleteRecord(1); // Ann
        // A row that is added and then deleted before any save is dropped outright: it never
        // enters m_deleted, and nothing for UID 12 reaches the file.
        const int unsaved = t.AddRecord(false, 12);
        t.DeleteRecord(unsaved); // never saved: leaves no trace
        ASSERT_TRUE(o.db.SaveTable(t));
        EXPECT_FALSE(t.m_bChanged);
        EXPECT_TRUE(t.m_deleted.empty());
    }
    // The table is reopened read-only, so the values below come from the file and not from the
    // table held in memory.
    Opened again(path, false);
    const CW32DatabaseTable& t = again.people;
    ASSERT_EQ(t.GetRecordCount(), 3);
    EXPECT_EQ(t.GetValue(0, "Notes"), "it's Bob");
    // The new UID 11 sorts after Bob (2) and Zed (10), so it is row 2.
    EXPECT_EQ(t.GetValue(2, "UID"), "11");
    EXPECT_EQ(t.GetValue(2, "Name"), "O'Neil\"); DROP TABLE People; --");
    EXPECT_EQ(t.GetValue(0, "Age"), "0"); // an empty non-text value is written as 0
    EXPECT_EQ(t.FindRecord("Name", "Ann"), -1);
}

// Deleting UID 10 and adding it back before a save cancels the deletion. The row is not marked
// new, m_deleted is empty, and the save writes a single update instead of a delete followed by an
// insert.
TEST(W32Database, DeletedThenAddedWithTheSameKeyBecomesOneUpdate) {
    CTestDir dir;
    const QString path = MakePeople(dir);
    Opened o(path);
    CW32DatabaseTable& t = o.people;
    t.DeleteRecord(t.FindRecord("Name", "Zed"));
    const int back = t.AddRecord(false, 10);
    EXPECT_FALSE(t.GetRecord(back).m_bNew);
    EXPECT_TRUE(t.m_deleted.empty());
    t.SetValue(back, "Name", "Zoe");
    ASSERT_TRUE(o.db.SaveTable(t));
    // QueryColumn reads the file by its path and returns one string per result row.
    EXPECT_EQ(QueryColumn(path, "SELECT Name FROM People WHERE UID=10"), QStringList{"Zoe"});
}

// A trigger aborts any update that sets Name to 'bad', so one statement of the save fails. The
// save must then undo everything it ran and show exactly one message. Every mark must stay set, so
// the next save retries the whole set of changes.
TEST_P(W32DatabaseSave, FailureRollsBackAndKeepsEveryMarkForTheNextSave) {
    CTestDir dir;
    const QString path = MakePeople(dir);
    ExecSql(path, {"CREATE TRIGGER refuse BEFORE UPDATE ON People WHEN NEW.Name = 'bad' "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END"});
    // Collects the failure message in m_asked instead of showing it.
    CW32ScriptedPrompt prompt;
    Opened o(path, true, GetParam());
    CW32DatabaseTable& t = o.people;
    const int added = t.AddRecord(false, 20);
    t.SetValue(added, "Name", "Newcomer");
    t.DeleteRecord(t.FindRecord("Name", "Bob"));
    t.SetValue(t.FindRecord("Name", "Zed"), "Name", "bad");
    EXPECT_FALSE(o.db.SaveTable(t));
    ASSERT_EQ(prompt.m_asked.size(), 1); // the failed update's assignment list
    // The message quotes the assignment with the column name in double quotes and the value in
    // single quotes.
    EXPECT_TRUE(prompt.m_asked[0].text.contains("\"Name\"='bad'"));
    // Nothing reached the file, and every mark is still set.
    EXPECT_EQ(QueryColumn(path, "SELECT count(*) FROM People"), QStringList{"4"});
    EXPECT_TRUE(t.m_bChanged);
    EXPECT_TRUE(t.GetRecord(added).m_bNew);
    EXPECT_EQ(t.m_deleted.size(), 1u);
    // Once the cause is gone the next save writes everything.
    t.SetValue(t.FindRecord("Name", "bad"), "Name", "Zack");
    ASSERT_TRUE(o.db.SaveTable(t));
    // The first name is the default record's row, which the file holds with the lowest UID. The
    // others are Ann, the renamed Zed and the new UID 20; Bob's deletion went through.
    EXPECT_EQ(QueryColumn(path, "SELECT Name FROM People ORDER BY UID"),
              (QStringList{"New person", "Ann", "Zack", "Newcomer"}));
}

namespace {
// A person at the screen who, while a message is up, watches whether another program could
// write the file now: a message shown inside the save's transaction would block it.
class WatchingPrompt : public CW32ScriptedPrompt {
public:
    explicit WatchingPrompt(const QString& path) : m_strPath(path) {}
    // On every message, opens a second Qt SQLite connection and tries BEGIN IMMEDIATE, which
    // succeeds only when no other connection holds a write transaction. That transaction is rolled
    // back at once. The result goes into m_writable before the scripted answer is returned.
    W32Answer Ask(const W32PromptRequest& request) override {
        const QString name = QStringLiteral("watcher");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(m_strPath);
            // A busy timeout of 0 makes a locked file fail at once instead of waiting, so a save
            // still holding its transaction shows up as false.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
            QSqlQuery query(db);
            m_writable << (db.open() && query.exec(QStringLiteral("BEGIN IMMEDIATE")) &&
                           query.exec(QStringLiteral("ROLLBACK")));
        }
        // This runs after the block closes, so the QSqlDatabase and QSqlQuery objects are
        // destroyed first, as Qt requires before removing a connection.
        QSqlDatabase::removeDatabase(name);
        return CW32ScriptedPrompt::Ask(request);
    }
    // One entry per message shown, true when the file could be written at that moment.
    QList<bool> m_writable;

private:
    QString m_strPath;
};
} // namespace

// Two updates and one insert are refused, and all three must be named in a single message. That
// message must come only after the save has released the file. The accepted change to Bob's notes
// is rolled back along with them.
TEST_P(W32DatabaseSave, FailedRecordsAreReportedTogetherOnceTheFileIsReleased) {
    CTestDir dir;
    const QString path = MakePeople(dir);
    // Both triggers refuse a Name starting with bad, one on update and one on insert.
    ExecSql(path, {"CREATE TRIGGER refuse BEFORE UPDATE ON People WHEN NEW.Name LIKE 'bad%' "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                   "CREATE TRIGGER refuseNew BEFORE INSERT ON People WHEN NEW.Name LIKE 'bad%' "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END"});
    WatchingPrompt prompt(path);
    Opened o(path, true, GetParam());
    CW32DatabaseTable& t = o.people;
    t.SetValue(t.FindRecord("Name", "Zed"), "Name", "bad one");
    t.SetValue(t.FindRecord("Name", "Bob"), "Notes", "fine");
    t.SetValue(t.FindRecord("Name", "Ann"), "Name", "bad two");
    t.SetValue(t.AddRecord(false, 30), "Name", "bad three");
    EXPECT_FALSE(o.db.SaveTable(t));
    ASSERT_EQ(prompt.m_asked.size(), 1);
    for (const char* name : {"'bad one'", "'bad two'", "'bad three'"})
        EXPECT_TRUE(prompt.m_asked[0].text.contains(QLatin1String(name))) << name;
    // Bob's update did not fail, so its value stays out of the message.
    EXPECT_FALSE(prompt.m_asked[0].text.contains("'fine'"));
    // There was a single message, and the watcher could take the write lock while it was shown, so
    // the save's transaction had already ended.
    EXPECT_EQ(prompt.m_writable, QList<bool>{true});
    EXPECT_EQ(QueryColumn(path, "SELECT count(*) FROM People WHERE Notes='fine'"),
              QStringList{"0"});
}

// A bound value containing quotes is matched as plain text, so the OR clause finds nothing. Each
// statement is traced as the method name with its quoted text and a newline, including the ordered
// SELECT issued while reading the table.
TEST(W32Database, StatementsBindValuesAndTraceTheirText) {
    CTestDir dir;
    const QString path = MakePeople(dir);
    QStringList traces;
    // The sink captures traces by reference and collects every traced line until it is reset to
    // nullptr.
    W32SetTraceSink([&](const char*, const QString& line) { traces << line; });
    Opened o(path);
    std::vector<CW32DatabaseRecord> rows;
    EXPECT_TRUE(o.db.QueryData(rows, "SELECT Name FROM People WHERE Name = ?", {"x' OR '1'='1"}));
    EXPECT_TRUE(rows.empty());
    W32SetTraceSink(nullptr);
    EXPECT_TRUE(
        traces.contains("CW32Database::QueryData (\"SELECT Name FROM People WHERE Name = ?\")\n"));
    EXPECT_TRUE(traces.contains("CW32Database::QueryData (\"SELECT * FROM \"People\" ORDER BY "
                                "\"UID\" ASC\")\n"));
}

// A read-only connection hands out 0 and refuses to reserve. On a writable connection, GetNextUID
// returns the stored counter and advances it by one, and a table without a counter gives 0.
TEST(W32Database, IdentifiersFromTheCounterTable) {
    CTestDir dir;
    const QString path = MakePeople(dir);
    CW32Database db;
    ASSERT_TRUE(db.ConnectFile(false, path));
    EXPECT_EQ(db.GetNextUID("People"), 0); // read-only
    EXPECT_FALSE(db.ReserveUID("People", 50));
    ASSERT_TRUE(db.ConnectFile(true, path));
    EXPECT_EQ(db.GetNextUID("People"), 11);
    EXPECT_EQ(db.GetNextUID("People"), 12);
    EXPECT_EQ(db.GetNextUID("Nothing"), 0);
    EXPECT_TRUE(db.ReserveUID("People", 5)); // below: nothing written
    // After 11 and 12 were handed out, the counter stands at 13.
    EXPECT_EQ(QueryColumn(path, "SELECT NextUID FROM Pages"), QStringList{"13"});
    EXPECT_TRUE(db.ReserveUID("People", 13)); // equal: moves past it
    EXPECT_EQ(QueryColumn(path, "SELECT NextUID FROM Pages"), QStringList{"14"});
    // ReserveUIDs returns the first identifier of the block and moves the counter past it: 14 plus
    // 1000 gives 1014. A count of 0 or a table without a counter returns 0.
    EXPECT_EQ(db.ReserveUIDs("People", 1000), 14); // a block in one step
    EXPECT_EQ(QueryColumn(path, "SELECT NextUID FROM Pages"), QStringList{"1014"});
    EXPECT_EQ(db.ReserveUIDs("People", 0), 0);
    EXPECT_EQ(db.ReserveUIDs("Nothing", 5), 0);
    // 2147483600 plus 100 would pass 2147483647, the largest 32-bit signed value. The block is
    // refused, reserving that value itself fails, and the counter is left unchanged.
    ExecSql(path, {"UPDATE Pages SET NextUID='2147483600'"});
    EXPECT_EQ(db.ReserveUIDs("People", 100), 0); // would pass the largest identifier
    EXPECT_FALSE(db.ReserveUID("People", 2147483647));
    EXPECT_EQ(QueryColumn(path, "SELECT NextUID FROM Pages"), QStringList{"2147483600"});
}

// Two worker processes share one file, each taking 210 identifiers, first one at a time and then
// in blocks of 7, and printing each on its own line. All 420 must differ. The counter starts at 11
// here, so it must end at 11 plus 420, that is 431.
TEST(W32Database, TwoProcessesAllocatingAtOnceNeverShareAnIdentifier) {
    for (const char* block : {"1", "7"}) { // one at a time, and blocks
        SCOPED_TRACE(block);
        CTestDir dir;
        const QString path = MakePeople(dir);
        const QString worker = qEnvironmentVariable("PQ47_TEST_BIN") + "/tests/db/uid_worker";
        QProcess a, b;
        a.start(worker, {path, "210", block});
        b.start(worker, {path, "210", block});
        // Each worker gets up to 60 seconds, and its standard error is printed if it exits with a
        // nonzero code.
        ASSERT_TRUE(a.waitForFinished(60000));
        ASSERT_TRUE(b.waitForFinished(60000));
        ASSERT_EQ(a.exitCode(), 0) << a.readAllStandardError().constData();
        ASSERT_EQ(b.exitCode(), 0) << b.readAllStandardError().constData();
        const QStringList all =
            QString::fromLatin1(a.readAllStandardOutput() + b.readAllStandardOutput())
                .split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(all.size(), 420);
        QSet<QString> seen;
        for (const QString& uid : all)
            EXPECT_TRUE(!seen.contains(uid) && (seen.insert(uid), true)) << qPrintable(uid);
        EXPECT_EQ(QueryColumn(path, "SELECT NextUID FROM Pages"), QStringList{"431"});
    }
}

// Source rows are matched to table rows by UID. In non-strict mode, the locked UID 9 keeps Ann,
// UID 2 takes Bobby, UID 40 is added, and the Extra field does not stop the merge. In strict mode,
// a field the target lacks is an error; once it is removed, even the locked row is overwritten. A
// source without a UID field is passed over unless the merge is strict.
TEST(W32Database, MergeMatchesByUidKeepsLockedRowsUnlessStrict) {
    CTestDir dir;
    Opened o(MakePeople(dir));
    CW32DatabaseTable source(QStringLiteral("People"));
    source.m_fields = {{"UID", "INTEGER", ""}, {"Name", "VARCHAR", ""}, {"Extra", "VARCHAR", ""}};
    source.m_records.push_back(CW32DatabaseRecord(QStringList{"9", "Anna", "x"})); // locked
    source.m_records.push_back(CW32DatabaseRecord(QStringList{"2", "Bobby", "y"}));
    source.m_records.push_back(CW32DatabaseRecord(QStringList{"40", "Dan", "z"}));
    CW32DatabaseTable& t = o.people;
    ASSERT_TRUE(o.db.MergeTableData(t, source, false));
    EXPECT_EQ(t.GetValue(t.FindRecordByNumber("UID", 9), "Name"), "Ann");
    EXPECT_EQ(t.GetValue(t.FindRecordByNumber("UID", 2), "Name"), "Bobby");
    EXPECT_EQ(t.GetValue(t.FindRecordByNumber("UID", 40), "Name"), "Dan");
    EXPECT_EQ(o.db.GetNextUID("People"), 41); // counter raised beyond the largest UID

    EXPECT_FALSE(o.db.MergeTableData(t, source, true));
    EXPECT_EQ(o.db.LastError(),
              "its table People has the field Extra, which the database merged into lacks");
    source.m_fields.removeLast();
    ASSERT_TRUE(o.db.MergeTableData(t, source, true));
    EXPECT_EQ(t.GetValue(t.FindRecordByNumber("UID", 9), "Name"), "Anna"); // strict overwrites

    CW32DatabaseTable noUid(QStringLiteral("Loose"));
    noUid.m_fields = {{"Key", "VARCHAR", ""}};
    EXPECT_TRUE(o.db.MergeTableData(t, noUid, false));
    EXPECT_FALSE(o.db.MergeTableData(t, noUid, true));
    EXPECT_EQ(o.db.LastError(), "its table Loose has no field UID");
}

// ReferenceText finds a UID through the index built by BuildUidIndex and returns the reference
// field's value. Before an index exists it returns empty text. For UID 0 it returns the fallback,
// and for an unknown UID it returns the number in angle brackets, such as <42>. Deleting a row
// drops the index until it is rebuilt.
TEST(W32Database, ReferenceTextsThroughTheUidIndex) {
    CTestDir dir;
    Opened o(MakePeople(dir));
    CW32DatabaseTable& t = o.people;
    EXPECT_EQ(t.ReferenceText(9, "none"), ""); // no index yet
    t.SetReferenceField("Name");
    t.BuildUidIndex();
    EXPECT_EQ(t.ReferenceText(9, "none"), "Ann");
    EXPECT_EQ(t.ReferenceText(0, "none"), "none");
    EXPECT_EQ(t.ReferenceText(42, "none"), "<42>");
    t.DeleteRecord(0); // drops the index until it is built again
    EXPECT_EQ(t.ReferenceText(9, "none"), "");
}

// A file of 4096 'x' bytes and a missing file both fail to connect, and connecting must not create
// the missing one.
TEST(W32Database, BadFilesFailCleanly) {
    CTestDir dir;
    QFile junk(dir.Path("junk.mdb"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    CW32Database db;
    EXPECT_FALSE(db.ConnectFile(false, junk.fileName()));
    EXPECT_FALSE(db.ConnectFile(false, dir.Path("missing.mdb")));
    EXPECT_FALSE(QFile::exists(dir.Path("missing.mdb"))); // never created by connecting

    const QString path = MakePeople(dir);
    QFile whole(path);
    ASSERT_TRUE(whole.open(QIODevice::ReadWrite));
    whole.resize(whole.size() / 2); // truncated
    whole.close();
    CW32DatabaseTable t(QStringLiteral("People"));
    // The damage in a file cut to half its size may surface at connecting, at reading or as lost
    // rows, so the whole chain is expected to fail.
    EXPECT_FALSE(db.ConnectFile(false, path) && db.ReadTable(t) && t.GetRecordCount() == 3);

    // A read-only connection refuses to write, and the driver holds it to that too.
    Opened o(MakePeople(dir, "readonly.db"), false);
    o.people.SetValue(0, "Name", "changed");
    EXPECT_FALSE(o.db.SaveTable(o.people));
    EXPECT_FALSE(o.db.QueryAction("DELETE FROM People"));
    EXPECT_TRUE(o.people.m_bChanged);
}

// The note is 40003 characters of é, two bytes each in UTF-8. It is read through both connection
// strings, once with no maximum (0) and once with 11. With 11 it comes back as its first 10 whole
// characters.
TEST(W32Database, LongValuesAreReadWholeUnlessAMaximumIsAskedFor) {
    CTestDir dir;
    const QString path = MakePeople(dir);
    // Two-byte characters: a cut by bytes would split one.
    const QString whole = QString(40000, QChar(0x00e9)) + QStringLiteral("end");
    ExecSql(path, {QStringLiteral("UPDATE People SET Notes='%1' WHERE UID=2").arg(whole)});
    for (const char* form : kConnections) {
        SCOPED_TRACE(form);
        for (const int limit : {0, 11}) {
            // The argument is the maximum length for long values; 0 reads them whole.
            CW32Database db(limit);
            ASSERT_TRUE(db.Connect(false, QString::fromLatin1(form).arg(path)));
            CW32DatabaseTable t(QStringLiteral("People"));
            ASSERT_TRUE(db.ReadTable(t));
            EXPECT_EQ(t.GetValue(0, "Notes"), limit ? whole.left(limit - 1) : whole);
            EXPECT_EQ(t.GetValue(1, "Notes"), "nine"); // short values as they are
        }
    }
}
