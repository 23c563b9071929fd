// Synchronisation end to end: the simulator on pseudo-terminals and HTTP, a real SQLite copy of
// the template, a scripted person at the screen.
#include "OpsFixture.h"
#include "common/RecordingProgress.h"
#include "db/AuditTrail.h"
#include "db/W32Database.h"
#include "platform/W32Trace.h"
#include "unit/ops/UnitComms.h"
#include "unit/ops/UnitRecords.h"

#include <QJsonArray>
#include <limits>

namespace {
class SyncTest : public UnitOpsTest {
protected:
    void SetUp() override {
        UnitOpsTest::SetUp();
        QDir().mkpath(m_dir.Path("usb"));
        qputenv("PQ47_VIRTUAL_USB_DIR", m_dir.Path("usb").toLocal8Bit());
        OpenDb();
    }

    bool Start(const QStringList& args) { return StartSim(m_sim, args); }
    bool StartScenario(const QJsonArray& units) {
        const bool ok = m_sim.StartScenario({{"units", units}});
        qputenv("PQ47_VIRTUAL_USB_DIR", m_sim.UsbDir().toLocal8Bit());
        return ok;
    }
    bool Sync() {
        m_progress = CRecordingProgress();
        CUnitComms comms(*m_db, m_progress);
        return comms.Run(&CUnitComms::SynchroniseUnits);
    }
    // Result IDs as they are in the file, not in memory.
    QStringList StoredIds() const { return Stored("SELECT ResultID FROM Results WHERE UID <> 0"); }
    // A Wi-Fi Unit is known only from its row in Units.
    bool AddWifiUnit(int serial, const QString& address) {
        CQ47DatabaseTable& units = m_db->Table(TBL_UNITS);
        const int row = units.AddRecord(true, serial);
        units.SetValue(row, "SerialNumber", QString("%1").arg(serial, 6, 10, QChar('0')));
        units.SetValue(row, "Connectivity", "1");
        units.SetValue(row, "Address", address);
        return m_db->SaveTable(units);
    }
    static int MainResults(const QJsonObject& unit) {
        int n = 0;
        for (const QJsonValue& r : unit["results"].toArray())
            n += r.toObject().contains("continuation") ? 0 : 1;
        return n;
    }
    static int Sent(const QJsonObject& unit, int type) {
        int n = 0;
        for (const QJsonValue& e : unit["log"].toArray())
            n += e.toObject()["type"].toInt() == type ? 1 : 0;
        return n;
    }

    CUnitSim m_sim;
    CRecordingProgress m_progress;
};
} // namespace

TEST_F(SyncTest, NoUnitTellsTheUserAndChangesNothing) {
    CUnitComms comms(*m_db, m_progress);
    EXPECT_FALSE(comms.HasUnits());
    EXPECT_FALSE(comms.Run(&CUnitComms::SynchroniseUnits));
    ASSERT_EQ(m_prompt.m_asked.size(), 1);
    EXPECT_TRUE(m_prompt.m_asked[0].text.startsWith("There are no Ka-rova units connected"));
    EXPECT_FALSE(m_progress.m_bShown);
    EXPECT_TRUE(StoredIds().isEmpty());
}

TEST_F(SyncTest, UnitWithoutResultsIsSynchronisedAndNotErased) {
    ASSERT_TRUE(Start({"--serial", "321", "--results", "0"})) << qPrintable(m_sim.Error());
    EXPECT_TRUE(Sync());
    EXPECT_EQ(m_progress.m_strStatus, "Successfully completed.");
    EXPECT_FALSE(m_progress.m_bFailed);
    EXPECT_EQ(m_progress.m_pos[0], m_progress.m_range[0]);
    const QJsonObject unit = m_sim.UnitState();
    EXPECT_EQ(Sent(unit, 0x0401), 1);
    EXPECT_EQ(Sent(unit, 0x0400), 0);
    EXPECT_TRUE(StoredIds().isEmpty());
    // The new Unit is registered under its serial number, with the time of the run.
    const CQ47DatabaseTable& units = m_db->Table(TBL_UNITS);
    const int row = units.FindRecord("SerialNumber", "000321");
    ASSERT_GE(row, 0);
    EXPECT_EQ(units.GetValue(row, "UID"), "321");
    EXPECT_EQ(units.GetValue(row, "Name"), unit["settings"].toObject()["name"].toString());
    EXPECT_EQ(units.GetValue(row, "Synced").size(), 10);
    EXPECT_TRUE(m_progress.m_events.contains("Unit 000321: Added new Unit to UNIT SETTINGS."));
}

TEST_F(SyncTest, ResultsWithKineticDataLandOnceAndTwiceSyncedStayOnce) {
    const QStringList args = {"--serial", "42", "--results", "7", "--kinetic", "3"};
    ASSERT_TRUE(Start(args));
    const int stored = MainResults(m_sim.UnitState());
    ASSERT_EQ(stored, 7);
    EXPECT_TRUE(Sync());
    EXPECT_TRUE(m_progress.m_events.contains("Unit 000042: Added 7 new Test Results."));
    EXPECT_TRUE(m_sim.UnitState()["results"].toArray().isEmpty());
    const CQ47DatabaseTable& results = m_db->Table(TBL_RESULTS);
    int kinetic = 0;
    for (int i = 0; i < results.GetRecordCount(); ++i)
        if (!results.GetValue(i, "KineticData").isEmpty()) {
            ++kinetic;
            EXPECT_FALSE(results.GetValue(i, "KineticRate").isEmpty());
        }
    EXPECT_EQ(kinetic, 3);
    m_sim.Stop();

    // The same Unit with the same results again: nothing added, still told to erase.
    CUnitSim again;
    ASSERT_TRUE(again.Start(args));
    qputenv("PQ47_VIRTUAL_USB_DIR", again.UsbDir().toLocal8Bit());
    EXPECT_TRUE(Sync());
    EXPECT_EQ(Sent(again.UnitState(), 0x0400), 1);
    EXPECT_TRUE(again.UnitState()["results"].toArray().isEmpty());
    const QStringList ids = StoredIds();
    EXPECT_EQ(ids.size(), 7);
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 7);
    EXPECT_TRUE(ids.contains("000042-000001"));
}

// The run saves through a connection of its own; the tables in memory then hold the saved rows
// as stored, and an edit made in memory and not saved yet is still there after the run, with
// the run's own change to that row beside it.
TEST_F(SyncTest, TablesInMemoryTakeInWhatTheRunSavedAndKeepEditsNotSaved) {
    ASSERT_TRUE(Start({"--serial", "58", "--results", "4"}));
    ASSERT_TRUE(Sync());
    const CQ47DatabaseTable& results = m_db->Table(TBL_RESULTS);
    CQ47DatabaseTable& units = m_db->Table(TBL_UNITS);
    QStringList uids;
    for (int i = 0; i < results.GetRecordCount(); ++i)
        uids << results.GetValue(i, "UID");
    uids.sort();
    QStringList stored = Stored("SELECT UID FROM Results WHERE UID <> 0");
    stored.sort();
    EXPECT_EQ(uids, stored);
    EXPECT_FALSE(results.m_bChanged);
    EXPECT_FALSE(units.m_bChanged);
    const int row = units.FindRecord("SerialNumber", "000058");
    ASSERT_GE(row, 0);
    EXPECT_EQ(QStringList{units.GetValue(row, "Synced")},
              Stored("SELECT Synced FROM Units WHERE UID = 58"));
    m_sim.Stop();

    // Edits not saved yet, the time of sync among them as if read long ago.
    units.SetValue(row, "Name", "Line 3");
    units.SetValue(row, "Synced", "0001010000");
    CUnitSim again;
    ASSERT_TRUE(StartSim(again, {"--serial", "58", "--results", "2"}));
    ASSERT_TRUE(Sync());
    EXPECT_EQ(units.GetValue(row, "Name"), "Line 3");
    EXPECT_TRUE(units.m_bChanged);
    const QString synced = units.GetValue(row, "Synced");
    EXPECT_NE(synced, "0001010000");
    EXPECT_EQ(QStringList{synced}, Stored("SELECT Synced FROM Units WHERE UID = 58"));
    // Saving the edit later writes the run's change along, not the row as it was before.
    ASSERT_TRUE(m_db->SaveTable(units));
    EXPECT_EQ(Stored("SELECT Name || ' ' || Synced FROM Units WHERE UID = 58"),
              QStringList{"Line 3 " + synced});
    EXPECT_EQ(Stored("SELECT count(*) FROM Results WHERE UID <> 0"),
              QStringList{QString::number(results.GetRecordCount())});
    EXPECT_FALSE(results.m_bChanged);
}

// Each fault stops the first run at one point of the upload; a good run afterwards leaves every
// result in Results exactly once and none on the Unit. The Unit is reached over HTTP, where an
// unanswered attempt fails at once instead of waiting out the serial receive time-out.
namespace {
struct SUploadFault {
    const char* name;
    const char* fault;
    bool savedFirst;  // the first run got the results into the file
    bool erasedFirst; // the Unit carried out the erase in the first run
};

const SUploadFault kUploadFaults[] = {
    {"FirstReadUnanswered", "mute@0x0401*3", false, false},
    {"UserLookUpUnanswered", "mute@0x0201*3", false, false}, // fails before the save
    {"EraseUnanswered", "mute@0x0400*3", true, false},       // between the save and the erase
    {"EraseAnswerLost", "dsum@0x0400*3", true, true},        // the erase is done, its answer lost
};

void PrintTo(const SUploadFault& c, std::ostream* os) {
    *os << c.fault;
}

class UploadFaultTest : public SyncTest, public ::testing::WithParamInterface<SUploadFault> {};
} // namespace

TEST_P(UploadFaultTest, NeverLosesOrDuplicatesResults) {
    const SUploadFault& c = GetParam();
    const QString address = QString("127.0.0.1:%1").arg(PickFreeTcpPort());
    ASSERT_TRUE(Start({"--serial", "77", "--http", address, "--results", "4", "--kinetic", "1",
                       "--fault", c.fault}))
        << qPrintable(m_sim.Error());
    ASSERT_TRUE(AddWifiUnit(77, address));
    EXPECT_FALSE(Sync());
    EXPECT_EQ(m_progress.m_strStatus, "Unit communications failure.");
    EXPECT_EQ(StoredIds().size(), c.savedFirst ? 4 : 0);
    EXPECT_EQ(MainResults(m_sim.UnitState()), c.erasedFirst ? 0 : 4);
    EXPECT_TRUE(Sync());
    const QStringList ids = StoredIds();
    EXPECT_EQ(ids.size(), 4);
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 4);
    EXPECT_EQ(MainResults(m_sim.UnitState()), 0);
}

INSTANTIATE_TEST_SUITE_P(UploadFaults, UploadFaultTest, ::testing::ValuesIn(kUploadFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SyncTest, SerialDifferentFromBridgeFailsThatUnitOnly) {
    ASSERT_TRUE(StartScenario({QJsonObject{{"serial", 124}, {"bridgeName", "KA-ROVA/000123"}},
                               QJsonObject{{"serial", 125}, {"results", 2}}}));
    EXPECT_FALSE(Sync());
    EXPECT_TRUE(Asked("Unit 000123 does not have a valid Serial Number."));
    EXPECT_TRUE(Asked("FAILED\n\nInvalid Unit serial number."));
    EXPECT_TRUE(m_progress.m_events.contains("Unit 000123: Failed to communicate with unit"));
    EXPECT_EQ(m_progress.m_strStatus, "Invalid Unit serial number.");
    EXPECT_TRUE(m_progress.m_bFailed);
    EXPECT_EQ(StoredIds().size(), 2); // the second Unit still synchronised
}

TEST_F(SyncTest, FirstUnitFailingLateKeepsItsResultsAndTheSecondCompletes) {
    ASSERT_TRUE(StartScenario(
        {QJsonObject{{"serial", 1}, {"results", 3}, {"faults", QJsonArray{"mute@0x0200*3"}}},
         QJsonObject{{"serial", 2}, {"results", 2}}}));
    EXPECT_FALSE(Sync());
    EXPECT_EQ(m_progress.m_strStatus, "Unit communications failure.");
    EXPECT_FALSE(m_progress.m_lines[0].contains("Synchronisation Complete"));
    EXPECT_TRUE(m_progress.m_events.contains("Unit 000001: Failed to fully synchronise"));
    EXPECT_LT(m_progress.m_pos[0], m_progress.m_range[0]);
    EXPECT_EQ(StoredIds().size(), 5);
    EXPECT_EQ(MainResults(m_sim.UnitState(0)), 0);
    EXPECT_EQ(MainResults(m_sim.UnitState(1)), 0);
    EXPECT_FALSE(m_sim.UnitState(1)["protocols"].toArray().isEmpty());
}

TEST_F(SyncTest, WifiUnitNotCurrentFailsAfterTheUpload) {
    const quint16 port = PickFreeTcpPort();
    const QString address = QString("127.0.0.1:%1").arg(port);
    ASSERT_TRUE(Start({"--serial", "55", "--http", address, "--results", "2", "--reader", "102"}));
    ASSERT_TRUE(AddWifiUnit(55, address));
    EXPECT_FALSE(Sync());
    EXPECT_TRUE(Asked("Unit 000055: Unit Software update required."));
    EXPECT_EQ(m_progress.m_strStatus, "Unit Software update required.");
    EXPECT_EQ(StoredIds().size(), 2);
    EXPECT_TRUE(m_sim.UnitState()["protocols"].toArray().size() > 0); // never rewritten
}

TEST_F(SyncTest, ChecksumsAreComparedOnlyWithACarriedImage) {
    // Real Units report checksums; a program without firmware images knows none to match.
    const QString address = QString("127.0.0.1:%1").arg(PickFreeTcpPort());
    const QJsonObject common{
        {"results", 1}, {"firmwareChecksum", 0x1A2B3C4D}, {"readerChecksum", 0xC0FFEE}};
    QJsonObject usb = common, wifi = common;
    usb.insert("serial", 61);
    wifi.insert("serial", 62);
    wifi.insert("usb", false);
    wifi.insert("http", address);
    ASSERT_TRUE(StartScenario({usb, wifi})) << qPrintable(m_sim.Error());
    ASSERT_TRUE(AddWifiUnit(62, address));
    QStringList traces;
    W32SetTraceSink([&traces](const char*, const QString& line) { traces << line; });
    EXPECT_TRUE(Sync()) << qPrintable(m_progress.m_strStatus);
    EXPECT_FALSE(m_progress.m_events.contains("Unit 000061: New software installed."));
    EXPECT_TRUE(m_prompt.m_asked.isEmpty());
    for (const char* part : {"main", "reader"})
        EXPECT_TRUE(traces.contains(QString("CUnitComms::IsSoftwareCurrent(): no %1 firmware "
                                            "image, version compared only\n")
                                        .arg(part)))
            << qPrintable(traces.join(""));
    W32SetTraceSink(nullptr);

    // With images carried, a checksum that differs makes the Unit out of date.
    m_progress = CRecordingProgress();
    CUnitComms comms(*m_db, m_progress);
    comms.m_bMainImage = comms.m_bReaderImage = true;
    comms.m_dwMainChecksum = 0x1A2B3C4D;
    comms.m_dwReaderChecksum = 0xC0FFEF;
    EXPECT_FALSE(comms.Run(&CUnitComms::SynchroniseUnits));
    // Nothing to program it with: it stays out of date and nothing claims an install.
    EXPECT_FALSE(m_progress.m_events.contains("Unit 000061: New software installed."));
    EXPECT_TRUE(Asked("FAILED\n\nUnit Software update required.\n\nThe software update files are "
                      "not installed"));
    EXPECT_TRUE(Asked("Unit 000062: Unit Software update required."));
    EXPECT_EQ(m_progress.m_strStatus, "Unit Software update required.");
}

TEST_F(SyncTest, RecordNumbersStopAtTheLargest) {
    const qint64 last = std::numeric_limits<qint32>::max();
    const QJsonArray results{QJsonObject{{"number", last - 2}},
                             QJsonObject{{"number", last - 1}, {"readings", QJsonArray{1, 2, 3}}}};
    ASSERT_TRUE(StartScenario({QJsonObject{{"serial", 71}, {"results", results}}}))
        << qPrintable(m_sim.Error());
    EXPECT_TRUE(Sync()) << qPrintable(m_progress.m_strStatus);
    QStringList ids = StoredIds();
    ids.sort();
    EXPECT_EQ(ids, QStringList({"000071-2147483645", "000071-2147483646"}));
    // The continuation at the largest number ends the reading: nothing past it is asked for.
    const QJsonObject unit = m_sim.UnitState();
    QList<qint64> asked;
    for (const QJsonValue& e : unit["log"].toArray())
        if (e.toObject()["type"].toInt() == 0x0401) asked << e.toObject()["value"].toInteger();
    EXPECT_EQ(asked, QList<qint64>({1, last - 1, last}));
    EXPECT_EQ(MainResults(unit), 0);
}

TEST_F(SyncTest, UnitBelowVersionOneOnlyRunsTheCheck) {
    ASSERT_TRUE(Start({"--serial", "9", "--firmware", "99", "--results", "3"}));
    EXPECT_FALSE(Sync());
    // Without update images the check fails: no install is claimed.
    EXPECT_EQ(m_progress.m_strStatus, "Unit Software update required.");
    EXPECT_FALSE(m_progress.m_events.contains("Unit 000009: New software installed."));
    EXPECT_TRUE(StoredIds().isEmpty());
    EXPECT_EQ(MainResults(m_sim.UnitState()), 3);
}

TEST_F(SyncTest, ConfigurationArrivesByteForByte) {
    ASSERT_TRUE(Start({"--serial", "88", "--results", "0", "--oem", "0"}));
    const quint8 key = Q47PasswordKey();
    CQ47DatabaseTable& units = m_db->Table(TBL_UNITS);
    const int row = units.AddRecord(true, 88);
    units.SetValue(row, "SerialNumber", "000088");
    units.SetValue(row, "Name", "Bench unit");
    units.SetValue(row, "Connectivity", "1");
    units.SetValue(row, "Address",
                   "10.1.2.3;255.255.0.0;10.1.0.1;LabNet;" + Q47ScramblePassword("pa55word", key));
    CQ47DatabaseTable& work = m_db->Table(TBL_WORKLIST);
    for (int i = 0; i < 2; ++i) {
        const int w = m_db->AddRecord(work);
        work.SetValue(w, "SampleID", QString("SMP-%1").arg(i));
        work.SetValue(w, "Priority", QString::number(3 - i));
    }
    // A note longer than the Unit keeps: it goes over cut, and the person is told.
    work.SetValue(0, "Notes", QString(25, 'n'));
    const QString cut = QString("WorkList, UID %1: Notes of 25 characters, sent as its first 20")
                            .arg(work.GetValue(0, "UID"));
    CQ47DatabaseTable& users = m_db->Table(TBL_USERS);
    const int user = m_db->AddRecord(users);
    users.SetValue(user, "ID", "AB1");
    users.SetValue(user, "Name", "");
    users.SetValue(user, "Active", "1");
    users.SetValue(user, "Site", "1");
    users.SetValue(user, "Restrictions", "Buttons;Comment");
    CQ47DatabaseTable& settings = m_db->Table(TBL_SETTINGS);
    settings.SetValue(0, "UnitOEM", "4");
    settings.SetValue(0, "UnitLogin", "1");
    settings.SetValue(0, "UnitTimeout", "7");
    ASSERT_TRUE(m_db->SaveAll());
    // The USB Unit appears as USB even though its row says Wi-Fi: the same name is listed once.
    EXPECT_TRUE(Sync());
    const QJsonObject unit = m_sim.UnitState();

    EXPECT_EQ(unit["identity"].toObject()["oem"].toInt(), 4);
    const QJsonObject s = unit["settings"].toObject();
    EXPECT_EQ(s["name"].toString(), "Bench unit");
    EXPECT_EQ(s["connectivity"].toInt(), 1);
    EXPECT_EQ(s["login"].toInt(), 1);
    EXPECT_EQ(s["timeout"].toInt(), 7);
    const QJsonObject wifi = unit["wifi"].toObject();
    EXPECT_EQ(wifi["ip"].toString(), "10.1.2.3");
    EXPECT_EQ(wifi["gateway"].toString(), "10.1.0.1");
    EXPECT_EQ(wifi["ssid"].toString(), "LabNet");
    EXPECT_EQ(wifi["passwordLength"].toInt(), 8);
    EXPECT_EQ(wifi["value106"].toInt(), 2048);

    QStringList expected;
    const CQ47DatabaseTable& p = m_db->Table(TBL_PROTOCOLS);
    const CQ47DatabaseTable& a = m_db->Table(TBL_ASSAYS);
    for (int i = 0; i < p.GetRecordCount(); ++i)
        if (p.GetNumber(i, "Active"))
            expected << QString::fromLatin1(
                Q47BuildProtocol(p, i, a, a.FindRecordByNumber("UID", p.GetNumber(i, "Assay")))
                    .toHex()
                    .toUpper());
    QStringList got;
    for (const QJsonValue& v : unit["protocols"].toArray())
        got << v.toObject()["hex"].toString().toUpper();
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(got, expected);

    got.clear();
    expected.clear();
    for (int i = 0; i < work.GetRecordCount(); ++i)
        expected << QString::fromLatin1(Q47BuildWorkList(work, i).toHex().toUpper());
    for (const QJsonValue& v : unit["worklist"].toArray())
        got << v.toObject()["hex"].toString().toUpper();
    EXPECT_EQ(got, expected);

    const CQ47DatabaseTable& u = m_db->Table(TBL_USERS);
    int sentUsers = 0;
    for (const QJsonValue& v : unit["users"].toArray()) {
        const QByteArray bytes = QByteArray::fromHex(v.toObject()["hex"].toString().toLatin1());
        const int r = u.FindRecordByNumber("UID", int(Q47Get32(bytes, 0)));
        ASSERT_GE(r, 0);
        QByteArray built = Q47BuildUser(u, r);
        Q47KeepUserBytes(built, bytes);
        EXPECT_EQ(built.toHex(), bytes.toHex());
        ++sentUsers;
    }
    int activeUsers = 0;
    for (int i = 0; i < u.GetRecordCount(); ++i)
        activeUsers += u.GetNumber(i, "Active") && u.GetNumber(i, "Site") <= 1 ? 1 : 0;
    EXPECT_GE(activeUsers, 1);
    EXPECT_EQ(sentUsers, activeUsers);
    QStringList told;
    for (const W32PromptRequest& asked : m_prompt.m_asked)
        if (asked.icon == W32Icon::Warning) told << asked.text;
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].endsWith("\n\n" + cut)) << qPrintable(told[0]);
}

// What went to the Unit is in the audit trail: which tables, how many records, and where a
// list stopped; the chain still checks.
TEST_F(SyncTest, ConfigurationSentIsInTheAuditTrail) {
    ASSERT_TRUE(Start({"--serial", "88", "--results", "0"}));
    CQ47DatabaseTable& work = m_db->Table(TBL_WORKLIST);
    for (int i = 0; i < 2; ++i)
        m_db->AddRecord(work);
    ASSERT_TRUE(m_db->SaveTable(work));
    const CQ47DatabaseTable& protocols = m_db->Table(TBL_PROTOCOLS);
    int active = 0;
    for (int i = 0; i < protocols.GetRecordCount(); ++i)
        active += protocols.GetNumber(i, "Active") ? 1 : 0;
    ASSERT_GE(active, 1);
    const CQ47DatabaseTable& users = m_db->Table(TBL_USERS);
    int sentUsers = 0;
    for (int i = 0; i < users.GetRecordCount(); ++i)
        sentUsers += users.GetNumber(i, "Active") && users.GetNumber(i, "Site") <= 1 ? 1 : 0;
    const QString sent = "SELECT TableName || '|' || RecordKey || '|' || NewValue FROM AuditTrail "
                         "WHERE Action = 'configuration sent' ORDER BY Seq";
    EXPECT_TRUE(Sync()) << qPrintable(m_progress.m_strStatus);
    EXPECT_EQ(Stored(sent),
              QStringList({"Settings, Units|000088|sent",
                           QString("Protocols, Assays|000088|%1 records sent").arg(active),
                           QString("Users|000088|%1 records sent").arg(sentUsers),
                           "WorkList|000088|2 records sent"}));

    // A protocol whose assay is gone stops the list there: the entry says so.
    CQ47DatabaseTable& edited = m_db->Table(TBL_PROTOCOLS);
    int first = 0;
    while (!edited.GetNumber(first, "Active"))
        ++first;
    edited.SetValue(first, "Assay", "999999");
    ASSERT_TRUE(m_db->SaveTable(edited));
    EXPECT_FALSE(Sync());
    const QStringList entries = Stored(sent);
    ASSERT_EQ(entries.size(), 6);
    EXPECT_EQ(entries[5], "Protocols, Assays|000088|0 records sent; stopped: Missing ASSAY "
                          "definition.");
    const QStringList intact = Stored("SELECT count(*) FROM AuditTrail");
    CW32Database file;
    ASSERT_TRUE(file.ConnectFile(false, m_dir.Path("Database.mdb")));
    const AuditCheck check = VerifyAuditTrail(file);
    EXPECT_TRUE(check.m_bIntact) << qPrintable(check.m_strWhy);
    EXPECT_EQ(QString::number(check.m_nEntries), intact.value(0));
}
