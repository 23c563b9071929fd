// The pack's one read of the results gives the same tables as the reports' own statements, over
// the hand-made results, on an SQLite file and on the server, for ranges and names that cut
// through follow-ups, week and year edges and names of mixed case.
#include "reports/core/ReportPass.h"
#include "app/ReportFixture.h"
#include "db/W32Database.h"
#include "reports/core/ReportKinds.h"

namespace {
ReportOptions Options(const char* from, const char* to, const char* site = "",
                      const char* location = "", const char* protocol = "") {
    ReportOptions o;
    o.m_from = QDate::fromString(QString::fromLatin1(from), Qt::ISODate);
    o.m_to = QDate::fromString(QString::fromLatin1(to), Qt::ISODate);
    o.m_strSite = QString::fromUtf8(site);
    o.m_strLocation = QString::fromUtf8(location);
    o.m_strProtocol = QString::fromUtf8(protocol);
    return o;
}

const std::vector<ReportOptions>& Cases() {
    static const std::vector<ReportOptions> cases = {
        Options("", ""),
        Options("2026-12-01", "2026-12-28"),    // follow-ups after the range
        Options("2026-12-29", ""),              // Fails before the range left out
        Options("", "2026-12-31", "usine SÜD"), // names in another case
        Options("2026-01-01", "2027-12-31", "", "sink", "atp"),
        Options("2026-03-14", "2026-03-14", "", "étage 2"),
        Options("2028-01-01", "2028-12-31"), // nothing in range
    };
    return cases;
}

ReportTable Made(CW32Database& db, ReportKind kind, ReportOptions options) {
    ReportTable table;
    QString error;
    EXPECT_TRUE(MakeReport(db, kind, options, table, &error)) << qPrintable(error);
    return table;
}

void ExpectSame(const ReportTable& pass, const ReportTable& made) {
    EXPECT_EQ(pass.m_columns, made.m_columns);
    EXPECT_EQ(pass.m_rows, made.m_rows);
    EXPECT_EQ(pass.m_nUndated, made.m_nUndated);
}

class ReportPassTest : public ReportCtlTest {
protected:
    void CheckEveryCase(CW32Database& db) {
        for (const ReportOptions& options : Cases()) {
            SCOPED_TRACE(qPrintable(options.m_from.toString(Qt::ISODate) + " " +
                                    options.m_to.toString(Qt::ISODate) + " " + options.m_strSite +
                                    " " + options.m_strLocation));
            ReportPass pass;
            QString error;
            ASSERT_TRUE(pass.Read(db, options, &error)) << qPrintable(error);
            CheckSummaries(db, pass, options);
            ExpectSame(pass.Failures(), Made(db, ReportKind::Failures, options));
            CheckTrends(db, pass, options);
        }
    }

    void CheckSummaries(CW32Database& db, const ReportPass& pass, ReportOptions options) {
        for (ReportGroup by : {ReportGroup::Location, ReportGroup::Site, ReportGroup::User,
                               ReportGroup::Protocol, ReportGroup::Unit})
            for (ReportPeriod period : {ReportPeriod::None, ReportPeriod::Day, ReportPeriod::Week,
                                        ReportPeriod::Month, ReportPeriod::Year}) {
                options.m_by = by;
                options.m_period = period;
                SCOPED_TRACE(int(by) * 10 + int(period));
                ExpectSame(pass.Summary(by, period), Made(db, ReportKind::Summary, options));
            }
    }

    // Each location's trend: the trend report of its names, narrowed to the exact texts.
    void CheckTrends(CW32Database& db, const ReportPass& pass, ReportOptions options) {
        const ReportTable locations = pass.Summary(ReportGroup::Location, ReportPeriod::None);
        for (const QStringList& location : locations.m_rows) {
            options.m_strSite = location[0];
            options.m_strLocation = location[1];
            ReportTable made = Made(db, ReportKind::Trend, options);
            made.m_rows.removeIf([&](const QStringList& row) {
                return row[2] != location[0] || row[3] != location[1];
            });
            EXPECT_FALSE(made.m_rows.isEmpty());
            const ReportTable trend = pass.Trend(location[0], location[1]);
            EXPECT_EQ(trend.m_columns, made.m_columns);
            EXPECT_EQ(trend.m_rows, made.m_rows);
        }
        EXPECT_TRUE(pass.Trend(QStringLiteral("Nowhere"), QStringLiteral("Sink")).m_rows.isEmpty());
    }
};

TEST_F(ReportPassTest, TheSameTablesAsTheReportsOnAnSqliteFile) {
    MakeFileDatabase();
    CW32Database db;
    ASSERT_TRUE(db.ConnectFile(false, m_dir.Path("data/Database.mdb")));
    CheckEveryCase(db);
}

// A database made before the reports' indexes and opened only for reading has none: the summary
// then counts in one pass over the table, to the same figures.
TEST_F(ReportPassTest, TheSameTablesAsTheReportsOnAnSqliteFileWithoutTheReportsIndexes) {
    MakeFileDatabase();
    {
        CW32Database db;
        ASSERT_TRUE(db.ConnectFile(true, m_dir.Path("data/Database.mdb")));
        ASSERT_TRUE(db.QueryAction("DROP INDEX ResultsDatedByMonth"));
        ASSERT_TRUE(db.QueryAction("DROP INDEX ResultsUndated"));
    }
    CW32Database db;
    ASSERT_TRUE(db.ConnectFile(false, m_dir.Path("data/Database.mdb")));
    CheckEveryCase(db);
}

TEST_F(ReportPassTest, TheSameTablesAsTheReportsOnTheServer) {
    MakeServerDatabase(QStringLiteral("reportpass"));
    CW32Database db;
    ASSERT_TRUE(db.ConnectServer(false, m_strTarget)) << qPrintable(db.LastError());
    CheckEveryCase(db);
}
} // namespace
