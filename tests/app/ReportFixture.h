#pragma once
// A small hand-made set of results for the report tests, and pq47ctl run over it: once on an
// SQLite file, once on a private PostgreSQL server.
#include "app/CtlProcess.h"
#include "common/SharedPgServer.h"
#include "common/TempDir.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

inline const QString kNord = QStringLiteral("Plant Nord, Hall 1");
inline const QString kSud = QStringLiteral("Usine Süd");

// ResultID, UnitID, UserID, TimeDate, Site, Location, Protocol, Result, Units, Status, Band,
// LLimit, ULimit.
struct Row {
    const char* id;
    const char* unit;
    const char* user;
    const char* time;
    QString site;
    const char* location;
    const char* protocol;
    const char* result;
    const char* status;
    const char* band;
};

// Nord's Sink: a Fail retested by a Caution, then a Pass (closed), then three Fails in a row
// (two repeats, the last never retested) and a Pass of another protocol. Süd's Sink: a Fail at
// a month's end, retested next day by a Fail with an equal time whose ResultID sorts before
// the Pass of that minute, then Flagged and Caution across the year's end. ÉTAGE 2 and
// étage 2 are two groups that sort together; two results have no valid date.
inline const std::vector<Row>& Fixture() {
    static const std::vector<Row> rows = {
        {"11-000001", "11", "ann", "2612281000", kNord, "Sink", "ATP", "250", "3", "Red"},
        {"11-000002", "11", "ann", "2612291000", kNord, "Sink", "ATP", "80", "2", "Amber"},
        {"11-000003", "11", "ann", "2612301000", kNord, "Sink", "ATP", "5", "1", "Green"},
        {"11-000004", "12", "Bob", "2701021200", kNord, "Sink", "ATP", "300", "3", "Red"},
        {"11-000005", "12", "Bob", "2701031200", kNord, "Sink", "ATP", "400", "3", "Red"},
        {"11-000006", "12", "Bob", "2701041200", kNord, "Sink", "ATP", "500", "3", "Red"},
        {"11-000007", "12", "Bob", "2701041300", kNord, "Sink", "Allergen", "2", "1", "Green"},
        {"11-000008", "11", "ann", "2611301500", kSud, "Sink", "ATP", "150", "3", "Red"},
        {"11-000009", "11", "ann", "2612010800", kSud, "Sink", "ATP", "7", "1", "Green"},
        {"11-000010", "11", "ann", "2612311159", kSud, "Sink", "ATP", "", "4", ""},
        {"11-000011", "11", "ann", "2701010000", kSud, "Sink", "ATP", "60", "2", "Amber"},
        {"11-000012", "12", "ann", "2603140905", kNord, "ÉTAGE 2", "ATP", "3", "1", "Green"},
        {"11-000013", "12", "ann", "2603140930", kNord, "ÉTAGE 2", "ATP", "", "0", ""},
        {"11-000014", "12", "ann", "2603141000", kNord, "ÉTAGE 2", "ATP", "", "5", ""},
        {"11-000015", "12", "ann", "2604011000", kNord, "ÉTAGE 2", "ATP", "4", "1", "Green"},
        {"11-000016", "12", "ann", "2603151000", kNord, "étage 2", "ATP", "900", "3", "=Red"},
        {"11-000017", "11", "ann", "26031410", kNord, "Sink", "ATP", "999", "3", "Red"},
        {"11-000018", "11", "ann", "2603x41000", kSud, "Sink", "ATP", "999", "3", "Red"},
        {"11-000000", "11", "ann", "2612010800", kSud, "Sink", "ATP", "200", "3", "Red"},
        {"11-000020", "12", "Bob", "2605051200", kNord, "ÉTAGE 2", "ATP", "", "4", ""},
    };
    return rows;
}

// Adds the fixture's results to an SQLite database file, values bound.
inline void AddFixture(const QString& path) {
    const QString name = QStringLiteral("report-fixture");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        int uid = 0;
        for (const Row& r : Fixture()) {
            ASSERT_TRUE(q.prepare(
                "INSERT INTO Results (UID, ResultID, UnitID, UserID, TimeDate, Site, Location, "
                "Protocol, Result, Units, Status, Band, LLimit, ULimit) VALUES "
                "(?, ?, ?, ?, ?, ?, ?, ?, ?, 'RLU', ?, ?, '10', '100')"));
            for (const QVariant& v : QVariantList{++uid, r.id, r.unit, r.user, r.time, r.site,
                                                  QString::fromUtf8(r.location), r.protocol,
                                                  r.result, r.status, r.band})
                q.addBindValue(v);
            ASSERT_TRUE(q.exec()) << qPrintable(q.lastError().text());
        }
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE Pages SET NextUID = '%1' WHERE \"Table\" = "
                                          "'Results'")
                               .arg(uid + 1)));
        // The bands the fixture's results were graded by; Allergen has none.
        ASSERT_TRUE(q.exec("INSERT INTO Protocols (UID, Name, Units, ResultBands) VALUES (2, "
                           "'ATP', 'RLU', '0;Green;GREEN;Good;50;Amber;YELLOW;Uncertain;100;Red;"
                           "RED;Bad'), (3, 'Allergen', '', '')"))
            << qPrintable(q.lastError().text());
        ASSERT_TRUE(q.exec("UPDATE Pages SET NextUID = '4' WHERE \"Table\" = 'Protocols'"));
    }
    QSqlDatabase::removeDatabase(name);
}

// pq47ctl run over a temporary data folder (or the server of m_strTarget).
class ReportCtlTest : public ::testing::Test {
protected:
    int Run(const QStringList& args, const QString& locale = QStringLiteral("C.UTF-8")) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", m_dir.Path());
        env.insert("XDG_CONFIG_HOME", m_dir.Path());
        env.insert("LC_ALL", locale);
        env.insert("LANG", locale);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_dir.Path());
        QStringList all{"--data-dir", m_dir.Path("data")};
        if (!m_strTarget.isEmpty()) all << "--database" << m_strTarget;
        p.start(CtlProgram(), all + args);
        return FinishCtl(p, &m_strOut, &m_strErr, 120000);
    }

    // The SQLite database of the data folder, holding the fixture.
    void MakeFileDatabase() {
        ASSERT_EQ(Run({"info"}), 0) << qPrintable(m_strErr);
        AddFixture(m_dir.Path("data/Database.mdb"));
    }

    // A database of the private server holding the fixture, used through m_strTarget.
    void MakeServerDatabase(const QString& name) {
        const QString file = m_dir.Copy(CTestDir::TemplatePath(), "fixture.mdb");
        AddFixture(file);
        m_strTarget = SharedPgServer().CreateDatabase(name);
        ASSERT_FALSE(m_strTarget.isEmpty());
        ASSERT_EQ(Run({"db", "init"}), 0) << qPrintable(m_strErr);
        ASSERT_EQ(Run({"db", "copy", file}), 0) << qPrintable(m_strErr);
    }

    CTestDir m_dir;
    QString m_strTarget;
    QString m_strOut, m_strErr;
};
