// pq47ctl audit and action run as processes on a data folder of their own.
#include "app/CtlProcess.h"
#include "common/Poppler.h"
#include "common/TempDir.h"
#include "db/AuditTrail.h"
#include "db/DbFixture.h"
#include "db/W32Database.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
class CtlAuditTest : public ::testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(m_dir.Path("nousb"));
        ASSERT_EQ(Run({"info"}), 0) << qPrintable(m_strErr); // makes Database.mdb
        ExecSql(Database(),
                {"INSERT INTO Results (UID, ResultID, Status) VALUES (5, 'KA-1/000001-000005', "
                 "'3')",
                 "INSERT INTO Results (UID, ResultID, Status) VALUES (6, 'KA-1/000001-000006', "
                 "'2')",
                 "INSERT INTO Results (UID, ResultID, Status) VALUES (7, 'KA-1/000001-000007', "
                 "'1')"});
    }
    int Run(const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PQ47_VIRTUAL_USB_DIR", m_dir.Path("nousb"));
        env.insert("XDG_RUNTIME_DIR", m_dir.Path());
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_dir.Path());
        p.start(CtlProgram(), QStringList{"--data-dir", m_dir.Path("data")} + args);
        return FinishCtl(p, &m_strOut, &m_strErr);
    }
    QString Database() const { return m_dir.Path("data/Database.mdb"); }

    CTestDir m_dir;
    QString m_strOut, m_strErr;
};
} // namespace

TEST_F(CtlAuditTest, ActionsAreAddedToCautionsAndFailsOnlyAndListedAsOpenUntilThen) {
    ASSERT_EQ(Run({"action", "list", "--open"}), 0) << qPrintable(m_strErr);
    EXPECT_EQ(m_strOut, "KA-1/000001-000005\tFail\nKA-1/000001-000006\tCaution\n");
    struct Case {
        QStringList args;
        int exit;
        const char* says; // in stderr on refusal, stdout on success
    };
    const Case cases[] = {
        {{"ka-1/000001-000005", "--action", "Re-cleaned the slicer", "--category", "re-cleaned",
          "--retest", "KA-1/000001-000007"},
         0,
         "Recorded corrective action 1 for KA-1/000001-000005"},
        {{"KA-1/000001-000007", "--action", "x"}, 1, "neither a Caution nor a Fail"},
        {{"KA-1/000009-000009", "--action", "x"}, 1, "no result KA-1/000009-000009"},
        {{"KA-1/000001-000006", "--action", " "}, 1, "the action is empty"},
        {{"KA-1/000001-000006", "--action", "x", "--category", "prayed"}, 1, "unknown category"},
        {{"KA-1/000001-000006", "--action", "x", "--retest", "nope"}, 1, "no retest result nope"},
        {{"KA-1/000001-000006"}, 64, "usage: pq47ctl action add"},
        {{"KA-1/000001-000006", "--action", "Retrained", "--category", "re-trained"},
         0,
         "Recorded corrective action 2 for KA-1/000001-000006"},
        {{"KA-1/000001-000006", "--action", "Checked again"},
         0,
         "Recorded corrective action 3 for KA-1/000001-000006"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(' ')));
        EXPECT_EQ(Run(QStringList{"action", "add"} + c.args), c.exit) << qPrintable(m_strErr);
        const QString text = c.exit == 0 ? m_strOut : m_strErr;
        EXPECT_TRUE(text.contains(QLatin1String(c.says))) << qPrintable(text);
    }
    ASSERT_EQ(Run({"action", "list", "--open"}), 0);
    EXPECT_EQ(m_strOut, "");
    ASSERT_EQ(Run({"action", "list"}), 0);
    const QStringList lines = m_strOut.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("KA-1/000001-000005\t"));
    EXPECT_TRUE(lines[0].endsWith("\tre-cleaned\tRe-cleaned the slicer\tKA-1/000001-000007"));
    EXPECT_TRUE(lines[2].endsWith("\tother\tChecked again\t")) << qPrintable(lines[2]);
    // Each action is in the trail, and the trail is whole.
    EXPECT_EQ(QueryColumn(Database(), "SELECT NewValue FROM AuditTrail WHERE Action = "
                                      "'corrective action' ORDER BY Seq"),
              QStringList({"KA-1/000001-000005: Re-cleaned the slicer (re-cleaned); retest "
                           "KA-1/000001-000007",
                           "KA-1/000001-000006: Retrained (re-trained)",
                           "KA-1/000001-000006: Checked again (other)"}));
    ASSERT_EQ(Run({"audit", "verify"}), 0) << qPrintable(m_strErr);
    EXPECT_EQ(m_strOut, "Audit trail intact: 3 entries.\n");
}

TEST_F(CtlAuditTest, VerifyFailsNamingTheEntryAndExportWritesTheChosenEntries) {
    ExecSql(Database(),
            {"INSERT INTO Results (UID, ResultID, Status) VALUES (8, 'KA-2/1-1', '3')"});
    for (const char* id : {"KA-1/000001-000005", "KA-1/000001-000006", "KA-2/1-1"})
        ASSERT_EQ(Run({"action", "add", id, "--action", "Wiped, rinsed"}), 0);
    // Entries of another day and table, written as an older program would have.
    ExecSql(Database(), {"DROP TRIGGER AuditTrailNoUpdate",
                         "UPDATE AuditTrail SET Time = '2026-01-02T10:00:00Z', TableName = "
                         "'Sites' WHERE Seq = 1"});
    EXPECT_EQ(Run({"audit", "verify"}), 1);
    EXPECT_EQ(m_strErr.trimmed(), "Audit trail broken at entry 1: entry 1 does not match its "
                                  "hash: it or an entry before it was changed.");
    const QString csv = m_dir.Path("trail.csv");
    struct Case {
        QStringList options;
        QStringList seqs;
    };
    const Case cases[] = {
        {{}, {"1", "2", "3"}},
        {{"--from", "2026-01-03"}, {"2", "3"}},
        {{"--to", "2026-01-02"}, {"1"}},
        {{"--table", "CorrectiveActions"}, {"2", "3"}},
        {{"--from", "2026-01-01", "--to", "2026-01-01"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.options.join(' ')));
        ASSERT_EQ(Run(QStringList{"audit", "export", csv} + c.options), 0) << qPrintable(m_strErr);
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QStringList rows = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_TRUE(rows.takeFirst().startsWith("Seq,Time,OsUser,AppUser,Host,Program,Action,"));
        QStringList seqs;
        for (const QString& row : rows) {
            seqs << row.section(',', 0, 0);
            EXPECT_TRUE(row.contains(": Wiped, rinsed (other)\"")) << qPrintable(row);
        }
        EXPECT_EQ(seqs, c.seqs);
    }
    const QStringList refused[] = {{"export", csv, "--from", "yesterday"},
                                   {"export", csv, "--colour", "red"},
                                   {"export"},
                                   {"rewrite"}};
    for (const QStringList& args : refused)
        EXPECT_EQ(Run(QStringList{"audit"} + args), 64) << qPrintable(args.join(' '));
    // Nothing is written onto the database itself.
    EXPECT_EQ(Run({"audit", "export", Database()}), 1);
    EXPECT_TRUE(m_strErr.contains("cannot be written")) << qPrintable(m_strErr);
    EXPECT_EQ(QueryColumn(Database(), "SELECT count(*) FROM AuditTrail"), QStringList({"3"}));
}

// The PDF export reads back as text: the chosen entries only, on landscape pages with the
// title, the range and "Page k of n" on each, and whether the whole chain checks.
TEST_F(CtlAuditTest, PdfExportHoldsTheChosenEntriesOnNumberedPages) {
    {
        CW32Database db;
        ASSERT_TRUE(db.ConnectFile(true, Database()));
        std::vector<AuditEntry> entries;
        for (int i = 1; i <= 120; ++i) {
            AuditEntry e;
            e.m_strAction = "change";
            e.m_strTable = i % 4 == 0 ? "Sites" : "Results";
            e.m_strRecordKey = QString::number(i);
            e.m_strField = "Notes";
            e.m_strOldValue = QString("Grüße %1").arg(i);
            e.m_strNewValue = QString("checked %1").arg(i);
            e.m_strReason = "Typing error";
            entries.push_back(e);
        }
        QString error;
        ASSERT_TRUE(AppendAuditEntries(db, entries, &error)) << qPrintable(error);
    }
    const QString pdf = m_dir.Path("trail.pdf");
    ASSERT_EQ(Run({"audit", "export", pdf, "--table", "Sites"}), 0) << qPrintable(m_strErr);
    EXPECT_EQ(m_strOut, "Exported 30 audit entries to " + pdf + "\n");
    ASSERT_EQ(Run({"audit", "export", pdf, "--table", "Results"}), 0) << qPrintable(m_strErr);
    EXPECT_EQ(m_strOut, "Exported 90 audit entries to " + pdf + "\n");
    const QString info = Poppler("pdfinfo", {pdf});
    const QRegularExpressionMatch size =
        QRegularExpression("Page size:\\s+([\\d.]+) x ([\\d.]+) pts").match(info);
    ASSERT_TRUE(size.hasMatch()) << qPrintable(info);
    EXPECT_GT(size.captured(1).toDouble(), size.captured(2).toDouble()); // landscape
    const int pages = QRegularExpression("Pages:\\s+(\\d+)").match(info).captured(1).toInt();
    ASSERT_GE(pages, 2);
    QString all;
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        const QString text = Poppler(
            "pdftotext", {"-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
        EXPECT_TRUE(text.contains("Audit trail")) << qPrintable(text);
        EXPECT_TRUE(text.contains(QString("Page %1 of %2").arg(page).arg(pages)))
            << qPrintable(text);
        all += text;
    }
    EXPECT_TRUE(all.contains("chain of hashes is intact over 120 entries")) << qPrintable(all);
    EXPECT_TRUE(all.contains("table: Results"));
    for (int i : {1, 2, 3, 5, 119}) {
        EXPECT_TRUE(all.contains(QString("Grüße %1\n").arg(i)) ||
                    all.contains(QString("Grüße %1 ").arg(i)))
            << i;
        EXPECT_TRUE(all.contains(QString("checked %1").arg(i))) << i;
    }
    EXPECT_FALSE(all.contains("Grüße 4\n") || all.contains("Grüße 4 ") ||
                 all.contains("Grüße 120"));

    // An edited entry: the pages say the chain is broken, and where.
    ExecSql(Database(), {"DROP TRIGGER AuditTrailNoUpdate",
                         "UPDATE AuditTrail SET NewValue = 'forged' WHERE Seq = 7"});
    ASSERT_EQ(Run({"audit", "export", pdf}), 0) << qPrintable(m_strErr);
    const QString broken = Poppler("pdftotext", {"-f", "1", "-l", "1", pdf, "-"});
    EXPECT_TRUE(broken.contains("BROKEN (entry 7 does not match its hash")) << qPrintable(broken);
}
