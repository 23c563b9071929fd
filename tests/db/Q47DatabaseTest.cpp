/*
 * Exercises the file-based application database through whole start-ups: a CQ47Database built on a
 * data folder copies, checks, upgrades or refuses the database, and asks its questions through a
 * scripted prompt. DataDir gives each test a temporary folder holding the built template as
 * Default.mdb. MakeDatabase derives a Database.mdb from it with a chosen version, application code
 * and old-style rows. Outcomes are read from QuitRequested, from the prompt's recorded messages
 * and answers, and by querying the resulting file directly. Merge tests call DatabaseMerge on its
 * own and check the merged file, the OEM copy beside it and that nothing is left staged.
 */
#include "db/Q47Database.h"
#include "db/DbFixture.h"
#include "platform/AppValues.h"
#include "platform/W32Prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <unistd.h>

namespace {
// A data folder holding the built template, as the installer leaves it.
struct DataDir {
    CTestDir dir;
    DataDir() { dir.Copy(CTestDir::TemplatePath(), "Default.mdb"); }
    QString Path(const QString& name = {}) const { return dir.Path(name); }
    // The folder with a trailing slash, the form the CQ47Database constructor is given in these
    // tests.
    QString Folder() const { return dir.Path() + '/'; }
    // Makes Database.mdb from the template with other settings and some data.
    void MakeDatabase(const QString& version, const QString& code,
                      const QString& file = "Database.mdb") {
        // Adds two results with Types 6 and 1, protocols 7 and 8 of Types 6 and 4, and a user
        // rename of built-in protocol 1. It also sets the Protocols counter to 9, all of which the
        // upgrade test checks afterwards.
        dir.Copy(CTestDir::TemplatePath(), file);
        ExecSql(Path(file),
                {
                    QStringLiteral("UPDATE Settings SET DBVersion='%1', AppCode='%2' WHERE UID=1")
                        .arg(version, code),
                    "INSERT INTO Results (UID, ResultID, Type) VALUES (5, 'KA-ROVA/000001-000005', "
                    "'6')",
                    "INSERT INTO Results (UID, ResultID, Type) VALUES (6, 'KA-ROVA/000001-000006', "
                    "'1')",
                    "INSERT INTO Protocols (UID, Name, Type, Twindow, Locked) VALUES (7, 'Old "
                    "kinetic', '6', '0', '0')",
                    "INSERT INTO Protocols (UID, Name, Type, Locked) VALUES (8, 'Old type 4', '4', "
                    "'0')",
                    "UPDATE Protocols SET Name='Renamed' WHERE UID=1", // a built-in row the user
                                                                       // changed
                    "UPDATE Pages SET NextUID='9' WHERE \"Table\"='Protocols'",
                });
    }
};

// Reads one field of one Protocols row straight from a file. value(0) gives an empty string when
// no row matches.
QString ProtocolValue(const QString& path, int uid, const QString& field) {
    return QueryColumn(path,
                       QStringLiteral("SELECT %1 FROM Protocols WHERE UID=%2").arg(field).arg(uid))
        .value(0);
}
} // namespace

TEST(Q47Database, FirstStartCopiesTheTemplateAndReadsEveryTable) {
    DataDir data;
    CW32ScriptedPrompt prompt;
    CQ47Database db(data.Folder());
    EXPECT_FALSE(db.QuitRequested());
    EXPECT_TRUE(prompt.m_asked.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(data.Path("Database.mdb")));
    EXPECT_EQ(db.DatabaseVersion(), 106001);
    EXPECT_EQ(db.ReadSetting("TimeSync"), 1);
    for (int i = 0; i < TBL_COUNT; ++i)
        EXPECT_GT(db.Table(static_cast<Q47Table>(i)).GetFieldCount(), 1) << i;
    const CQ47DatabaseTable& sites = db.Table(TBL_SITES);
    EXPECT_EQ(sites.ReferenceText(1, "-"), "All Sites"); // referenced tables are indexed
    EXPECT_GE(db.Table(TBL_PROTOCOLS).m_nLockedField, 0);
    EXPECT_GE(db.TimeFormatField(), 0);
}

// A lone PQ47APP.mdb is taken over as Database.mdb; its two results show it was read. Once
// Database.mdb exists, a newer PQ47APP.mdb beside it is neither moved nor read, so the count stays
// at the first file's 2.
TEST(Q47Database, LegacyNameIsMovedOnlyWhenTheNewNameIsAbsent) {
    DataDir data;
    data.MakeDatabase("106001", "PQ47", "PQ47APP.mdb");
    {
        CQ47Database db(data.Folder());
        EXPECT_EQ(db.Table(TBL_RESULTS).GetRecordCount(), 2);
    }
    EXPECT_FALSE(QFileInfo::exists(data.Path("PQ47APP.mdb")));
    data.dir.Copy(CTestDir::TemplatePath(), "PQ47APP.mdb");
    CQ47Database db(data.Folder());
    EXPECT_TRUE(QFileInfo::exists(data.Path("PQ47APP.mdb"))); // ignored beside Database.mdb
    EXPECT_EQ(db.Table(TBL_RESULTS).GetRecordCount(), 2);
}

TEST(Q47Database, MissingOrBrokenFilesAskToQuitWithTheMessage) {
    CAppValues::Get().m_strAppName = "Test App";
    CTestDir empty;
    CW32ScriptedPrompt prompt;
    // An empty folder has neither the template nor a database, so start-up asks to quit with the
    // reinstall message.
    CQ47Database none(empty.Path() + '/');
    EXPECT_TRUE(none.QuitRequested());
    ASSERT_EQ(prompt.m_asked.size(), 1);
    EXPECT_EQ(prompt.m_asked[0].text,
              "Inaccessible or missing Database files.\n\nYou may need to reinstall the Test App.");

    DataDir data;
    // Puts a text file where Database.mdb belongs, next to a sound template. Start-up must quit
    // rather than rebuild over it.
    QFile junk(data.Path("Database.mdb"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is not a database at all, it is a text file");
    junk.close();
    CQ47Database broken(data.Folder());
    EXPECT_TRUE(broken.QuitRequested());
    EXPECT_EQ(prompt.m_asked.size(), 2);
    QFile kept(data.Path("Database.mdb"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().startsWith("this is not")); // left as it was
}

TEST(Q47Database, UpgradeCarriesTheDataIntoTheNewTemplateAndConvertsOldTypes) {
    DataDir data;
    data.MakeDatabase("105002", "PQ47");
    CW32ScriptedPrompt prompt;
    // The upgrade question preselects Cancel, so accepting it needs this explicit Ok.
    prompt.Answer(W32Answer::Ok);
    CQ47Database db(data.Folder());
    EXPECT_TRUE(db.QuitRequested()); // the program is restarted after an upgrade
    ASSERT_EQ(prompt.m_asked.size(), 2);
    EXPECT_TRUE(prompt.m_asked[0].text.startsWith("DATABASE UPDATE REQUIRED"));
    EXPECT_EQ(prompt.m_asked[0].preselected, W32Answer::Cancel);
    EXPECT_TRUE(prompt.m_asked[1].text.startsWith("The Database has been successfully upgraded."));
    const QString path = data.Path("Database.mdb");
    EXPECT_EQ(QueryColumn(path, "SELECT DBVersion FROM Settings WHERE UID=1"),
              QStringList{"106001"});
    // Result Type 6 becomes 4, and Type 1 is left as it was.
    EXPECT_EQ(QueryColumn(path, "SELECT Type FROM Results WHERE UID>0 ORDER BY UID"),
              (QStringList{"4", "1"}));
    // Protocol 7, of old Type 6, becomes Type 4 with these FastData, Twindow and Kinetic values.
    // Protocol 8, already Type 4, gets Kinetic set as well.
    EXPECT_EQ(ProtocolValue(path, 7, "Type"), "4");
    EXPECT_EQ(ProtocolValue(path, 7, "FastData"), "70");
    EXPECT_EQ(ProtocolValue(path, 7, "Twindow"), "1");
    EXPECT_EQ(ProtocolValue(path, 7, "Kinetic"), "1");
    EXPECT_EQ(ProtocolValue(path, 8, "Kinetic"), "1");
    EXPECT_EQ(ProtocolValue(path, 1, "Name"), "ATP Surface"); // locked template row kept
    // The counter is carried over rather than reset by the new template.
    EXPECT_EQ(QueryColumn(path, "SELECT NextUID FROM Pages WHERE \"Table\"='Protocols'"),
              QStringList{"9"});
    // The next start finds a current database.
    CW32ScriptedPrompt quiet;
    CQ47Database again(data.Folder());
    EXPECT_FALSE(again.QuitRequested());
    EXPECT_TRUE(quiet.m_asked.isEmpty());
}

TEST(Q47Database, VersionMismatchesAskTheRightQuestionAndDecliningChangesNothing) {
    struct Case {
        const char* version;
        const char* code;
        const char* question;
    };
    // A slightly older version asks to update. A much older version or another application code
    // asks the stronger upgrade question, and a newer version refuses outright. In every case,
    // declining quits and leaves the file byte for byte as it was.
    const Case cases[] = {
        {"105002", "PQ47", "DATABASE UPDATE REQUIRED"},
        {"50", "PQ47", "*** IMPORTANT DATABASE UPGRADE REQUIRED ***"},
        {"106002", "PQ47", "This database was made by a newer version (106002)"}, // no downgrade
        {"106001", "OTHER", "*** IMPORTANT DATABASE UPGRADE REQUIRED ***"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        DataDir data;
        data.MakeDatabase(c.version, c.code);
        QFile file(data.Path("Database.mdb"));
        file.open(QIODevice::ReadOnly);
        const QByteArray before = file.readAll();
        file.close();
        CW32ScriptedPrompt prompt; // answers every question with its preselected No / Cancel
        CQ47Database db(data.Folder());
        EXPECT_TRUE(db.QuitRequested());
        ASSERT_EQ(prompt.m_asked.size(), 1);
        EXPECT_TRUE(prompt.m_asked[0].text.startsWith(c.question));
        file.open(QIODevice::ReadOnly);
        EXPECT_EQ(file.readAll(), before);
    }
}

TEST(Q47Database, IncompatibleDatabaseIsResetToTheTemplateOnYes) {
    DataDir data;
    data.MakeDatabase("50", "PQ47");
    CW32ScriptedPrompt prompt;
    // Yes to the incompatible-database question replaces the file with the template and ends with
    // an information message.
    prompt.Answer(W32Answer::Yes);
    CQ47Database db(data.Folder());
    EXPECT_TRUE(db.QuitRequested());
    EXPECT_EQ(prompt.m_asked.last().icon, W32Icon::Information);
    EXPECT_EQ(QueryColumn(data.Path("Database.mdb"), "SELECT count(*) FROM Results"),
              QStringList{"1"}); // only the default row
}

TEST(Q47Database, SavesAndHandsOutIdentifiersOverShortConnections) {
    DataDir data;
    CQ47Database db(data.Folder());
    CQ47DatabaseTable& sites = db.Table(TBL_SITES);
    // The template holds only Sites UID 1, so new records get UIDs 2 and 3.
    const int added = db.AddRecord(sites);
    EXPECT_EQ(sites.GetValue(added, "UID"), "2");
    sites.SetValue(added, "Name", "East Wing");
    // Passing an existing record copies its values into a new record, which still gets the next
    // UID.
    const int copy = db.AddRecord(sites, added);
    EXPECT_EQ(sites.GetValue(copy, "Name"), "East Wing");
    EXPECT_EQ(sites.GetValue(copy, "UID"), "3");
    ASSERT_TRUE(db.SaveAll());
    EXPECT_FALSE(db.IsConnected());
    EXPECT_EQ(
        QueryColumn(data.Path("Database.mdb"), "SELECT Name FROM Sites WHERE UID>0 ORDER BY UID"),
        (QStringList{"All Sites", "East Wing", "East Wing"}));
    sites.SetValue(copy, "Name", "changed in memory");
    // Rereading drops the in-memory change and rebuilds the reference index, so UID 3 resolves to
    // the stored name.
    ASSERT_TRUE(db.ReReadTable(sites));
    EXPECT_EQ(sites.GetValue(copy, "Name"), "East Wing");
    EXPECT_EQ(sites.ReferenceText(3, "-"), "East Wing");
}

TEST(Q47Database, MergeWritesTheTargetAndAnOemCopyWithValuesIntact) {
    DataDir data;
    // The source sets UnitOEM to 7, which makes the merge also write OEM7.mdb into the given
    // folder. It holds a name full of SQL syntax, a renamed locked protocol, and lacks TestPlans.
    const QString source = data.dir.Copy(CTestDir::TemplatePath(), "source.mdb");
    ExecSql(source, {
                        "UPDATE Settings SET UnitOEM='7' WHERE UID=1",
                        "INSERT INTO Sites (UID, Name, Locked) VALUES (5, 'O''Brien''s; DROP TABLE "
                        "Sites; --', '0')",
                        "UPDATE Protocols SET Name='OEM Surface' WHERE UID=1",
                        "DROP TABLE TestPlans", // a source table may be missing
                    });
    const QString target = data.Path("merged.mdb");
    ASSERT_TRUE(CQ47Database::DatabaseMerge(target, CTestDir::TemplatePath(), source, data.Path()));
    // The merged target and the OEM copy must both carry the source's values intact. TestPlans
    // still has one row, because the source lacked that table.
    for (const QString& file : {target, data.Path("OEM7.mdb")}) {
        EXPECT_EQ(QueryColumn(file, "SELECT Name FROM Sites WHERE UID=5"),
                  QStringList{"O'Brien's; DROP TABLE Sites; --"});
        EXPECT_EQ(QueryColumn(file, "SELECT Name FROM Protocols WHERE UID=1"),
                  QStringList{"OEM Surface"}); // strict merge overwrites locked rows
        EXPECT_EQ(QueryColumn(file, "SELECT count(*) FROM TestPlans"), QStringList{"1"});
    }
}

// A source field the target table lacks stops the merge with a message naming the table and the
// field, and no OEM copy is written. A template path that does not exist makes the merge fail as
// well.
TEST(Q47Database, MergeFailsOnAFieldTheTargetLacks) {
    DataDir data;
    const QString source = data.dir.Copy(CTestDir::TemplatePath(), "source.mdb");
    ExecSql(source, {"ALTER TABLE Users ADD COLUMN Shoe VARCHAR(5)",
                     "INSERT INTO Users (UID, ID, Shoe) VALUES (3, 'QA1', '42')"});
    CW32ScriptedPrompt prompt;
    EXPECT_FALSE(CQ47Database::DatabaseMerge(data.Path("merged.mdb"), CTestDir::TemplatePath(),
                                             source, data.Path()));
    ASSERT_FALSE(prompt.m_asked.isEmpty());
    EXPECT_EQ(prompt.m_asked[0].text,
              source + " cannot be merged: its table Users has the field Shoe, which the "
                       "database merged into lacks.");
    EXPECT_FALSE(QFileInfo::exists(data.Path("OEM0.mdb")));
    EXPECT_FALSE(CQ47Database::DatabaseMerge(data.Path("m2.mdb"), data.Path("nothing.mdb"), source,
                                             data.Path()));
}

namespace {
// Returns an empty array when the file cannot be opened.
QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An ASSERT in a void helper returns only from the helper, and the calling test goes on.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
} // namespace

// Each case gives a source that must fail: absent, not a database, cut in half, or the target
// itself under the same path, a symbolic link or a hard link. After each, the target's bytes must
// be unchanged, no OEM copy written and no target.mdb.* staging file left.
TEST(Q47Database, MergeLeavesTheTargetUntouchedUnlessEverythingSucceeded) {
    struct Case {
        const char* name;
        std::function<QString(DataDir&, const QString& target)> source;
    };
    const Case cases[] = {
        {"missing source", [](DataDir& d, const QString&) { return d.Path("absent.mdb"); }},
        {"text file",
         [](DataDir& d, const QString&) {
             WriteBytes(d.Path("notes.mdb"), QByteArray(8192, 'x'));
             return d.Path("notes.mdb");
         }},
        {"truncated source",
         [](DataDir& d, const QString&) {
             const QString path = d.dir.Copy(CTestDir::TemplatePath(), "cut.mdb");
             const QByteArray whole = Bytes(path);
             // Keeps only the first half of a sound template file.
             WriteBytes(path, whole.left(whole.size() / 2));
             return path;
         }},
        {"source is the target", [](DataDir&, const QString& target) { return target; }},
        {"source links to the target",
         [](DataDir& d, const QString& target) {
             QFile::link(target, d.Path("link.mdb"));
             return d.Path("link.mdb");
         }},
        {"source is a hard link of the target",
         [](DataDir& d, const QString& target) {
             // A hard link is a second path to the very same file, so the paths differ while the
             // file is one.
             const QString path = d.Path("hard.mdb");
             EXPECT_EQ(
                 ::link(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()),
                 0);
             return path;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataDir data;
        data.MakeDatabase("106001", "PQ47", "target.mdb");
        const QString target = data.Path("target.mdb");
        const QByteArray before = Bytes(target);
        const QString source = c.source(data, target);
        CW32ScriptedPrompt prompt;
        EXPECT_FALSE(
            CQ47Database::DatabaseMerge(target, CTestDir::TemplatePath(), source, data.Path()));
        EXPECT_EQ(Bytes(target), before);
        EXPECT_FALSE(QFileInfo::exists(data.Path("OEM0.mdb")));
        const QStringList left = QDir(data.Path()).entryList({"target.mdb.*"}, QDir::Files);
        EXPECT_TRUE(left.isEmpty()) << qPrintable(left.join(' ')); // no staged file left
    }
}

namespace {
// Template damages, each with the words its message must carry.
struct Damage {
    const char* problem;
    QStringList sql;
};

// Each entry's SQL is applied to Default.mdb, and problem must equal InspectTemplate's
// m_strProblem exactly. Sites is rebuilt with Name first, so UID is no longer its first field.
const Damage kDamages[] = {
    {"table 'Users' is missing", {"DROP TABLE Users"}},
    {"table 'Sites' does not begin with the field UID",
     {"CREATE TABLE S2 (Name VARCHAR(50), UID INTEGER, Locked VARCHAR(1))", "DROP TABLE Sites",
      "ALTER TABLE S2 RENAME TO Sites"}},
    {"the counter table Pages has no row for 'Protocols'",
     {"DELETE FROM Pages WHERE \"Table\"='Protocols'"}},
    {"table 'Settings' has no row", {"DELETE FROM Settings WHERE UID>0"}},
    {"table 'Settings' lacks the field DBVersion", {"ALTER TABLE Settings DROP COLUMN DBVersion"}},
};
} // namespace

// For each damage, InspectTemplate names the problem, and start-up quits with a message containing
// it and creates no Database.mdb. A merge from the damaged template also fails without writing its
// target. The undamaged template is then sound at version 106001.
TEST(Q47Database, DamagedTemplateIsRefusedBeforeAnythingIsBuiltFromIt) {
    CAppValues::Get().m_strAppName = "Test App";
    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.problem);
        DataDir data;
        ExecSql(data.Path("Default.mdb"), damage.sql);
        EXPECT_EQ(CQ47Database::InspectTemplate(data.Path("Default.mdb")).m_strProblem,
                  damage.problem);
        CW32ScriptedPrompt prompt;
        CQ47Database db(data.Folder());
        EXPECT_TRUE(db.QuitRequested());
        ASSERT_EQ(prompt.m_asked.size(), 1);
        EXPECT_TRUE(prompt.m_asked[0].text.contains(QLatin1String(damage.problem)))
            << qPrintable(prompt.m_asked[0].text);
        EXPECT_FALSE(QFileInfo::exists(data.Path("Database.mdb")));
        // A sound source, so only the damaged template can make this merge fail.
        const QString source = data.dir.Copy(CTestDir::TemplatePath(), "source.mdb");
        EXPECT_FALSE(CQ47Database::DatabaseMerge(data.Path("merged.mdb"), data.Path("Default.mdb"),
                                                 source, data.Path()));
        EXPECT_FALSE(QFileInfo::exists(data.Path("merged.mdb")));
    }
    const CQ47TemplateInfo sound = CQ47Database::InspectTemplate(CTestDir::TemplatePath());
    EXPECT_TRUE(sound.Sound()) << qPrintable(sound.m_strProblem);
    EXPECT_EQ(sound.m_nVersion, 106001);
}
