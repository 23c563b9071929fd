// The audit trail of a database file: what saves record, what the chain catches, how the trail
// survives opening an older file and an upgrade.
#include "db/AuditTrail.h"
#include "db/DbFixture.h"
#include "db/Q47Database.h"
#include "platform/W32Prompt.h"

#include <QFileInfo>
#include <QProcess>

namespace {
// Each test gets its own folder with the template as Default.mdb. Database.mdb is touched directly
// only after a CQ47Database has been opened on Folder().
struct DataDir {
    CTestDir dir;
    DataDir() { dir.Copy(CTestDir::TemplatePath(), "Default.mdb"); }
    QString Folder() const { return dir.Path() + '/'; }
    QString Database() const { return dir.Path("Database.mdb"); }
};

QStringList Column(const QString& path, const QString& sql) {
    return QueryColumn(path, sql);
}

// The entries as "Action Table Key Field: old -> new [reason]", in order.
QStringList Entries(const QString& path) {
    // The fields are joined with ||, so an empty old value or reason shows as nothing, as in
    // "Name:  -> East Wing []".
    return Column(path, "SELECT Action || ' ' || TableName || ' ' || RecordKey || ' ' || "
                        "FieldName || ': ' || OldValue || ' -> ' || NewValue || ' [' || Reason || "
                        "']' FROM AuditTrail ORDER BY Seq");
}

AuditCheck Verify(const QString& path) {
    CW32Database db;
    EXPECT_TRUE(db.ConnectFile(false, path));
    return VerifyAuditTrail(db);
}

// A trail of `count` entries appended through the program.
void AppendSome(const QString& path, int count) {
    CW32Database db;
    ASSERT_TRUE(db.ConnectFile(true, path));
    for (int i = 1; i <= count; ++i) {
        AuditEntry entry;
        entry.m_strAction = "note";
        entry.m_strNewValue = QStringLiteral("entry %1").arg(i);
        QString error;
        ASSERT_TRUE(AppendAuditEntry(db, entry, &error)) << qPrintable(error);
    }
}

// Adds a failing result for a Unit to the Results table; nothing reaches the trail until
// SaveTable.
void AddResult(CQ47Database& db, const QString& unit, const QString& id) {
    CQ47DatabaseTable& results = db.Table(TBL_RESULTS);
    const int at = db.AddRecord(results);
    results.SetValue(at, "UnitID", unit);
    results.SetValue(at, "ResultID", id);
    results.SetValue(at, "Status", "Fail");
}
} // namespace

TEST(AuditTrail, TheFileRefusesToChangeOrRemoveEntries) {
    DataDir data;
    { CQ47Database db(data.Folder()); }
    // Two entries written by the program give the chain something to protect before the direct SQL
    // is tried.
    AppendSome(data.Database(), 2);
    const char* refused[] = {
        "UPDATE AuditTrail SET NewValue = 'forged' WHERE Seq = 1",
        "DELETE FROM AuditTrail WHERE Seq = 2",
        "DELETE FROM AuditTrail",
        "INSERT INTO CorrectiveActions (UID, ResultID, Action) VALUES (1, 'R', 'x')",
    };
    CW32Database db;
    ASSERT_TRUE(db.ConnectFile(true, data.Database()));
    // These three statements change or remove trail entries, and each must be refused.
    for (const char* sql : {refused[0], refused[1], refused[2]})
        EXPECT_FALSE(db.QueryAction(QLatin1String(sql))) << sql;
    // A corrective action can be added, but the next two statements show it can then be neither
    // changed nor removed.
    ASSERT_TRUE(db.QueryAction(QLatin1String(refused[3])));
    EXPECT_FALSE(db.QueryAction("UPDATE CorrectiveActions SET Action = 'y'"));
    EXPECT_FALSE(db.QueryAction("DELETE FROM CorrectiveActions"));
    db.Disconnect();
    // The refused statements left the trail as written, and its chain still checks.
    EXPECT_EQ(Column(data.Database(), "SELECT NewValue FROM AuditTrail ORDER BY Seq"),
              QStringList({"entry 1", "entry 2"}));
    const AuditCheck check = Verify(data.Database());
    EXPECT_TRUE(check.m_bIntact) << qPrintable(check.m_strWhy);
    EXPECT_EQ(check.m_nEntries, 2);
}

TEST(AuditTrail, PageSavesRecordChangedAddedAndDeletedFields) {
    DataDir data;
    CW32ScriptedPrompt prompt;
    CQ47Database db(data.Folder());
    CQ47DatabaseTable& sites = db.Table(TBL_SITES);
    const int added = db.AddRecord(sites);
    const QString uid = sites.GetValue(added, "UID");
    sites.SetValue(added, "Name", "East Wing");
    ASSERT_TRUE(db.SaveTable(sites));
    // Adding a record may log several fields, so only the Name entry is looked for.
    const QStringList afterAdd = Entries(data.Database());
    EXPECT_TRUE(afterAdd.contains("add Sites " + uid + " Name:  -> East Wing []"))
        << afterAdd.join('\n').toStdString();

    sites.SetValue(added, "Name", "West Wing");
    ASSERT_TRUE(db.SaveTable(sites));
    // A change logs only the one field that changed.
    EXPECT_EQ(Entries(data.Database()).mid(afterAdd.size()),
              QStringList({"change Sites " + uid + " Name: East Wing -> West Wing []"}));

    const int before = int(Entries(data.Database()).size());
    sites.DeleteRecord(added);
    ASSERT_TRUE(db.SaveTable(sites));
    const QStringList deleted = Entries(data.Database()).mid(before);
    EXPECT_TRUE(deleted.contains("delete Sites " + uid + " Name: West Wing ->  []"));
    // Every entry a deletion logs is keyed to the deleted record.
    for (const QString& entry : deleted)
        EXPECT_TRUE(entry.startsWith("delete Sites " + uid + ' ')) << qPrintable(entry);

    // Results from the Units: one entry per Unit and save, not one per field.
    AddResult(db, "KA-1", "KA-1-000001");
    AddResult(db, "KA-2", "KA-2-000007");
    AddResult(db, "KA-1", "KA-1-000002");
    // Counted before the save, since the three results reach the trail only when Results is saved.
    const int merged = int(Entries(data.Database()).size());
    ASSERT_TRUE(db.SaveTable(db.Table(TBL_RESULTS)));
    // Three results from two Units give two entries. Each holds its Unit's count and its first and
    // last ResultID.
    EXPECT_EQ(
        Entries(data.Database()).mid(merged),
        QStringList({"merge results Results KA-1 : "
                     " -> 2 results from Unit KA-1, ResultID KA-1-000001 to KA-1-000002 []",
                     "merge results Results KA-2 : "
                     " -> 1 results from Unit KA-2, ResultID KA-2-000007 to KA-2-000007 []"}));
    // None of these saves asked the person anything.
    EXPECT_TRUE(prompt.m_asked.isEmpty());
    const AuditCheck check = Verify(data.Database());
    EXPECT_TRUE(check.m_bIntact) << qPrintable(check.m_strWhy);
    // Every entry this test wrote belongs to a chain that checks.
    EXPECT_EQ(check.m_nEntries, Entries(data.Database()).size());
}

// Password codes and the Wi-Fi password in a Unit's address never reach the trail; that they
// changed does.
TEST(AuditTrail, SecretsAreLeftOutOfTheEntries) {
    DataDir data;
    CW32ScriptedPrompt prompt;
    CQ47Database db(data.Folder());
    CQ47DatabaseTable& users = db.Table(TBL_USERS);
    const int user = db.AddRecord(users);
    users.SetValue(user, "ID", "ZZ9");
    users.SetValue(user, "Password", "-1412634880");
    CQ47DatabaseTable& units = db.Table(TBL_UNITS);
    const int unit = db.AddRecord(units);
    units.SetValue(unit, "SerialNumber", "000777");
    units.SetValue(unit, "Address", "10.0.0.5;255.255.255.0;10.0.0.1;Plant;Wq8zXk");
    ASSERT_TRUE(db.SaveTable(users));
    ASSERT_TRUE(db.SaveTable(units));
    users.SetValue(user, "Password", "0");
    ASSERT_TRUE(db.SaveTable(users));

    const QString all = Entries(data.Database()).join('\n');
    // The code is searched for without its sign, so no form of the number may appear.
    EXPECT_FALSE(all.contains("1412634880")) << qPrintable(all);
    EXPECT_FALSE(all.contains("Wq8zXk")) << qPrintable(all);
    const QString key = users.GetValue(user, "UID");
    EXPECT_TRUE(all.contains("add Users " + key + " Password:  -> (not recorded) []"));
    // Only the old code is hidden; the test expects the new value 0 to appear as it is.
    EXPECT_TRUE(all.contains("change Users " + key + " Password: (not recorded) -> 0 []"));
    // The last field of the address is replaced by (not recorded), while the rest stays readable.
    EXPECT_TRUE(all.contains("Address:  -> 10.0.0.5;255.255.255.0;10.0.0.1;Plant;(not recorded)"))
        << qPrintable(all);
}

TEST(AuditTrail, AFailedSaveLeavesNoEntryAndAnUnwritableEntryFailsTheSave) {
    DataDir data;
    CW32ScriptedPrompt prompt;
    CQ47Database db(data.Folder());
    CQ47DatabaseTable& sites = db.Table(TBL_SITES);
    const int added = db.AddRecord(sites);
    sites.SetValue(added, "Name", "Kept");
    ASSERT_TRUE(db.SaveTable(sites));
    const int before = int(Entries(data.Database()).size());
    // One trigger aborts the Sites update and the other the trail insert, and either must fail the
    // whole save in the same way.
    struct Case {
        const char* name;
        const char* trigger; // what makes the save fail
        const char* message; // what the person reads
    };
    const Case cases[] = {
        {"the change itself",
         "CREATE TRIGGER t BEFORE UPDATE ON Sites BEGIN SELECT RAISE(ABORT, "
         "'no'); END",
         "\"Name\"='Changed'"},
        {"the trail's entry",
         "CREATE TRIGGER t BEFORE INSERT ON AuditTrail BEGIN SELECT "
         "RAISE(ABORT, 'disk says no'); END",
         "the audit trail could not be written (disk says no"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExecSql(data.Database(), {QLatin1String(c.trigger)});
        // Cleared so that last() is this case's message.
        prompt.m_asked.clear();
        sites.SetValue(added, "Name", "Changed");
        EXPECT_FALSE(db.SaveTable(sites));
        ASSERT_FALSE(prompt.m_asked.isEmpty());
        EXPECT_TRUE(prompt.m_asked.last().text.contains(QLatin1String(c.message)))
            << qPrintable(prompt.m_asked.last().text);
        // Neither failure left a trail entry or the new name in the file.
        EXPECT_EQ(Entries(data.Database()).size(), before);
        EXPECT_EQ(Column(data.Database(),
                         "SELECT Name FROM Sites WHERE UID = " + sites.GetValue(added, "UID")),
                  QStringList({"Kept"}));
        // Dropping the trigger lets the next case, and the final save, run on a working file.
        ExecSql(data.Database(), {"DROP TRIGGER t"});
    }
    ASSERT_TRUE(db.SaveTable(sites)); // the edit was kept for the next save
    // The final save writes exactly one entry, for the kept change.
    EXPECT_EQ(Entries(data.Database()).size(), before + 1);
}

TEST(AuditTrail, ChangesToResultsCarryTheReasonGivenOrSayWhyNone) {
    DataDir data;
    CW32ScriptedPrompt prompt;
    CQ47Database db(data.Folder());
    AddResult(db, "KA-1", "KA-1-000001");
    ASSERT_TRUE(db.SaveTable(db.Table(TBL_RESULTS)));
    CQ47DatabaseTable& results = db.Table(TBL_RESULTS);
    int asked = 0;
    struct Case {
        const char* name;
        bool askerPresent, askOn, answer;
        const char* reason;
        const char* recorded; // nullptr: nothing saved
    };
    const Case cases[] = {
        {"a reason given", true, true, true, "Typing error corrected", "Typing error corrected"},
        {"the person cancels", true, true, false, "", nullptr},
        {"no one to ask", false, true, true, "", "not asked: no one at the screen"},
        {"asking turned off", true, false, true, "never used", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(db.SetAskReasonForResults(c.askOn));
        asked = 0;
        // The asker captures asked and the loop's case by reference, so it is replaced in each
        // pass and cleared after the loop.
        if (c.askerPresent)
            SetAuditReasonAsker([&](const QString& table, QString& reason) {
                ++asked;
                EXPECT_EQ(table, "Results");
                reason = QLatin1String(c.reason);
                return c.answer;
            });
        else
            SetAuditReasonAsker({});
        // n numbers the notes, so each save changes Notes and the old value is the previous case's
        // note.
        const QString note = QStringLiteral("note %1").arg(++n);
        results.SetValue(0, "Notes", note);
        const int before = int(Entries(data.Database()).size());
        // The save fails only when the person cancels, and then nothing is recorded.
        EXPECT_EQ(db.SaveTable(results), c.recorded != nullptr);
        EXPECT_EQ(asked, c.askerPresent && c.askOn ? 1 : 0);
        const QStringList added = Entries(data.Database()).mid(before);
        if (c.recorded)
            EXPECT_EQ(added, QStringList(
                                 {QStringLiteral("change Results %1 Notes: %2 -> %3 [%4]")
                                      .arg(results.GetValue(0, "UID"))
                                      .arg(n > 1 ? QStringLiteral("note %1").arg(n - 1) : QString())
                                      .arg(note, QLatin1String(c.recorded))}));
        else
            EXPECT_TRUE(added.isEmpty());
        // Example: the cancel case leaves n at 2 with "note 2" unsaved. Restoring "note 1",
        // clearing both change flags and dropping n to 1 lets the next case save "note 2" over
        // "note 1".
        if (!c.recorded) { // the edit stays for a later save; take it back
            results.SetValue(0, "Notes", QStringLiteral("note %1").arg(n - 1));
            results.m_bChanged = false;
            results.GetRecord(0).m_bChanged = false;
            --n;
        }
    }
    // Cleared so the asker's captures are never used after this test.
    SetAuditReasonAsker({});
    // The cases turn asking on three times and then off, and this turns it back on. Only the two
    // real changes show up as setting entries.
    ASSERT_TRUE(db.SetAskReasonForResults(true));
    EXPECT_TRUE(db.AskReasonForResults());
    // Turning the question off and on is recorded.
    EXPECT_EQ(Column(data.Database(),
                     "SELECT OldValue || '>' || NewValue FROM AuditTrail WHERE Action = 'setting' "
                     "ORDER BY Seq"),
              QStringList({"1>0", "0>1"}));
}

TEST(AuditTrail, AnOlderFileGetsTheTrailOnOpeningAndAnUpgradeKeepsIt) {
    DataDir data;
    { CQ47Database db(data.Folder()); }
    // A file from before the trail.
    ExecSql(data.Database(),
            {"DROP TABLE AuditTrail", "DROP TABLE CorrectiveActions", "DROP TABLE AuditOptions"});
    {
        CQ47Database db(data.Folder());
        // Opening the older file must not ask to quit, and it adds the trail table and both of its
        // triggers.
        ASSERT_FALSE(db.QuitRequested());
    }
    EXPECT_EQ(Column(data.Database(), "SELECT count(*) FROM sqlite_master WHERE name IN "
                                      "('AuditTrail', 'AuditTrailNoUpdate', 'AuditTrailNoDelete')"),
              QStringList({"3"}));
    AppendSome(data.Database(), 3);
    // Marking the file as an older version makes the next opening upgrade it, which the scripted
    // Ok confirms.
    ExecSql(data.Database(), {"UPDATE Settings SET DBVersion = '105002' WHERE UID = 1"});
    {
        CW32ScriptedPrompt prompt;
        prompt.Answer(W32Answer::Ok);
        CQ47Database db(data.Folder());
        EXPECT_TRUE(db.Replaced());
    }
    // The upgrade keeps the three entries and adds a fourth, from version 105002 to 106001.
    EXPECT_EQ(Column(data.Database(), "SELECT NewValue FROM AuditTrail ORDER BY Seq"),
              QStringList({"entry 1", "entry 2", "entry 3", "106001"}));
    EXPECT_EQ(Column(data.Database(), "SELECT Action || ' ' || OldValue FROM AuditTrail WHERE "
                                      "Seq = 4"),
              QStringList({"database upgrade 105002"}));
    const AuditCheck check = Verify(data.Database());
    EXPECT_TRUE(check.m_bIntact) << qPrintable(check.m_strWhy);
    EXPECT_EQ(check.m_nEntries, 4);
}

TEST(AuditTrail, VerifyNamesTheFirstEntryOfEachKindOfTampering) {
    struct Case {
        const char* name;
        QStringList tamper; // run with the triggers dropped
        qint64 broken;
        const char* why;
    };
    // A forged third entry whose hash is right for its own place: only the next one shows it.
    const QString forge =
        "INSERT INTO AuditTrail (Seq, Time, Action, NewValue, Hash) SELECT 3, Time, 'note', "
        "'forged', '%1' FROM AuditTrail WHERE Seq = 2";
    // Removing entry 3 is reported at 4, the first entry after the gap. For an insert among five
    // entries, the two moves turn 3, 4, 5 into 103, 104, 105 and then 4, 5, 6, freeing 3 for the
    // forgery. Entry 4 then fails, because its hash was chained from the real entry 3. Swapping 2
    // and 3 through the spare 100 is caught at 2.
    const Case cases[] = {
        {"an edited entry",
         {"UPDATE AuditTrail SET NewValue = 'edited' WHERE Seq = 3"},
         3,
         "does not match"},
        {"a removed entry", {"DELETE FROM AuditTrail WHERE Seq = 3"}, 4, "entry 3 is missing"},
        {"an inserted entry",
         {"UPDATE AuditTrail SET Seq = Seq + 100 WHERE Seq >= 3",
          "UPDATE AuditTrail SET Seq = Seq - 99 WHERE Seq >= 100", "FORGE"},
         4,
         "does not match"},
        {"two entries swapped",
         {"UPDATE AuditTrail SET Seq = 100 WHERE Seq = 2",
          "UPDATE AuditTrail SET Seq = 2 WHERE Seq = 3",
          "UPDATE AuditTrail SET Seq = 3 WHERE Seq = 100"},
         2,
         "does not match"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataDir data;
        { CQ47Database db(data.Folder()); }
        AppendSome(data.Database(), 5);
        ASSERT_TRUE(Verify(data.Database()).m_bIntact);
        // The triggers that refuse updates and deletes are dropped first, so the tampering
        // statements go through.
        QStringList statements = {"DROP TRIGGER AuditTrailNoUpdate",
                                  "DROP TRIGGER AuditTrailNoDelete"};
        for (const QString& sql : c.tamper) {
            // FORGE is not SQL: it runs the statements gathered so far, then queues an insert of a
            // forged entry 3 whose hash is computed from entry 2's hash.
            if (sql != QLatin1String("FORGE")) {
                statements << sql;
                continue;
            }
            ExecSql(data.Database(), statements);
            statements.clear();
            AuditEntry forged;
            forged.m_nSeq = 3;
            // Read from entry 2, the same row the insert copies Time from, so the hash covers what
            // is stored.
            forged.m_strTime =
                Column(data.Database(), "SELECT Time FROM AuditTrail WHERE Seq = 2")[0];
            forged.m_strAction = "note";
            forged.m_strNewValue = "forged";
            const QString previous =
                Column(data.Database(), "SELECT Hash FROM AuditTrail WHERE Seq = 2")[0];
            statements << forge.arg(AuditHash(previous, forged));
        }
        // Runs whatever is still queued, including the forged insert.
        ExecSql(data.Database(), statements);
        const AuditCheck check = Verify(data.Database());
        EXPECT_FALSE(check.m_bIntact);
        EXPECT_EQ(check.m_nBrokenSeq, c.broken);
        EXPECT_TRUE(check.m_strWhy.contains(QLatin1String(c.why))) << qPrintable(check.m_strWhy);
    }
}

TEST(AuditTrail, TheDocumentedScriptRecomputesTheChain) {
    DataDir data;
    { CQ47Database db(data.Folder()); }
    AppendSome(data.Database(), 3);
    CW32Database db;
    ASSERT_TRUE(db.ConnectFile(true, data.Database()));
    AuditEntry odd;
    odd.m_strAction = "change";
    // Mixes a non-ASCII letter, a colon, a comma, a newline and quotes, so the script must hash
    // such text as the program does.
    odd.m_strOldValue = "Zoë, 1:2,\n\"quoted\"";
    ASSERT_TRUE(AppendAuditEntry(db, odd, nullptr));
    db.Disconnect();
    const QString script = qEnvironmentVariable("PQ47_SOURCE_DIR") + "/scripts/audit-chain.py";
    // Untouched, the script must exit 0; once the odd entry, Seq 4, is edited, it must exit 1.
    for (bool tampered : {false, true}) {
        if (tampered)
            ExecSql(data.Database(), {"DROP TRIGGER AuditTrailNoUpdate",
                                      "UPDATE AuditTrail SET OldValue = 'Zoe' WHERE Seq = 4"});
        QProcess python;
        python.start("python3", {script, data.Database()});
        ASSERT_TRUE(python.waitForFinished(30000));
        EXPECT_EQ(python.exitCode(), tampered ? 1 : 0) << python.readAllStandardError().constData();
    }
}

TEST(AuditTrail, TheOemMergeNotesItselfInTheMergedFile) {
    DataDir data;
    data.dir.Copy(CTestDir::TemplatePath(), "source.mdb");
    // The source holds a single result to merge.
    ExecSql(data.dir.Path("source.mdb"),
            {"INSERT INTO Results (UID, ResultID) VALUES (5, 'KA-1/000001-000005')"});
    QString error;
    ASSERT_TRUE(CQ47Database::DatabaseMerge(data.dir.Path("merged.mdb"),
                                            data.dir.Path("Default.mdb"),
                                            data.dir.Path("source.mdb"), data.dir.Path(), &error))
        << qPrintable(error);
    // The merged file's trail holds one entry naming the merged source file, and its chain checks.
    EXPECT_EQ(
        Column(data.dir.Path("merged.mdb"), "SELECT Action || ' ' || NewValue FROM AuditTrail"),
        QStringList({"dbmerge merged " + data.dir.Path("source.mdb")}));
    EXPECT_TRUE(Verify(data.dir.Path("merged.mdb")).m_bIntact);
}
