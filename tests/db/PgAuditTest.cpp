// The audit trail on a PostgreSQL server: two PCs saving at once, the trail's guards, and an
// upgrade that keeps it.
#include "common/SharedPgServer.h"
#include "db/AuditTrail.h"
#include "db/CorrectiveActions.h"
#include "db/DbFixture.h"
#include "db/Q47Database.h"
#include "db/ServerCopy.h"
#include "platform/AppValues.h"
#include "platform/W32Prompt.h"

#include <QProcess>

namespace {
// Creates an empty server database with a name unique within this process (audit1, audit2, ...)
// and builds the application schema on it with InitServer, so each test starts from its own trail.
// The static counter keeps names distinct only inside one test program.
QString NewApplicationDatabase() {
    static int next = 0;
    const QString target = SharedPgServer().CreateDatabase(QStringLiteral("audit%1").arg(++next));
    QString error;
    EXPECT_TRUE(CQ47Database::InitServer(target, &error)) << qPrintable(error);
    return target;
}

QString Db(const QString& target) {
    return target.section('?', 0, 0).section('/', -1);
}

// Runs SQL through the shared server on this test's database and returns the output. When ok is
// given it receives whether the statement succeeded, which the guard test uses to see a refusal.
QString Psql(const QString& target, const QString& sql, bool* ok = nullptr) {
    return SharedPgServer().Psql(Db(target), sql, ok);
}

// Opens a read-only connection (first argument false) and checks the whole hash chain of the
// trail. The result says whether the trail is intact, why not, and how many entries it has.
AuditCheck Verify(const QString& target) {
    CW32Database db;
    EXPECT_TRUE(db.ConnectServer(false, target)) << qPrintable(db.LastError());
    return VerifyAuditTrail(db);
}
} // namespace

// Two worker processes each save 40 changes to their own Sites row at the same time. The trail
// must still verify as one unbroken chain of 80 entries, so concurrent appends neither lose an
// entry nor fork the chain.
TEST(PgAudit, TwoWritersSavingAtOnceMakeOneUnbrokenChain) {
    const QString target = NewApplicationDatabase();
    // Gives each worker its own row, named by the second argument it is started with.
    Psql(target, "INSERT INTO \"Sites\" (\"UID\", \"Name\") VALUES (2, 'a'), (3, 'b')");
    const QString worker = qEnvironmentVariable("PQ47_TEST_BIN") + "/tests/db/audit_worker";
    QProcess a, b;
    a.start(worker, {target, "2", "40"});
    b.start(worker, {target, "3", "40"});
    ASSERT_TRUE(a.waitForFinished(120000) && b.waitForFinished(120000));
    // A sum of zero means neither worker failed; otherwise both workers' stderr is shown.
    ASSERT_EQ(a.exitCode() + b.exitCode(), 0)
        << a.readAllStandardError().constData() << b.readAllStandardError().constData();
    const AuditCheck check = Verify(target);
    EXPECT_TRUE(check.m_bIntact) << qPrintable(check.m_strWhy);
    EXPECT_EQ(check.m_nEntries, 80);
    // Both writers' saves are in it, each with its old and new value.
    EXPECT_EQ(Psql(target, "SELECT count(*) FROM \"AuditTrail\" WHERE \"RecordKey\" = '2' AND "
                           "\"OldValue\" = 'Site 2 pass 38' AND \"NewValue\" = 'Site 2 pass 39'"),
              "1");
    // Exactly two record keys, so no entry names anything but the two sites.
    EXPECT_EQ(Psql(target, "SELECT count(DISTINCT \"RecordKey\") FROM \"AuditTrail\""), "2");
}

// Direct SQL must not be able to change, delete or truncate trail entries, or update corrective
// actions. A role set up with only insert and read rights must still append and verify after the
// no-change trigger is gone, because its missing privileges refuse the changes on their own.
TEST(PgAudit, TheTrailRefusesChangesAndTheAppRoleMayOnlyAddAndRead) {
    const QString target = NewApplicationDatabase();
    {
        CW32Database db;
        ASSERT_TRUE(db.ConnectServer(true, target));
        AuditEntry entry;
        entry.m_strAction = "note";
        // One entry, so the count afterwards shows that the refused statements removed nothing.
        ASSERT_TRUE(AppendAuditEntry(db, entry, nullptr));
    }
    // The fourth statement inserts a row before updating, so the update meets a real row rather
    // than an empty table.
    for (const char* sql : {"UPDATE \"AuditTrail\" SET \"NewValue\" = 'x'",
                            "DELETE FROM \"AuditTrail\"", "TRUNCATE \"AuditTrail\"",
                            "INSERT INTO \"CorrectiveActions\" (\"UID\") VALUES (1); UPDATE "
                            "\"CorrectiveActions\" SET \"Action\" = 'x'"}) {
        bool ok = true;
        Psql(target, sql, &ok);
        EXPECT_FALSE(ok) << sql;
    }
    // Still only the one entry, so none of the four statements took effect.
    EXPECT_EQ(Psql(target, "SELECT count(*) FROM \"AuditTrail\""), "1");
    // The role of the README's set-up: inserting and reading only, also with the trigger gone.
    bool ok = false;
    // Dropping the trigger leaves the role's revoked privileges as the only thing stopping updates
    // below.
    Psql(target,
         "CREATE ROLE pcs LOGIN; GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA "
         "public TO pcs; REVOKE UPDATE, DELETE, TRUNCATE ON \"AuditTrail\", "
         "\"CorrectiveActions\" FROM pcs; DROP TRIGGER \"AuditTrailNoChange\" ON \"AuditTrail\"",
         &ok);
    ASSERT_TRUE(ok);
    // Keeps everything before the first "&user=" and appends the new user, so any parameters that
    // followed the old user are dropped.
    const QString pcs = target.section("&user=", 0, 0) + "&user=pcs";
    CW32Database db;
    ASSERT_TRUE(db.ConnectServer(true, pcs)) << qPrintable(db.LastError()) << qPrintable(pcs);
    AuditEntry entry;
    entry.m_strAction = "note";
    QString error;
    EXPECT_TRUE(AppendAuditEntry(db, entry, &error)) << qPrintable(error);
    EXPECT_FALSE(db.QueryAction("UPDATE \"AuditTrail\" SET \"NewValue\" = 'x'"));
    EXPECT_FALSE(db.QueryAction("DELETE FROM \"AuditTrail\""));
    const AuditCheck check = VerifyAuditTrail(db);
    EXPECT_TRUE(check.m_bIntact) << qPrintable(check.m_strWhy);
    // The entry appended before the role existed plus the one just appended as pcs.
    EXPECT_EQ(check.m_nEntries, 2);
    // Roles belong to the whole cluster, not one database, so the role is removed for other tests
    // on the shared server.
    Psql(target, "DROP OWNED BY pcs; DROP ROLE pcs");
}

// Saves once so the trail holds entries, then sets the stored version back and reopens. The
// upgrade must keep every earlier entry, add exactly one entry describing itself, and leave the
// chain intact.
TEST(PgAudit, AnUpgradeOnTheServerKeepsTheTrailAndAddsOneEntry) {
    const QString target = NewApplicationDatabase();
    CTestDir dir;
    dir.Copy(CTestDir::TemplatePath(), "Default.mdb");
    // Points the application at the server instead of a file. It is cleared again below so later
    // tests in this process use files.
    CAppValues::Get().m_strDatabase = target;
    {
        CW32ScriptedPrompt prompt;
        CQ47Database db(dir.Path());
        ASSERT_FALSE(db.QuitRequested());
        CQ47DatabaseTable& sites = db.Table(TBL_SITES);
        sites.SetValue(db.AddRecord(sites), "Name", "East Wing");
        ASSERT_TRUE(db.SaveAll());
    }
    const QString before = Psql(target, "SELECT count(*) FROM \"AuditTrail\"");
    ASSERT_NE(before, "0");
    // Makes the stored version older than the template's 106001, so the next open has an upgrade
    // to make.
    Psql(target, "UPDATE \"Settings\" SET \"DBVersion\"='105002' WHERE \"UID\"=1");
    {
        CW32ScriptedPrompt prompt;
        prompt.Answer(W32Answer::Ok);
        CQ47Database db(dir.Path());
        EXPECT_TRUE(db.Replaced());
    }
    CAppValues::Get().m_strDatabase.clear();
    // The new count minus one equals the earlier count, so exactly one entry was added.
    EXPECT_EQ(Psql(target, "SELECT count(*) - 1 FROM \"AuditTrail\""), before);
    // The newest entry by Seq names the action, the old version and the new version, joined by
    // spaces.
    EXPECT_EQ(Psql(target, "SELECT \"Action\" || ' ' || \"OldValue\" || ' ' || \"NewValue\" FROM "
                           "\"AuditTrail\" ORDER BY \"Seq\" DESC LIMIT 1"),
              "database upgrade 105002 106001");
    const AuditCheck check = Verify(target);
    EXPECT_TRUE(check.m_bIntact) << qPrintable(check.m_strWhy);
}

// Copies a file database holding one extra result onto the server. The copy must appear in the
// trail with the source path as its old value and a per-table tally in its new value, and the
// chain must still verify.
TEST(PgAudit, ACopyOfAFileOntoTheServerIsOneEntryOfTheServersTrail) {
    const QString target = NewApplicationDatabase();
    CTestDir dir;
    dir.Copy(CTestDir::TemplatePath(), "Database.mdb");
    ExecSql(dir.Path("Database.mdb"),
            {"INSERT INTO Results (UID, ResultID) VALUES (5, 'KA-1/000001-000005')"});
    const CQ47CopyReport report = Q47CopyToServer(dir.Path("Database.mdb"), target);
    ASSERT_EQ(report.m_outcome, CQ47CopyReport::Done) << qPrintable(report.m_strError);
    EXPECT_EQ(Psql(target, "SELECT \"Action\" || ' ' || \"OldValue\" FROM \"AuditTrail\""),
              "db copy " + dir.Path("Database.mdb"));
    EXPECT_TRUE(Psql(target, "SELECT \"NewValue\" FROM \"AuditTrail\"")
                    .contains("Results 1 added, 0 already there"));
    EXPECT_TRUE(Verify(target).m_bIntact);
}
