// Several Units synchronised at once, each on its worker thread: the simulator on
// pseudo-terminals and HTTP, a real SQLite copy of the template, a scripted person at the screen.
#include "OpsFixture.h"
#include "common/RecordingProgress.h"
#include "unit/ops/UnitComms.h"
#include "unit/ops/UnitRecords.h"

#include <QJsonArray>
#include <QSet>

namespace {
// Cancels the run the first time a Unit reports a stage that starts with `m_strAt`.
class CancellingProgress : public CRecordingProgress {
public:
    void UnitStage(int unit, const QString& name, const QString& stage) override {
        CRecordingProgress::UnitStage(unit, name, stage);
        if (m_pComms && !m_strAt.isEmpty() && stage.startsWith(m_strAt)) {
            m_pComms->Cancel();
            m_bCancelled = true;
        }
    }
    void UnitOutcome(int unit, const QString& outcome, bool failed) override {
        m_outcomes[unit] = {outcome, failed};
    }

    CUnitComms* m_pComms = nullptr;
    QString m_strAt;
    bool m_bCancelled = false;
    QMap<int, QPair<QString, bool>> m_outcomes;
};

class SyncWorkersTest : public UnitOpsTest {
protected:
    void SetUp() override {
        UnitOpsTest::SetUp();
        OpenDb();
    }

    // `units` as scenario objects; a Unit with "http" is also entered in Units as a Wi-Fi Unit.
    bool StartUnits(const QJsonArray& units) {
        if (!m_sim.StartScenario({{"units", units}})) return false;
        qputenv("PQ47_VIRTUAL_USB_DIR", m_sim.UsbDir().toLocal8Bit());
        CQ47DatabaseTable& table = m_db->Table(TBL_UNITS);
        for (const QJsonValue& v : units) {
            const QJsonObject unit = v.toObject();
            if (!unit.contains("http")) continue;
            const int serial = unit["serial"].toInt();
            const int row = table.AddRecord(true, serial);
            table.SetValue(row, "SerialNumber", QString("%1").arg(serial, 6, 10, QChar('0')));
            table.SetValue(row, "Connectivity", "1");
            table.SetValue(row, "Address", unit["http"].toString());
        }
        return m_db->SaveTable(table);
    }
    static QJsonObject Unit(int serial, int results, bool wifi, const QJsonArray& faults = {}) {
        QJsonObject unit{{"serial", serial}, {"results", results}, {"faults", faults}};
        if (wifi) {
            unit["usb"] = false;
            unit["http"] = QString("127.0.0.1:%1").arg(PickFreeTcpPort());
        }
        return unit;
    }
    bool Sync(CancellingProgress& progress, const QString& cancelAt = {}) {
        CUnitComms comms(*m_db, progress);
        progress.m_pComms = &comms;
        progress.m_strAt = cancelAt;
        const bool ok = comms.Run(&CUnitComms::SynchroniseUnits);
        progress.m_pComms = nullptr;
        return ok;
    }
    QStringList StoredIds() const { return Stored("SELECT ResultID FROM Results WHERE UID <> 0"); }
    static int MainResults(const QJsonObject& unit) {
        int n = 0;
        for (const QJsonValue& r : unit["results"].toArray())
            n += r.toObject().contains("continuation") ? 0 : 1;
        return n;
    }
    // The IDs the Units still hold, as Results names them.
    QSet<QString> IdsOnUnits() {
        QSet<QString> ids;
        for (const QJsonValue& u : m_sim.State()["units"].toArray()) {
            const QJsonObject unit = u.toObject();
            const int serial = unit["serial"].toInt();
            for (const QJsonValue& r : unit["results"].toArray())
                if (!r.toObject().contains("continuation"))
                    ids << QString("%1-%2")
                               .arg(serial, 6, 10, QChar('0'))
                               .arg(r.toObject()["number"].toInt(), 6, 10, QChar('0'));
        }
        return ids;
    }
    int ResultsOnUnits() {
        int n = 0;
        for (const QJsonValue& u : m_sim.State()["units"].toArray())
            n += MainResults(u.toObject());
        return n;
    }
    static bool Unique(const QStringList& ids) {
        return QSet<QString>(ids.begin(), ids.end()).size() == ids.size();
    }

    CUnitSim m_sim;
};

QJsonObject Tested(int number, qint64 worklistUid) {
    return {{"number", number},
            {"sampleType", 2},
            {"time", "2406151430"},
            {"tubeReading", 12.5},
            {"worklist", worklistUid}};
}
} // namespace

// Two Units tested the same sample and a third another one: every Unit, whichever finishes its
// upload first, is sent the work list without both.
TEST_F(SyncWorkersTest, EveryUnitGetsTheWorkListWithoutWhatAnyUnitTested) {
    CQ47DatabaseTable& work = m_db->Table(TBL_WORKLIST);
    QList<qint64> uids;
    for (int i = 0; i < 3; ++i) {
        const int row = m_db->AddRecord(work);
        work.SetValue(row, "SampleID", QString("SMP-%1").arg(i));
        uids << work.GetValue(row, "UID").toLongLong();
    }
    ASSERT_TRUE(m_db->SaveAll());
    QJsonObject a = Unit(11, 0, false), b = Unit(12, 0, true), c = Unit(13, 0, false);
    a["results"] = QJsonArray{Tested(1, uids[0]), Tested(2, 0)};
    b["results"] = QJsonArray{Tested(1, uids[0])};
    c["results"] = QJsonArray{Tested(1, uids[1])};
    ASSERT_TRUE(StartUnits({a, b, c})) << qPrintable(m_sim.Error());

    CancellingProgress progress;
    EXPECT_TRUE(Sync(progress)) << qPrintable(progress.m_strStatus);
    const QStringList ids = StoredIds();
    EXPECT_EQ(ids.size(), 4);
    EXPECT_TRUE(Unique(ids));
    EXPECT_EQ(Stored("SELECT SampleID FROM WorkList WHERE UID <> 0"), QStringList{"SMP-2"});
    const QByteArray left = Q47BuildWorkList(work, work.FindRecordByNumber("UID", int(uids[2])));
    for (const QJsonValue& u : m_sim.State()["units"].toArray()) {
        const QJsonArray sent = u.toObject()["worklist"].toArray();
        ASSERT_EQ(sent.size(), 1) << u.toObject()["identity"].toObject()["serial"].toInt();
        EXPECT_EQ(sent[0].toObject()["hex"].toString().toUpper(),
                  QString::fromLatin1(left.toHex().toUpper()));
        EXPECT_EQ(MainResults(u.toObject()), 0);
    }
    for (int unit = 0; unit < 3; ++unit)
        EXPECT_EQ(progress.m_outcomes.value(unit), qMakePair(QString("Complete"), false));
}

// A Unit that stops answering, or is unplugged, ends with its own deadline; the others finish.
namespace {
struct SStopCase {
    const char* name;
    const char* fault;
    int storedOfIt; // of its 4 results, stored in the database
};
const SStopCase kStops[] = {
    {"UnpluggedMidUpload", "silent-after=6", 0},
    {"StopsAnsweringInTheConfiguration", "mute@0x0200*3", 4},
};
class StoppingUnitTest : public SyncWorkersTest, public ::testing::WithParamInterface<SStopCase> {};
} // namespace

TEST_P(StoppingUnitTest, OthersFinishAndNothingIsLost) {
    const SStopCase& c = GetParam();
    ASSERT_TRUE(StartUnits({Unit(21, 3, false), Unit(22, 4, false, {c.fault}), Unit(23, 2, true)}))
        << qPrintable(m_sim.Error());
    CancellingProgress progress;
    EXPECT_FALSE(Sync(progress));
    EXPECT_EQ(progress.m_strStatus, "Unit communications failure.");
    EXPECT_TRUE(progress.m_events.contains("Unit 000022: Failed to fully synchronise"));
    EXPECT_EQ(progress.m_outcomes.value(0), qMakePair(QString("Complete"), false));
    EXPECT_TRUE(progress.m_outcomes.value(1).second);
    EXPECT_EQ(progress.m_outcomes.value(2), qMakePair(QString("Complete"), false));
    const QStringList ids = StoredIds();
    EXPECT_EQ(ids.size(), 5 + c.storedOfIt);
    EXPECT_TRUE(Unique(ids));
    const QJsonArray units = m_sim.State()["units"].toArray();
    EXPECT_EQ(MainResults(units[0].toObject()), 0);
    EXPECT_EQ(MainResults(units[1].toObject()), 4 - c.storedOfIt);
    EXPECT_EQ(MainResults(units[2].toObject()), 0);
    EXPECT_FALSE(units[2].toObject()["protocols"].toArray().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Stops, StoppingUnitTest, ::testing::ValuesIn(kStops),
                         [](const auto& info) { return std::string(info.param.name); });

// A Cancel at any stage ends every link properly and loses nothing: what was saved is erased
// from its Unit, what was not stays there, and the next run takes it exactly once.
class CancelStageTest : public SyncWorkersTest,
                        public ::testing::WithParamInterface<const char*> {};

TEST_P(CancelStageTest, InterruptsKeepingEveryResultOnce) {
    QJsonObject paced = Unit(31, 40, false);
    paced["pace"] = 38400; // slow enough that the Cancel lands inside the run
    ASSERT_TRUE(StartUnits({paced, Unit(32, 30, true), Unit(33, 20, false)}))
        << qPrintable(m_sim.Error());
    CancellingProgress progress;
    EXPECT_FALSE(Sync(progress, GetParam()));
    ASSERT_TRUE(progress.m_bCancelled);
    EXPECT_EQ(progress.m_strStatus, "Synchronisation interrupted.");
    for (const char* unit : {"000031", "000032", "000033"}) {
        const QString prefix = QString("Unit %1 ").arg(unit);
        EXPECT_EQ(std::count_if(progress.m_events.begin(), progress.m_events.end(),
                                [&](const QString& e) { return e.startsWith(prefix); }),
                  1)
            << qPrintable(progress.m_events.join('\n'));
    }
    // Each result is stored, or still on its Unit (a saved one not yet erased is both).
    QStringList ids = StoredIds();
    EXPECT_TRUE(Unique(ids));
    EXPECT_EQ((QSet<QString>(ids.begin(), ids.end()) | IdsOnUnits()).size(), 90);
    for (const QJsonValue& u : m_sim.State()["units"].toArray())
        EXPECT_FALSE(u.toObject()["pcLink"].toObject()["on"].toBool());

    CancellingProgress again;
    EXPECT_TRUE(Sync(again)) << qPrintable(again.m_strStatus);
    ids = StoredIds();
    EXPECT_EQ(ids.size(), 90);
    EXPECT_TRUE(Unique(ids));
    EXPECT_EQ(ResultsOnUnits(), 0);
}

INSTANTIATE_TEST_SUITE_P(Stages, CancelStageTest,
                         ::testing::Values("Uploading", "Merging", "Deleting", "Checking",
                                           "Configuring", "Updating Unit Protocols",
                                           "Updating Users", "Preparing"),
                         [](const auto& info) {
                             QString name = QString(info.param).remove(' ');
                             return name.toStdString();
                         });
