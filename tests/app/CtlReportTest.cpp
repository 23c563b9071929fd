// pq47ctl report run as a process over a small hand-made set of results, once on an SQLite file
// and once on a private PostgreSQL server; every figure below was worked out by hand from the
// fixture.
#include "app/ReportFixture.h"
#include "common/SharedPgServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {
// Joins the lines with CRLF and ends the last line with one too, for example {"a","b"} becomes
// "a\r\nb\r\n".
QString Csv(const QStringList& lines) {
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// One report run with the exact CSV it must print. A null undated means stderr must stay empty.
struct Case {
    QStringList args;
    QStringList csv;     // header and rows
    const char* undated; // the stderr line
};

const char* kTwoUndated = "2 results without a valid date left out";

// PassRate is Pass out of Pass+Caution+Fail, with Other left out. ÉTAGE 2 in 2026-03 has 1 of 3
// tests passing but the other 2 are Other, giving 100.0. In 2026-05 it has only Other, so the rate
// is blank. "ÉTAGE 2" and "étage 2" group apart, while --site "usine SÜD" finds "Usine Süd". Weeks
// are ISO weeks: 2027-01-01 falls in 2026-W53. --from and --to include whole days. Sites holding a
// comma are quoted.
const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {{"summary"},
         {"Site,Location,Period,Tests,Pass,Caution,Fail,Other,PassRate",
          "\"Plant Nord, Hall 1\",Sink,2026-12,3,1,1,1,0,33.3",
          "\"Plant Nord, Hall 1\",Sink,2027-01,4,1,0,3,0,25.0",
          "\"Plant Nord, Hall 1\",ÉTAGE 2,2026-03,3,1,0,0,2,100.0",
          "\"Plant Nord, Hall 1\",ÉTAGE 2,2026-04,1,1,0,0,0,100.0",
          "\"Plant Nord, Hall 1\",ÉTAGE 2,2026-05,1,0,0,0,1,",
          "\"Plant Nord, Hall 1\",étage 2,2026-03,1,0,0,1,0,0.0",
          "Usine Süd,Sink,2026-11,1,0,0,1,0,0.0", "Usine Süd,Sink,2026-12,3,1,0,1,1,50.0",
          "Usine Süd,Sink,2027-01,1,0,1,0,0,0.0"},
         kTwoUndated},
        {{"summary", "--period", "week"},
         {"Site,Location,Period,Tests,Pass,Caution,Fail,Other,PassRate",
          "\"Plant Nord, Hall 1\",Sink,2026-W53,5,1,1,3,0,20.0",
          "\"Plant Nord, Hall 1\",Sink,2027-W01,2,1,0,1,0,50.0",
          "\"Plant Nord, Hall 1\",ÉTAGE 2,2026-W11,3,1,0,0,2,100.0",
          "\"Plant Nord, Hall 1\",ÉTAGE 2,2026-W14,1,1,0,0,0,100.0",
          "\"Plant Nord, Hall 1\",ÉTAGE 2,2026-W19,1,0,0,0,1,",
          "\"Plant Nord, Hall 1\",étage 2,2026-W11,1,0,0,1,0,0.0",
          "Usine Süd,Sink,2026-W49,3,1,0,2,0,33.3", "Usine Süd,Sink,2026-W53,2,0,1,0,1,0.0"},
         kTwoUndated},
        {{"summary", "--by", "site", "--period", "year"},
         {"Site,Period,Tests,Pass,Caution,Fail,Other,PassRate",
          "\"Plant Nord, Hall 1\",2026,9,3,1,2,3,50.0",
          "\"Plant Nord, Hall 1\",2027,4,1,0,3,0,25.0", "Usine Süd,2026,4,1,0,2,1,33.3",
          "Usine Süd,2027,1,0,1,0,0,0.0"},
         kTwoUndated},
        {{"summary", "--by", "user", "--period", "none"},
         {"User,Period,Tests,Pass,Caution,Fail,Other,PassRate", "ann,all,13,4,2,4,3,40.0",
          "Bob,all,5,1,0,3,1,25.0"},
         kTwoUndated},
        {{"summary", "--by", "protocol", "--period", "day", "--from", "2027-01-03", "--to",
          "2027-01-04"},
         {"Protocol,Period,Tests,Pass,Caution,Fail,Other,PassRate",
          "Allergen,2027-01-04,1,1,0,0,0,100.0", "ATP,2027-01-03,1,0,0,1,0,0.0",
          "ATP,2027-01-04,1,0,0,1,0,0.0"},
         kTwoUndated},
        {{"summary", "--by", "unit", "--site", "usine SÜD"},
         {"Unit,Period,Tests,Pass,Caution,Fail,Other,PassRate", "11,2026-11,1,0,0,1,0,0.0",
          "11,2026-12,3,1,0,1,1,50.0", "11,2027-01,1,0,1,0,0,0.0"},
         "1 result without a valid date left out"},
        {{"trend", "--location", "sink", "--site", "usine SÜD", "--protocol", "atp"},
         {"ResultID,Date,Site,Location,Protocol,Result,Units,Status,Band,LowerLimit,UpperLimit",
          "11-000008,2026-11-30 15:00,Usine Süd,Sink,ATP,150,RLU,Bad,Red,10,100",
          "11-000000,2026-12-01 08:00,Usine Süd,Sink,ATP,200,RLU,Bad,Red,10,100",
          "11-000009,2026-12-01 08:00,Usine Süd,Sink,ATP,7,RLU,Good,Green,10,100",
          "11-000010,2026-12-31 11:59,Usine Süd,Sink,ATP,,RLU,Flagged,,10,100",
          "11-000011,2027-01-01 00:00,Usine Süd,Sink,ATP,60,RLU,Uncertain,Amber,10,100"},
         "1 result without a valid date left out"},
        {{"trend", "--location", "étage 2", "--to", "2026-03-14"},
         {"ResultID,Date,Site,Location,Protocol,Result,Units,Status,Band,LowerLimit,UpperLimit",
          "11-000012,2026-03-14 09:05,\"Plant Nord, Hall 1\",ÉTAGE 2,ATP,3,RLU,Good,Green,10,100",
          "11-000013,2026-03-14 09:30,\"Plant Nord, Hall 1\",ÉTAGE 2,ATP,,RLU,None,,10,100",
          "11-000014,2026-03-14 10:00,\"Plant Nord, Hall 1\",ÉTAGE 2,ATP,,RLU,Invalid,,10,100"},
         nullptr},
        {{"failures"},
         {"ResultID,Date,Site,Location,Protocol,Result,Band,RetestResultID,RetestDate,"
          "RetestStatus,Closed",
          "11-000016,2026-03-15 10:00,\"Plant Nord, Hall 1\",étage 2,ATP,900,'=Red,,,,no",
          "11-000008,2026-11-30 15:00,Usine Süd,Sink,ATP,150,Red,11-000000,2026-12-01 "
          "08:00,Bad,yes",
          "11-000000,2026-12-01 08:00,Usine Süd,Sink,ATP,200,Red,11-000009,2026-12-01 "
          "08:00,Good,yes",
          "11-000001,2026-12-28 10:00,\"Plant Nord, Hall 1\",Sink,ATP,250,Red,11-000002,"
          "2026-12-29 10:00,Uncertain,yes",
          "11-000004,2027-01-02 12:00,\"Plant Nord, Hall 1\",Sink,ATP,300,Red,11-000005,"
          "2027-01-03 12:00,Bad,no",
          "11-000005,2027-01-03 12:00,\"Plant Nord, Hall 1\",Sink,ATP,400,Red,11-000006,"
          "2027-01-04 12:00,Bad,no",
          "11-000006,2027-01-04 12:00,\"Plant Nord, Hall 1\",Sink,ATP,500,Red,,,,no"},
         kTwoUndated},
        // The follow-up is found beyond the range's end.
        {{"failures", "--from", "2026-12-01", "--to", "2026-12-28"},
         {"ResultID,Date,Site,Location,Protocol,Result,Band,RetestResultID,RetestDate,"
          "RetestStatus,Closed",
          "11-000000,2026-12-01 08:00,Usine Süd,Sink,ATP,200,Red,11-000009,2026-12-01 "
          "08:00,Good,yes",
          "11-000001,2026-12-28 10:00,\"Plant Nord, Hall 1\",Sink,ATP,250,Red,11-000002,"
          "2026-12-29 10:00,Uncertain,yes"},
         kTwoUndated},
        {{"worst"},
         {"Site,Location,Tests,Fail,FailRate,RepeatFails,LastFail",
          "\"Plant Nord, Hall 1\",étage 2,1,1,100.0,0,2026-03-15 10:00",
          "\"Plant Nord, Hall 1\",Sink,7,4,57.1,2,2027-01-04 12:00",
          "Usine Süd,Sink,5,2,40.0,1,2026-12-01 08:00",
          "\"Plant Nord, Hall 1\",ÉTAGE 2,5,0,0.0,0,"},
         kTwoUndated},
        {{"worst", "--top", "2"},
         {"Site,Location,Tests,Fail,FailRate,RepeatFails,LastFail",
          "\"Plant Nord, Hall 1\",étage 2,1,1,100.0,0,2026-03-15 10:00",
          "\"Plant Nord, Hall 1\",Sink,7,4,57.1,2,2027-01-04 12:00"},
         kTwoUndated},
        // A Fail whose previous Fail lies before the range is no repeat; equal rates and fails
        // rank by name.
        {{"worst", "--from", "2026-12-01", "--to", "2026-12-31", "--top", "0"},
         {"Site,Location,Tests,Fail,FailRate,RepeatFails,LastFail",
          "\"Plant Nord, Hall 1\",Sink,3,1,33.3,0,2026-12-28 10:00",
          "Usine Süd,Sink,3,1,33.3,0,2026-12-01 08:00"},
         kTwoUndated},
    };
    // Built once on first use and shared by both database tests.
    return cases;
}

class CtlReportTest : public ReportCtlTest {
protected:
    // Every case to standard output: the CSV exactly, and the undated results on stderr.
    void CheckCases(const QString& locale) {
        for (const Case& c : Cases()) {
            SCOPED_TRACE(qPrintable(c.args.join(' ')));
            // "-" sends the CSV to standard output. The locale is passed to the run so that the
            // number format can be checked.
            ASSERT_EQ(Run(QStringList{"report"} + c.args + QStringList{"-"}, locale), 0)
                << qPrintable(m_strErr);
            // The comparison is exact, so row order, the CRLF line ends and the quoting all count.
            EXPECT_EQ(m_strOut, Csv(c.csv));
            if (c.undated)
                EXPECT_EQ(m_strErr.trimmed(), QString::fromUtf8(c.undated));
            else
                EXPECT_EQ(m_strErr, QString());
        }
    }
};

// Under a German locale, rates are still written with a decimal point, for example 33.3, so the
// CSV does not follow the locale.
TEST_F(CtlReportTest, EveryKindOnAnSqliteFileUnderACommaDecimalLocale) {
    MakeFileDatabase();
    CheckCases(QStringLiteral("de_DE.UTF-8"));
}

// The same expected CSV must come from the PostgreSQL database as from the SQLite file.
TEST_F(CtlReportTest, EveryKindOnTheServer) {
    MakeServerDatabase(QStringLiteral("reports"));
    CheckCases(QStringLiteral("C.UTF-8"));
}

// The CSV written to a file must match what "-" printed, and the run must refuse to write over the
// database.
TEST_F(CtlReportTest, AFileIsWrittenWholeBesideAndNeverOverTheDatabase) {
    MakeFileDatabase();
    ASSERT_EQ(Run({"report", "worst", "-"}), 0);
    const QString printed = m_strOut;
    ASSERT_EQ(Run({"report", "worst", "worst.csv"}), 0) << qPrintable(m_strErr);
    QFile written(m_dir.Path("worst.csv"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // The file holds exactly the bytes that were printed, so it has the same CRLF line ends.
    EXPECT_EQ(QString::fromUtf8(bytes), printed);
    // No UTF-8 byte order mark and no "sep=" line come before the header.
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_FALSE(bytes.startsWith("sep="));
    // Only the finished file may remain in the folder, and nothing else whose name starts with
    // "worst.csv".
    EXPECT_EQ(QDir(m_dir.Path()).entryList({"worst.csv*"}, QDir::Files),
              QStringList{"worst.csv"}); // nothing left beside

    const QString db = m_dir.Path("data/Database.mdb");
    // db.csv links to the database. The run must detect that the target is the database and refuse
    // with status 1.
    QFile::link(db, m_dir.Path("db.csv"));
    QFile before(db);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray held = before.readAll();
    EXPECT_EQ(Run({"report", "summary", "db.csv"}), 1);
    EXPECT_TRUE(m_strErr.contains("the database")) << qPrintable(m_strErr);
    QFile after(db);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // The database's bytes are unchanged after the refusal.
    EXPECT_EQ(after.readAll(), held);
}

// Status 64 means a usage error, found before any database is opened. Status 2 means the run could
// not start because there is no database.
TEST_F(CtlReportTest, ExitStatusesAndTheirReasons) {
    struct Expect {
        QStringList args;
        int status;
        const char* says;
    };
    const std::vector<Expect> expectations = {
        {{"report", "best", "-"}, 64, "no report kind best"},
        {{"report", "summary", "--colour", "red", "-"}, 64, "summary has no option --colour"},
        {{"report", "trend", "--by", "site", "-"}, 64, "trend has no option --by"},
        {{"report", "summary", "--from", "2026-02-30", "-"}, 64, "2026-02-30 is no date"},
        {{"report", "summary", "--period", "fortnight", "-"}, 64, "no choice fortnight"},
        {{"report", "worst", "--top", "-1", "-"}, 64, "-1 is no count"},
        {{"report", "trend", "-"}, 64, "trend needs --location"},
        {{"report", "summary"}, 64, "one FILE"},
        {{"report", "summary", "out.txt"}, 64, "must end in .csv or .pdf"},
        {{"report", "pack", "-"}, 64, "the pack is a PDF"},
        {{"report", "pack", "pack.csv"}, 64, "the pack is a PDF"},
        {{"report", "pack", "--top", "3", "out.pdf"}, 64, "pack has no option --top"},
        {{"report", "pack", "--to", "2026-13-01", "out.pdf"}, 64, "2026-13-01 is no date"},
        {{"report", "summary", "-"}, 2, "no database"},
        {{"report", "summary", "out.pdf"}, 2, "no database"},
        {{"report", "pack", "out.pdf"}, 2, "no database"},
    };
    // This test's data folder holds no database, so only the valid command lines get far enough to
    // fail with status 2.
    for (const Expect& e : expectations) { // no database in the data folder
        SCOPED_TRACE(qPrintable(e.args.join(' ')));
        EXPECT_EQ(Run(e.args), e.status);
        EXPECT_TRUE(m_strErr.contains(QString::fromUtf8(e.says))) << qPrintable(m_strErr);
        // No failure, whether usage or database, prints anything on standard output.
        EXPECT_EQ(m_strOut, QString());
    }
    // None of the refused runs, including the ones given out.pdf, may leave that file behind.
    EXPECT_FALSE(QFile::exists(m_dir.Path("out.pdf")));
}
} // namespace
