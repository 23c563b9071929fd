// The simulator over a real pseudo-terminal: frames, records, state dump and the client class.
#include "common/UnitSim.h"
#include "SimPeer.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <gtest/gtest.h>
#include <memory>

using namespace SimPeer;

namespace {

// Each test owns one simulator and one peer. Members are destroyed in reverse order, so the peer's
// pty is closed before the simulator stops.
class UnitSimPty : public ::testing::Test {
protected:
    // Starts the simulator and opens its bridge the way the application finds it: by link name.
    void Start(const QStringList& args, const QString& strLink = "KA-ROVA%2F000123") {
        ASSERT_TRUE(m_sim.Start(args)) << qPrintable(m_sim.Error());
        // The link name carries the bridge name's slash as %2F, because a file name cannot hold
        // '/'. BridgeNameCanDifferFromTheSerialNumber shows the bridge itself is "KA-ROVA/000123".
        const QString strPath = QDir(m_sim.UsbDir()).filePath(strLink);
        ASSERT_TRUE(QFileInfo(strPath).isSymLink()) << qPrintable(strPath);
        m_pPeer = std::make_unique<CPtyPeer>(strPath);
        ASSERT_TRUE(m_pPeer->IsOpen());
    }
    void StartScenario(const QJsonObject& scenario) {
        ASSERT_TRUE(m_sim.StartScenario(scenario)) << qPrintable(m_sim.Error());
        // Scenario starts are opened by the first unit's pty path, not by its link name.
        m_pPeer = std::make_unique<CPtyPeer>(m_sim.Units().at(0).m_strPty);
        ASSERT_TRUE(m_pPeer->IsOpen());
    }
    // nReply is the payload size expected back. Replies are an 8-byte header plus that payload, so
    // 127 gives 135 bytes.
    QByteArray Ask(quint16 wType, const QByteArray& payload, int nReply) {
        return m_pPeer->Exchange(Frame(wType, payload), nReply);
    }
    // READ_RESULT: returns (number, type byte) of the record handed back.
    std::pair<quint32, int> ReadResult(quint32 dwFrom) {
        // The 4-byte payload is the number to search from. The record number is read at offset 8
        // and its type byte at 12. Any other reply size yields (0xFFFFFFFF, -1), so the caller's
        // comparisons fail instead of reading past the end.
        const QByteArray reply = Ask(0x0401, U32(dwFrom), 127);
        EXPECT_TRUE(IsGoodFrame(reply)) << reply.toHex().constData();
        return reply.size() == 135 ? std::pair{GetU32(reply, 8), int(quint8(reply[12]))}
                                   : std::pair{0xFFFFFFFFu, -1};
    }

    CUnitSim m_sim;
    std::unique_ptr<CPtyPeer> m_pPeer;
};

QJsonObject OneUnit(const QJsonObject& unit) {
    // Wraps a single unit as {"units": [unit]}, the shape StartScenario takes.
    return {{"units", QJsonArray{unit}}};
}

TEST_F(UnitSimPty, IdentifyIsAnsweredWithSerialAndFirmware) {
    Start({"--serial", "123", "--firmware", "107"});
    // Identify (0x0000) takes no payload and returns 8 bytes. Offset 2 echoes the type, offset 10
    // holds the serial as a u32 and offset 14 the firmware as a u16.
    const QByteArray reply = Ask(0x0000, {}, 8);
    ASSERT_TRUE(IsGoodFrame(reply)) << reply.toHex().constData();
    EXPECT_EQ(GetU16(reply, 2), 0x0000);
    EXPECT_EQ(GetU32(reply, 10), 123u);
    EXPECT_EQ(GetU16(reply, 14), 107);
}

TEST_F(UnitSimPty, BrokenFramesAreIgnoredAndAGoodOneBehindThemIsAnswered) {
    Start({});
    QByteArray badHsum = Frame(0x0000);
    // Adding one to byte 7 of a good frame spoils only its header sum.
    badHsum[7] = static_cast<char>(badHsum[7] + 1);
    QByteArray badDsum = Frame(0x0001, QByteArray(1, '\1'));
    badDsum[6] = static_cast<char>(badDsum[6] + 1);
    badDsum[7] = static_cast<char>(badDsum[7] + 1); // HSUM still right, so only DSUM is wrong
    const QByteArray unknownType = Frame(0x0999);
    // Identify carries no payload, so two zero bytes give a frame of the wrong size for its type.
    const QByteArray wrongSize = Frame(0x0000, QByteArray(2, '\0'));
    for (const QByteArray& frame : {badHsum, badDsum, unknownType, wrongSize}) {
        m_pPeer->Write(frame);
        // A frame the simulator throws away must produce no reply at all within 250 ms.
        EXPECT_TRUE(m_pPeer->ReadSome(250).isEmpty()) << frame.toHex().constData();
    }
    // Noise and a broken header glued in front of a good frame do not hide it.
    const QByteArray reply = m_pPeer->Exchange(
        QByteArray("\x01\x5A\x02", 3) + badHsum.left(5) + Frame(0x0001, QByteArray(1, '\1')), 0);
    EXPECT_TRUE(IsGoodFrame(reply)) << reply.toHex().constData();
    const QJsonObject unit = m_sim.UnitState();
    // At least four, because the noise and the cut header in front of the good frame may be
    // counted as rejections too.
    EXPECT_GE(unit.value("rejected").toInt(), 4);
    const QJsonArray log = unit.value("log").toArray();
    ASSERT_EQ(log.size(), 1); // PC_LINK only: nothing broken was carried out
    EXPECT_EQ(log[0].toObject().value("type").toInt(), 0x0001);
    EXPECT_TRUE(unit.value("pcLink").toObject().value("on").toBool());
}

TEST_F(UnitSimPty, ReadResultWalksRecordsAndContinuations) {
    QJsonArray readings;
    for (int i = 0; i < 65; ++i)
        readings.append(i * 1.5);
    StartScenario(
        OneUnit({{"results", QJsonArray{QJsonObject{{"number", 5}, {"sampleType", 2}},
                                        QJsonObject{{"number", 9}, {"readings", readings}},
                                        QJsonObject{{"number", 20}}}}}));
    // Each step gives the number asked from, then the record number and type expected back. From 1
    // the walk lands on 5 (type 2), and from 6 on 9. Record 9's 65 readings follow it as
    // continuations 10, 11 and 12, typed 192, 193 and 194. From 13 the walk skips to 20, and from
    // 21 there is nothing left, which is number 0, type 0.
    struct {
        quint32 m_dwAsk, m_dwNumber;
        int m_nType;
    } const aSteps[] = {{1, 5, 2},     {6, 9, 0},   {10, 10, 192}, {11, 11, 193},
                        {12, 12, 194}, {13, 20, 0}, {21, 0, 0}};
    for (const auto& step : aSteps) {
        const auto [dwNumber, nType] = ReadResult(step.m_dwAsk);
        EXPECT_EQ(dwNumber, step.m_dwNumber) << "asked " << step.m_dwAsk;
        EXPECT_EQ(nType, step.m_nType) << "asked " << step.m_dwAsk;
    }
    // The 65 readings: 30 + 30 + 5, the last continuation zero-filled after its five.
    const QByteArray last = Ask(0x0401, U32(12), 127);
    ASSERT_EQ(last.size(), 135);
    // The payload starts at 8; after 5 bytes come 4-byte readings. Slot 5, the sixth, must be
    // zero. Slot 4 holds the 65th reading, 64 × 1.5 = 96, and so is not zero.
    EXPECT_EQ(last.mid(8 + 5 + 4 * 5, 4), QByteArray(4, '\0'));
    EXPECT_NE(last.mid(8 + 5 + 4 * 4, 4), QByteArray(4, '\0'));
}

TEST_F(UnitSimPty, EraseRemovesOnlyWhatWasHandedOver) {
    QJsonArray readings;
    for (int i = 0; i < 31; ++i)
        readings.append(100.0 + i);
    StartScenario(
        OneUnit({{"results", QJsonArray{QJsonObject{{"number", 1}, {"readings", readings}},
                                        QJsonObject{{"number", 7}}}}}));
    // 31 readings make continuations 2 and 3 behind record 1.
    EXPECT_EQ(ReadResult(1).first, 1u); // its two continuations go with it
    // Erase (0x0400) takes no payload. The state dump after it must hold record 7 alone, so the
    // continuations went with record 1.
    const QByteArray reply = Ask(0x0400, {}, 0);
    EXPECT_TRUE(IsGoodFrame(reply));
    const QJsonArray results = m_sim.UnitState().value("results").toArray();
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].toObject().value("number").toInt(), 7);
    EXPECT_EQ(ReadResult(1).first, 7u);
    Ask(0x0400, {}, 0);
    // A second erase removes 7 as well, and the walk from 1 then answers number 0.
    EXPECT_EQ(ReadResult(1).first, 0u);
}

TEST_F(UnitSimPty, ListedResultsWithoutNumbersFollowOnFromTheFirstNumber) {
    QJsonArray readings;
    for (int i = 0; i < 31; ++i)
        readings.append(i);
    StartScenario(
        OneUnit({{"firstNumber", 40},
                 {"results", QJsonArray{QJsonObject{{"readings", readings}}, QJsonObject{},
                                        QJsonObject{{"number", 90}}, QJsonObject{}}}}));
    QList<quint32> numbers;
    // The walk ends when number 0 comes back; the cap of ten ends it if 0 never does. Trace: 40
    // holds 31 readings, so 41 and 42 are its continuations. The empty object follows as 43, 90 is
    // explicit, and the last empty object follows on as 91.
    for (quint32 dwNext = 1, dwGot; (dwGot = ReadResult(dwNext).first) != 0 && numbers.size() < 10;
         dwNext = dwGot + 1)
        numbers.append(dwGot);
    EXPECT_EQ(numbers, (QList<quint32>{40, 41, 42, 43, 90, 91}));
}

TEST_F(UnitSimPty, LookupsByIdFindStoredRecordsAndZeroForUnknown) {
    Start({"--users", "3", "--protocols", "2", "--results", "4", "--kinetic", "1"});
    // Every stored result refers to a user and a protocol the Unit can look up.
    const QJsonArray results = m_sim.UnitState().value("results").toArray();
    int nTests = 0, nKinetic = 0, nContinuations = 0, nExpectedContinuations = 0;
    for (const auto& value : results) {
        const QJsonObject result = value.toObject();
        if (result.contains("continuation")) {
            ++nContinuations;
            continue;
        }
        ++nTests;
        const int nReadings = result.value("kineticCount").toInt();
        nKinetic += nReadings > 0;
        // A ceiling of readings over 30: 65 gives (65 + 29) / 30 = 3, 30 gives 1 and 0 gives 0. It
        // is checked against the continuation entries counted on their own above.
        nExpectedContinuations += (nReadings + 29) / 30;
        const quint32 dwUser = static_cast<quint32>(result.value("user").toInteger());
        const quint32 dwProtocol = static_cast<quint32>(result.value("protocol").toInteger());
        // The user lookup (0x0201) returns a 63-byte record and the protocol lookup (0x0301) a
        // 767-byte one. Each holds its id as the first u32 of the payload.
        EXPECT_EQ(GetU32(Ask(0x0201, U32(dwUser), 63), 8), dwUser);
        EXPECT_EQ(GetU32(Ask(0x0301, U32(dwProtocol), 767), 8), dwProtocol);
    }
    EXPECT_EQ(nTests, 4);
    EXPECT_EQ(nKinetic, 1);
    EXPECT_EQ(nContinuations, nExpectedContinuations);
    // An unknown id still gets a full-size record, with id 0.
    EXPECT_EQ(GetU32(Ask(0x0201, U32(99999), 63), 8), 0u);
    EXPECT_EQ(GetU32(Ask(0x0301, U32(99999), 767), 8), 0u);
}

TEST_F(UnitSimPty, StateShowsWhatWasWritten) {
    Start({"--users", "2", "--protocols", "1", "--results", "0"});
    // The 32-byte identity is read, byte 15 is changed, and it is written back (0x0102). The dump
    // shows that byte as "oem" 7, while the serial keeps 123, given without --serial.
    QByteArray identity = Ask(0x0101, {}, 32).mid(8);
    ASSERT_EQ(identity.size(), 32);
    identity[15] = 7;
    Ask(0x0102, identity, 0);
    QByteArray settings = Ask(0x0111, {}, 63).mid(8);
    ASSERT_EQ(settings.size(), 63);
    // The settings name occupies bytes 1 to 10, zero padded.
    settings.replace(1, 10, QByteArray("Dairy Lab\0\0", 10));
    Ask(0x0112, settings, 0);
    Ask(0x0121, QByteArray("\x0E\x1E\x0F\x06\x19\xFF\x02", 7), 0); // 14:30 15/06/25, -1, 2
    Ask(0x0200, {}, 0);
    // The user record's id 555 sits at bytes 0 to 3 and its text id at 4. A u16 slot number, 3,
    // goes in front of the record in the write.
    QByteArray user(63, '\0');
    user.replace(0, 4, U32(555));
    user.replace(4, 4, QByteArray("AB1\0", 4));
    Ask(0x0203, U16(3) + user, 0);
    // The protocol record's id is at 0 and its name at 12. The write puts it in slot 0.
    QByteArray protocol(767, '\0');
    protocol.replace(0, 4, U32(777));
    protocol.replace(12, 5, QByteArray("Swab\0", 5));
    Ask(0x0300, {}, 0);
    Ask(0x0303, U16(0) + protocol, 0);
    for (int i = 0; i < 2; ++i) {
        // Worklist entries are 127 bytes with the uid at 119. The dump must keep them in the order
        // sent, 900 then 901.
        QByteArray entry(127, '\0');
        entry.replace(119, 4, U32(900 + i));
        Ask(0x0411, entry, 0);
    }
    // PC_LINK with a zero byte turns the link off: "on" false and "ends" 1.
    Ask(0x0001, QByteArray(1, '\0'), 0);

    // Stop hands back the final state dump and removes the bridge link, as checked at the end.
    const QJsonObject unit = m_sim.Stop().value("units").toArray().at(0).toObject();
    EXPECT_EQ(unit.value("identity").toObject().value("oem").toInt(), 7);
    EXPECT_EQ(unit.value("identity").toObject().value("serial").toInt(), 123);
    EXPECT_EQ(unit.value("settings").toObject().value("name").toString(), "Dairy Lab");
    const QJsonObject clock = unit.value("clock").toObject();
    EXPECT_EQ(clock.value("setTo").toString(), "2506151430");
    EXPECT_EQ(clock.value("timeFormat").toInt(), -1);
    EXPECT_EQ(clock.value("dateFormat").toInt(), 2);
    const QJsonArray users = unit.value("users").toArray();
    ASSERT_EQ(users.size(), 1);
    EXPECT_EQ(users[0].toObject().value("slot").toInt(), 3);
    EXPECT_EQ(users[0].toObject().value("id").toString(), "AB1");
    // The dump's "hex" is the whole 63-byte user record in upper-case hex.
    EXPECT_EQ(users[0].toObject().value("hex").toString(), user.toHex().toUpper());
    const QJsonArray protocols = unit.value("protocols").toArray();
    ASSERT_EQ(protocols.size(), 1);
    EXPECT_EQ(protocols[0].toObject().value("name").toString(), "Swab");
    const QJsonArray worklist = unit.value("worklist").toArray();
    ASSERT_EQ(worklist.size(), 2);
    EXPECT_EQ(worklist[0].toObject().value("uid").toInteger(), 900);
    EXPECT_EQ(worklist[1].toObject().value("uid").toInteger(), 901);
    EXPECT_FALSE(unit.value("pcLink").toObject().value("on").toBool());
    EXPECT_EQ(unit.value("pcLink").toObject().value("ends").toInt(), 1);
    QStringList types;
    for (const auto& entry : unit.value("log").toArray())
        types.append(entry.toObject().value("typeHex").toString());
    // The log keeps every accepted request in arrival order, including writes that return no
    // payload.
    EXPECT_EQ(types.join(' '), "0x0101 0x0102 0x0111 0x0112 0x0121 0x0200 0x0203 0x0300 0x0303 "
                               "0x0411 0x0411 0x0001");
    // The bridge link goes with the simulator.
    EXPECT_TRUE(QDir(m_sim.UsbDir()).entryList(QDir::System | QDir::Files).isEmpty());
}

TEST_F(UnitSimPty, SystemRequestsAnswerVersionsChecksumsAndReaderWords) {
    Start({"--firmware-checksum", "0x1234ABCD", "--reader", "104", "--reader-checksum", "77",
           "--no-wifi"});
    // The system request payload is sub, B, C as a u16 and D as a u32. Its reply payload is 4
    // bytes, 12 in all; any other size gives 0xDEAD.
    auto system = [&](quint8 bySub, quint8 byB, quint16 wC, quint32 dwD) {
        const QByteArray reply =
            Ask(0x0701, QByteArray(1, char(bySub)) + char(byB) + U16(wC) + U32(dwD), 4);
        EXPECT_TRUE(IsGoodFrame(reply));
        return reply.size() == 12 ? GetU32(reply, 8) : 0xDEADu;
    };
    EXPECT_EQ(system(0, 0, 0, 0), 0x1234ABCDu);
    EXPECT_EQ(system(10, 0, 0, 0), 104u);
    EXPECT_EQ(system(10, 1, 0, 0), 77u);
    EXPECT_EQ(system(11, 0, 0, 0), 0u);
    EXPECT_NE(system(10, 3, 0, 0), 0u);
    system(10, 81, 4, 4242); // configuration word 5
    // Reading with B 82 and the same C returns the D that B 81 stored.
    EXPECT_EQ(system(10, 82, 4, 0), 4242u);
}

TEST_F(UnitSimPty, BridgeNameCanDifferFromTheSerialNumber) {
    Start({"--serial", "124", "--bridge-name", "KA-ROVA/000123"});
    EXPECT_EQ(m_sim.Units().at(0).m_strBridge, "KA-ROVA/000123");
    // Identify answers the serial, 124, while the bridge keeps the name it was given.
    EXPECT_EQ(GetU32(Ask(0x0000, {}, 8), 10), 124u);
}

TEST(UnitSimScenario, SeveralUnitsEachAnnounceAndAnswer) {
    CUnitSim sim;
    const quint16 wPort = PickFreeTcpPort();
    const QString strHttp = QStringLiteral("127.0.0.1:%1").arg(wPort);
    ASSERT_TRUE(sim.StartScenario(
        {{"units",
          QJsonArray{QJsonObject{{"serial", 1}}, QJsonObject{{"serial", 2}, {"http", strHttp}},
                     QJsonObject{{"serial", 3}, {"usb", true}, {"name", "Line 3"}}}}}))
        << qPrintable(sim.Error());
    ASSERT_EQ(sim.Units().size(), 3);
    EXPECT_FALSE(sim.FindUnit(1)->m_strPty.isEmpty());
    // The unit given an "http" address gets no pty.
    EXPECT_TRUE(sim.FindUnit(2)->m_strPty.isEmpty());
    EXPECT_EQ(sim.FindUnit(2)->m_strHttp, strHttp);
    CPtyPeer peer(sim.FindUnit(3)->m_strPty);
    EXPECT_EQ(GetU32(peer.Exchange(Frame(0x0000), 8), 10), 3u);
    // The unit's "name" appears in its settings at payload byte 1, reply offset 9.
    EXPECT_EQ(peer.Exchange(Frame(0x0111), 63).mid(9, 6), "Line 3");
}

} // namespace
