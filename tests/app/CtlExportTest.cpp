// pq47ctl export run as a process on a data folder of its own.
#include "app/CtlProcess.h"
#include "common/TempDir.h"
#include "db/DbFixture.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {
class CtlExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Run({"info"}), 0) << qPrintable(m_strErr); // creates Database.mdb
        m_strDb = m_dir.Path("data/Database.mdb");
    }

    int Run(const QStringList& args, const QString& dataDir = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", m_dir.Path());
        env.insert("XDG_CONFIG_HOME", m_dir.Path());
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_dir.Path());
        p.start(CtlProgram(),
                QStringList{"--data-dir", dataDir.isEmpty() ? m_dir.Path("data") : dataDir} + args);
        return FinishCtl(p, &m_strOut, &m_strErr);
    }

    QByteArray Read(const QString& name) {
        QFile file(m_dir.Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Results rows: (UID, ResultID, Location, TimeDate, Status).
    void AddResults(const QList<QStringList>& rows) {
        QStringList sql;
        for (const QStringList& r : rows)
            sql << QStringLiteral("INSERT INTO Results (UID, ResultID, Location, TimeDate, Status, "
                                  "KineticData) VALUES (%1, '%2', '%3', '%4', '%5', '%6')")
                       .arg(r[0], r[1], r[2], r[3], r[4], r.value(5));
        ExecSql(m_strDb, sql);
    }

    void AddFilter(const QString& page, const QString& name, const QString& fields,
                   const QString& filtering, const QString& sorting) {
        ExecSql(m_strDb, {QStringLiteral("INSERT INTO Filters (UID, Page, Name, Fields, Titles, "
                                         "Filtering, Sorting) VALUES (%1, '%2', '%3', '%4', '%4', "
                                         "'%5', '%6')")
                              .arg(++m_nFilter)
                              .arg(page, name, fields, filtering, sorting)});
    }

    CTestDir m_dir;
    QString m_strDb, m_strOut, m_strErr;
    int m_nFilter = 0;
};

TEST_F(CtlExportTest, DefaultViewWritesWhatExportAllDataWrites) {
    ExecSql(m_strDb, {"INSERT INTO Sites (UID, Name, Description, Locked) VALUES (5, 'North', "
                      "'=1+1', '0')"});
    EXPECT_EQ(Run({"export", "sites", "sites.txt"}), 0) << qPrintable(m_strErr);
    EXPECT_EQ(Read("sites.csv"), "sep=,\r\n"
                                 "\"Site\",\"Description\",\"Notes\"\r\n"
                                 "\"All Sites\",\"Every operational site\",\"\"\r\n"
                                 "\"North\",\"'=1+1\",\"\"\r\n");
    EXPECT_TRUE(m_strOut.contains(m_dir.Path("sites.csv")));
}

TEST_F(CtlExportTest, SavedFilterIsAppliedAsThePageAppliesIt) {
    AddResults({{"1", "R1", "Sink", "2503150800", "1"},
                {"2", "R2", "Door", "2503160900", "3"},
                {"3", "R3", "Sink 2", "2503170000", "2"},
                {"4", "R4", "Sink", "2504010000", "1"}});
    AddFilter("Results", "March Sinks", "ResultID;Location;TimeDate;Status",
              ";Text_Contains_sink_;Date_Range_2503010000_+1 M;", ";A-Z;;Z-A");
    EXPECT_EQ(Run({"export", "RESULTS", "out.csv", "--filter", "march sinks"}), 0)
        << qPrintable(m_strErr);
    EXPECT_EQ(Read("out.csv"), "sep=,\r\n"
                               "\"ResultID\",\"Location\",\"TimeDate\",\"Status\"\r\n"
                               "\"R1\",\"Sink\",\"15/03/2025 08:00\",\"Good\"\r\n"
                               "\"R3\",\"Sink 2\",\"17/03/2025 00:00\",\"Uncertain\"\r\n");
}

TEST_F(CtlExportTest, KineticLayoutKeepsTheFirst250Lines) {
    QList<QStringList> rows;
    for (int i = 1; i <= 251; ++i)
        rows << QStringList{
            QString::number(i),    QStringLiteral("R%1").arg(i), "Sink", "2503150800", "1",
            i == 1 ? "1.5;2" : "7"};
    AddResults(rows);
    AddFilter("Results", "Short", "ResultID;KineticData", ";", ";");
    EXPECT_EQ(Run({"export", "Results", "k", "--kinetic", "--filter", "Short"}), 0)
        << qPrintable(m_strErr);
    EXPECT_TRUE(m_strErr.contains("250")) << qPrintable(m_strErr);
    const QList<QByteArray> lines = Read("k.csv").split('\n');
    ASSERT_EQ(lines.size(), 6); // sep, ResultID, Kinetic Data, 0, 1, and the end
    EXPECT_EQ(lines[1].count(','), 250);
    EXPECT_TRUE(lines[1].startsWith("\"ResultID\",\"R1\",\"R2\","));
    EXPECT_TRUE(lines[1].endsWith(",\"R250\"\r"));
    EXPECT_TRUE(lines[2].startsWith("\"Kinetic Data\",2,1,1,"));
    EXPECT_TRUE(lines[3].startsWith("0,1.5,7,7,"));
    EXPECT_TRUE(lines[4].startsWith("1,2,,,"));
}

TEST_F(CtlExportTest, FailuresAndUsage) {
    AddFilter("Results", "Ask", "ResultID;Location", ";Text_Equals_?_", ";");
    AddFilter("Users", "Elsewhere", "ID", "", "");
    struct Case {
        QStringList args;
        int status;
        const char* message;
    } cases[] = {
        {{"export", "Results", "a.csv", "--filter", "Ask"}, 1, "\"Location\""},
        {{"export", "Results", "a.csv", "--filter", "Elsewhere"}, 1, "no filter named"},
        {{"export", "Sites", "a.csv", "--kinetic"}, 1, "no kinetic data"},
        {{"export", "Sites", "missing/dir/a.csv"}, 1, "Failed to open output CSV file"},
        {{"export", "Nowhere", "a.csv"}, 64, "no page \"Nowhere\""},
        {{"export", "Sites"}, 64, "usage: pq47ctl [--data-dir DIR] export PAGE FILE"},
        {{"export", "Sites", "a.csv", "--bogus"}, 64, "usage:"},
        {{"export", "Sites", "a.csv", "--filter"}, 64, "usage:"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.args), c.status) << qPrintable(c.args.join(' '));
        EXPECT_TRUE(m_strErr.contains(c.message)) << qPrintable(m_strErr);
    }
    EXPECT_FALSE(QFile::exists(m_dir.Path("a.csv")));

    // A data folder that cannot exist: no database.
    QFile blocker(m_dir.Path("plain-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(Run({"export", "Sites", "a.csv"}, m_dir.Path("plain-file/data")), 2);
}
} // namespace
