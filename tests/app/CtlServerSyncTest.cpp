// Two PCs (two pq47ctl processes started at the same moment) synchronising ten Units, five on
// USB and five on Wi-Fi, into one database of the private PostgreSQL cluster; one PC while a
// sample is changed elsewhere; and two PCs with one killed mid-run and a run after them.
#include "app/CtlServerFixture.h"
#include "common/UnitSim.h"

#include <QJsonArray>
#include <QSet>
#include <csignal>

namespace {
constexpr int kFirstSerial = 41;
constexpr int kUnits = 10; // the first half on USB, the second on Wi-Fi
constexpr int kResults = 20;
constexpr int kSamples = 14; // S-1 ... S-14 on the work list, UIDs 1 ... 14
constexpr int kShared = 11;  // tested by a USB Unit and by a Wi-Fi Unit

QString Digits(int serial) {
    return QStringLiteral("%1").arg(serial, 6, 10, QChar('0'));
}
QString Sample(int uid) {
    return QStringLiteral("S-%1").arg(uid);
}

// The samples a Unit tested: its own (S-1 for the first Unit, ...) and, for the first USB and
// the first Wi-Fi Unit, the shared one as well.
QSet<QString> TestedBy(int serial) {
    const int k = serial - kFirstSerial;
    QSet<QString> samples{Sample(k + 1)};
    if (k == 0 || k == kUnits / 2) samples << Sample(kShared);
    return samples;
}

QStringList Untested() {
    QStringList samples;
    for (int uid = kUnits + 1; uid <= kSamples; ++uid)
        if (uid != kShared) samples << Sample(uid);
    return samples;
}

QJsonObject Unit(int serial) {
    const int k = serial - kFirstSerial;
    QJsonArray results;
    for (int n = 1; n <= kResults; ++n) {
        const int sample = n == 1 ? k + 1 : n == 2 && TestedBy(serial).size() > 1 ? kShared : 0;
        results.append(QJsonObject{{"number", n},
                                   {"sampleType", 2},
                                   {"time", "2406151430"},
                                   {"tubeReading", 10.0 + n},
                                   {"worklist", sample}});
    }
    QJsonObject unit{{"serial", serial}, {"results", results}};
    if (k < kUnits / 2) {
        unit["pace"] = 38400; // a real USB bridge's speed, so both runs are under way together
    } else {
        unit["usb"] = false;
        unit["http"] = QStringLiteral("127.0.0.1:%1").arg(PickFreeTcpPort());
    }
    return unit;
}

// One pq47ctl sync and what it wrote so far.
struct SPc {
    QProcess process;
    QString out;
    void Read() { out += QString::fromUtf8(process.readAll()); }
    // The Units whose results this PC stored, and those it left to the other PC.
    bool Added(int serial) const {
        return out.contains(QStringLiteral("Unit %1: Added %2 new Test Results.")
                                .arg(Digits(serial))
                                .arg(kResults));
    }
    bool Skipped(int serial) const {
        return out.contains(Digits(serial) + QStringLiteral(": being synchronised by another PC"));
    }
};

class CtlServerSyncTest : public CtlServerFixture {
protected:
    void SetUp() override {
        CtlServerFixture::SetUp();
        ASSERT_EQ(Run({"db", "init"}), 0) << qPrintable(m_strErr);
        QStringList rows;
        for (int uid = 1; uid <= kSamples; ++uid)
            rows << QStringLiteral("(%1, '%2')").arg(uid).arg(Sample(uid));
        Sql("INSERT INTO \"WorkList\" (\"UID\", \"SampleID\") VALUES " + rows.join(", ") +
            QStringLiteral("; UPDATE \"Pages\" SET \"NextUID\" = '%1' WHERE \"Table\" = "
                           "'WorkList'")
                .arg(kSamples + 1));
        QJsonArray units;
        for (int serial = kFirstSerial; serial < kFirstSerial + kUnits; ++serial)
            units.append(Unit(serial));
        ASSERT_TRUE(m_sim.StartScenario({{"units", units}})) << qPrintable(m_sim.Error());
        m_strUsbDir = m_sim.UsbDir();
        // A Wi-Fi Unit is known from its row in Units.
        for (const QJsonValue& v : std::as_const(units)) {
            const QJsonObject unit = v.toObject();
            if (!unit.contains("http")) continue;
            const int serial = unit["serial"].toInt();
            Sql(QStringLiteral("INSERT INTO \"Units\" (\"UID\", \"Name\", \"SerialNumber\", "
                               "\"Site\", \"Connectivity\", \"Address\") VALUES (%1, 'Wi-Fi %1', "
                               "'%2', '1', '1', '%3')")
                    .arg(serial)
                    .arg(Digits(serial), unit["http"].toString()));
        }
    }

    void StartBoth() {
        Start({"sync"}, m_pc[0].process);
        Start({"sync"}, m_pc[1].process);
    }
    // Reads both runs' output until one of them shows `text`; that one's index, -1 if neither.
    int WaitForText(const QString& text) {
        const QDeadlineTimer until(60000);
        while (!until.hasExpired()) {
            for (int i = 0; i < 2; ++i) {
                m_pc[i].process.waitForReadyRead(20);
                m_pc[i].Read();
                if (m_pc[i].out.contains(text)) return i;
            }
        }
        return -1;
    }
    int FinishPc(int i) {
        const int status = Finish(m_pc[i].process);
        m_pc[i].out += m_strOut + m_strErr;
        return status;
    }

    // Every result stored once, none left on a Unit, no Unit left in its PC link, and the work
    // list holding exactly the samples no Unit tested.
    void ExpectEveryResultOnce() {
        EXPECT_EQ(Sql("SELECT count(*), count(DISTINCT lower(\"ResultID\")) FROM \"Results\" "
                      "WHERE \"UID\" <> 0"),
                  QStringLiteral("%1|%1").arg(kUnits * kResults));
        EXPECT_EQ(Sql("SELECT count(DISTINCT \"UnitID\"), min(n), max(n) FROM (SELECT "
                      "\"UnitID\", count(*) AS n FROM \"Results\" WHERE \"UID\" <> 0 GROUP BY "
                      "\"UnitID\") u"),
                  QStringLiteral("%1|%2|%2").arg(kUnits).arg(kResults));
        for (const QJsonValue& v : m_sim.State()["units"].toArray()) {
            const QJsonObject unit = v.toObject();
            SCOPED_TRACE(unit["serial"].toInt());
            EXPECT_TRUE(unit["results"].toArray().isEmpty());
            EXPECT_FALSE(unit["pcLink"].toObject()["on"].toBool());
        }
        EXPECT_EQ(Sql("SELECT string_agg(\"SampleID\", ',' ORDER BY \"UID\") FROM \"WorkList\" "
                      "WHERE \"UID\" <> 0"),
                  Untested().join(','));
        EXPECT_EQ(Sql("SELECT count(*), count(DISTINCT \"SerialNumber\"), count(\"Synced\") "
                      "FILTER (WHERE \"Synced\" <> '') FROM \"Units\" WHERE \"UID\" <> 0"),
                  QStringLiteral("%1|%1|%1").arg(kUnits));
    }

    // The samples whose removal from the work list the audit trail holds before the last merge
    // of the Units this PC stored.
    QSet<QString> GoneBeforeLastMerge(int pc) {
        QStringList units;
        for (int serial = kFirstSerial; serial < kFirstSerial + kUnits; ++serial)
            if (m_pc[pc].Added(serial)) units << "'" + Digits(serial) + "'";
        if (units.isEmpty()) return {};
        const QString gone = Sql(
            "SELECT string_agg(\"OldValue\", ',') FROM \"AuditTrail\" WHERE \"Action\" = "
            "'delete' AND \"TableName\" = 'WorkList' AND \"FieldName\" = 'SampleID' AND \"Seq\" < "
            "(SELECT max(\"Seq\") FROM \"AuditTrail\" WHERE \"Action\" = 'merge results' AND "
            "\"RecordKey\" IN (" +
            units.join(',') + "))");
        const QStringList samples = gone.split(',', Qt::SkipEmptyParts);
        return QSet<QString>(samples.begin(), samples.end());
    }

    CUnitSim m_sim;
    SPc m_pc[2];
};
} // namespace

TEST_F(CtlServerSyncTest, TwoPcsShareTenUnitsEachTakenByOne) {
    StartBoth();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(FinishPc(i), 0) << qPrintable(m_pc[i].out);
    }
    ExpectEveryResultOnce();
    // Each Unit is taken by one PC; the other says it leaves it.
    QSet<QString> tested[2];
    for (int serial = kFirstSerial; serial < kFirstSerial + kUnits; ++serial) {
        SCOPED_TRACE(serial);
        const bool first = m_pc[0].Added(serial);
        EXPECT_NE(first, m_pc[1].Added(serial));
        EXPECT_TRUE(m_pc[first ? 1 : 0].Skipped(serial));
        EXPECT_FALSE(m_pc[first ? 0 : 1].Skipped(serial));
        tested[first ? 0 : 1] |= TestedBy(serial);
    }
    // Each Unit's work list went out after every merge of its PC's run: none of the samples
    // that PC's Units tested, nor any that the other PC's merges had taken off the work list
    // before that run's last merge; every sample nobody tested.
    for (int pc = 0; pc < 2; ++pc)
        tested[pc] |= GoneBeforeLastMerge(pc);
    for (const QJsonValue& v : m_sim.State()["units"].toArray()) {
        const QJsonObject unit = v.toObject();
        const int serial = unit["serial"].toInt();
        SCOPED_TRACE(serial);
        EXPECT_EQ(unit["pcLink"].toObject()["begins"].toInt(), 1);
        QSet<QString> sent;
        for (const QJsonValue& entry : unit["worklist"].toArray())
            sent << entry.toObject()["sampleId"].toString();
        const int pc = m_pc[0].Added(serial) ? 0 : 1;
        EXPECT_FALSE(sent.intersects(tested[pc])) << qPrintable(m_pc[pc].out);
        const QStringList untested = Untested();
        EXPECT_TRUE(sent.contains(QSet<QString>(untested.begin(), untested.end())));
    }
}

// A sample another PC changes while a Unit that tested it uploads stops that Unit alone: its
// results stay on it, the other Units finish, and the next run takes the sample off the list.
TEST_F(CtlServerSyncTest, ASampleChangedElsewhereStopsOnlyTheUnitThatTestedIt) {
    const int serial = kFirstSerial + 2; // a USB Unit: its upload takes a while
    Start({"sync"}, m_pc[0].process);
    ASSERT_EQ(WaitForText(Digits(serial) + " USB: Uploading"), 0) << qPrintable(m_pc[0].out);
    Sql(QStringLiteral("UPDATE \"WorkList\" SET \"Notes\" = 'changed elsewhere' WHERE "
                       "\"SampleID\" = '%1'")
            .arg(Sample(serial - kFirstSerial + 1)));
    EXPECT_EQ(FinishPc(0), 1) << qPrintable(m_pc[0].out);
    for (int unit = kFirstSerial; unit < kFirstSerial + kUnits; ++unit) {
        SCOPED_TRACE(unit);
        EXPECT_EQ(m_pc[0].out.contains(
                      QStringLiteral("Unit %1: Failed to fully synchronise").arg(Digits(unit))),
                  unit == serial)
            << qPrintable(m_pc[0].out);
    }
    int left = -1; // the results the Unit still holds
    for (const QJsonValue& v : m_sim.State()["units"].toArray())
        if (v.toObject()["serial"].toInt() == serial)
            left = int(v.toObject()["results"].toArray().size());
    EXPECT_EQ(left, kResults);
    EXPECT_EQ(Run({"sync"}), 0) << qPrintable(m_strOut + m_strErr);
    ExpectEveryResultOnce();
}

// One PC killed at a stage of a Unit it took; the other PC finishes, and a run after them takes
// whatever the killed one left: every result once.
class CtlServerKillTest : public CtlServerSyncTest,
                          public ::testing::WithParamInterface<const char*> {};

TEST_P(CtlServerKillTest, ARunAfterAKilledPcStoresEveryResultOnce) {
    StartBoth();
    const int killed = WaitForText(QLatin1String(GetParam()));
    ASSERT_GE(killed, 0) << qPrintable(m_pc[0].out + m_pc[1].out);
    ::kill(pid_t(m_pc[killed].process.processId()), SIGKILL);
    EXPECT_EQ(FinishPc(killed), -1);
    EXPECT_EQ(FinishPc(1 - killed), 0) << qPrintable(m_pc[1 - killed].out);
    EXPECT_EQ(Run({"sync"}), 0) << qPrintable(m_strOut + m_strErr);
    ExpectEveryResultOnce();
}

INSTANTIATE_TEST_SUITE_P(Stages, CtlServerKillTest,
                         ::testing::Values("Merging", "Deleting", "Preparing"),
                         [](const auto& info) { return std::string(info.param); });
