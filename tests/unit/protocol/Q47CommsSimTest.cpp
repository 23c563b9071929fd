// Every command against the Unit simulator, through the router, over a real pseudo-terminal
// (a virtual bridge) and over HTTP on loopback. What the Unit did is read back from its state.
#include "common/UnitSim.h"
#include "platform/W32Trace.h"
#include "unit/protocol/Q47CommsRouter.h"
#include "unit/support/QtPrint.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>

namespace {
// Matches the "004242" in the unit name Open uses.
constexpr quint32 kSerial = 4242;

// The parameter is the device kind, so every test runs once over the virtual USB bridge and once
// over HTTP.
class SimUnit : public ::testing::TestWithParam<int> {
protected:
    void TearDown() override {
        W32SetTraceSink(nullptr);
        qunsetenv("PQ47_VIRTUAL_USB_DIR");
    }
    // Starts a Unit reachable both ways and opens it the way under test.
    void Open(const QStringList& extra = {}) {
        // The simulator is asked for both links at once; "--oem 5" is the value identity byte 15
        // starts from.
        const QString strHttp = QString("127.0.0.1:%1").arg(PickFreeTcpPort());
        QStringList args{"--serial", QString::number(kSerial), "--usb", "--http", strHttp, "--oem",
                         "5"};
        ASSERT_TRUE(m_sim.Start(args + extra)) << qPrintable(m_sim.Error());
        // This must be set before OpenDevice so the router finds the simulator's virtual bridge.
        qputenv("PQ47_VIRTUAL_USB_DIR", m_sim.UsbDir().toUtf8());
        W32SetTraceSink([this](const char*, const QString& line) { m_traces << line; });
        const bool bUsb = GetParam() == CQ47CommsDevice::kUsb;
        // USB opens by name alone; Wi-Fi uses the HTTP address the simulator reports for its first
        // Unit.
        ASSERT_TRUE(m_router.OpenDevice(
            {GetParam(), "KA-ROVA/004242", bUsb ? QString() : m_sim.Units()[0].m_strHttp}));
    }
    // A fresh JSON snapshot of Unit 0 on every call.
    QJsonObject State() { return m_sim.UnitState(0); }
    // The commands the Unit received, as "type/size" texts, and by which way.
    QStringList Log(QString* pstrVia = nullptr) {
        // Each entry is rendered as "typeHex/size", for example "0x0701/8"; `via` is overwritten,
        // so it reports the last entry.
        QStringList log;
        for (const QJsonValue& entry : State()["log"].toArray()) {
            log << QString("%1/%2").arg(entry["typeHex"].toString()).arg(entry["size"].toInt());
            if (pstrVia) *pstrVia = entry["via"].toString();
        }
        return log;
    }

    CUnitSim m_sim;
    CQ47CommsRouter m_router;
    QStringList m_traces;
};

// Wraps a buffer so a mismatch prints as bytes.
QByteArray Bytes(const quint8* p, int n) {
    return QByteArray(reinterpret_cast<const char*>(p), n);
}
} // namespace

TEST_P(SimUnit, IdentifiesAndReportsItsVersions) {
    Open({"--firmware-checksum", "305419896", "--reader", "104", "--reader-checksum", "99"});
    quint32 dwSerial = 0;
    quint16 wFirmware = 0;
    // The Unit's log should show one identify from this call, then one identify and three 0x0701
    // exchanges from ReadVersions.
    ASSERT_TRUE(m_router.Identify(&dwSerial, &wFirmware));
    EXPECT_EQ(dwSerial, kSerial);
    EXPECT_EQ(wFirmware, 106);
    SQ47Versions versions;
    ASSERT_TRUE(m_router.ReadVersions(versions));
    EXPECT_EQ(versions.m_dwSerial, kSerial);
    EXPECT_EQ(versions.m_dwFirmwareChecksum, 305419896u);
    EXPECT_EQ(versions.m_dwReaderVersion, 104u);
    EXPECT_EQ(versions.m_dwReaderChecksum, 99u);
    QString strVia;
    EXPECT_EQ(Log(&strVia),
              QStringList({"0x0000/0", "0x0000/0", "0x0701/8", "0x0701/8", "0x0701/8"}));
    EXPECT_EQ(strVia, GetParam() == CQ47CommsDevice::kUsb ? "usb" : "http");
}

TEST_P(SimUnit, LinkIdentityAndSettingsRoundTrip) {
    Open();
    ASSERT_TRUE(m_router.PcLink(true));
    quint8 identity[kQ47IdentitySize];
    ASSERT_TRUE(m_router.ReadIdentity(identity));
    // The serial sits little-endian at identity offset 3.
    EXPECT_EQ(Q47Get32(identity + 3), kSerial);
    EXPECT_EQ(identity[15], 5);
    identity[15] = 7;
    ASSERT_TRUE(m_router.WriteIdentity(identity));
    quint8 settings[kQ47UnitSettingsSize];
    ASSERT_TRUE(m_router.ReadUnitSettings(settings));
    // Flips one bit so the read-back proves the write took effect.
    settings[40] ^= 0x01;
    ASSERT_TRUE(m_router.WriteUnitSettings(settings));
    quint8 back[kQ47UnitSettingsSize];
    ASSERT_TRUE(m_router.ReadUnitSettings(back));
    EXPECT_EQ(Bytes(back, sizeof back), Bytes(settings, sizeof settings));
    ASSERT_TRUE(m_router.ReadIdentity(identity));
    EXPECT_EQ(identity[15], 7);
    ASSERT_TRUE(m_router.SetTime(1, 2, QDateTime(QDate(2024, 3, 5), QTime(14, 7))));
    ASSERT_TRUE(m_router.PcLink(false));

    const QJsonObject state = State();
    // The clock was set to 2024-03-05 14:07 and shows as "2403051407".
    EXPECT_EQ(state["clock"]["setTo"].toString(), "2403051407");
    EXPECT_EQ(state["clock"]["timeFormat"].toInt(), 1);
    EXPECT_EQ(state["clock"]["dateFormat"].toInt(), 2);
    EXPECT_EQ(state["pcLink"]["begins"].toInt(), 1);
    EXPECT_EQ(state["pcLink"]["ends"].toInt(), 1);
    EXPECT_FALSE(state["pcLink"]["on"].toBool());
}

TEST_P(SimUnit, UsersAndProtocolsBySlotAndById) {
    Open({"--users", "2", "--protocols", "2"});
    quint8 user[kQ47UserSize];
    ASSERT_TRUE(m_router.ReadUser(0, user));
    // Slot 0 holds a user because "--users 2" seeded some.
    const quint32 dwFirstUser = CQ47Comms::RecordId(user);
    EXPECT_NE(dwFirstUser, 0u);
    ASSERT_TRUE(m_router.EraseUsers());
    ASSERT_TRUE(m_router.ReadUserById(dwFirstUser, user));
    EXPECT_EQ(CQ47Comms::RecordId(user), 0u); // no such user: not a failure
    quint8 written[kQ47UserSize] = {};
    Q47Put32(written, 77);
    memcpy(written + 4, "Operator", 8);
    // The user gets id 77 in its first four bytes and the text after it, written to slot 49; reads
    // by id and by slot must return the same bytes.
    ASSERT_TRUE(m_router.WriteUser(49, written));
    ASSERT_TRUE(m_router.ReadUserById(77, user));
    EXPECT_EQ(Bytes(user, kQ47UserSize), Bytes(written, kQ47UserSize));
    ASSERT_TRUE(m_router.ReadUser(49, user));
    EXPECT_EQ(Bytes(user, kQ47UserSize), Bytes(written, kQ47UserSize));

    quint8 protocol[kQ47ProtocolSize] = {};
    Q47Put32(protocol, 901);
    // The last byte being set checks that the full record length makes the round trip.
    protocol[kQ47ProtocolSize - 1] = 0x5A;
    ASSERT_TRUE(m_router.EraseProtocols());
    ASSERT_TRUE(m_router.WriteProtocol(3, protocol));
    quint8 back[kQ47ProtocolSize];
    ASSERT_TRUE(m_router.ReadProtocolById(901, back));
    EXPECT_EQ(Bytes(back, kQ47ProtocolSize), Bytes(protocol, kQ47ProtocolSize));
    ASSERT_TRUE(m_router.ReadProtocol(3, back));
    EXPECT_EQ(Bytes(back, kQ47ProtocolSize), Bytes(protocol, kQ47ProtocolSize));

    const QJsonObject state = State();
    // After the erases only the records written here remain.
    ASSERT_EQ(state["users"].toArray().size(), 1);
    EXPECT_EQ(state["users"][0]["slot"].toInt(), 49);
    ASSERT_EQ(state["protocols"].toArray().size(), 1);
    EXPECT_EQ(state["protocols"][0]["slot"].toInt(), 3);
}

TEST_P(SimUnit, ResultsAreReadInNumberOrderThenErased) {
    Open({"--results", "5", "--kinetic", "1", "--first-number", "20"});
    const int nStored = State()["results"].toArray().size();
    quint8 record[kQ47ResultSize];
    QList<quint32> numbers;
    // Asking for 1 returns number 20, so a read returns the next stored result from the number
    // asked; id 0 ends the loop, and the cap of 1000 stops it if the end never comes.
    for (quint32 dwNext = 1; numbers.size() < 1000; dwNext = numbers.last() + 1) {
        ASSERT_TRUE(m_router.ReadResult(dwNext, record));
        if (CQ47Comms::RecordId(record) == 0) break;
        numbers << CQ47Comms::RecordId(record);
    }
    ASSERT_EQ(numbers.size(), nStored);
    EXPECT_EQ(numbers.first(), 20u);
    ASSERT_TRUE(m_router.ReadResultSlot(0, record));
    EXPECT_EQ(CQ47Comms::RecordId(record), 20u);
    ASSERT_TRUE(m_router.ResultsRequest0404(0));
    // After erasing, reading from 1 finds nothing, and the simulator counts every stored result as
    // erased.
    ASSERT_TRUE(m_router.EraseResults());
    ASSERT_TRUE(m_router.ReadResult(1, record));
    EXPECT_EQ(CQ47Comms::RecordId(record), 0u);
    EXPECT_EQ(State()["resultsErased"].toInt(), nStored);
}

TEST_P(SimUnit, WorklistBarcodeAndSmallRecords) {
    Open();
    ASSERT_TRUE(m_router.EraseWorklist());
    quint8 entry[kQ47WorklistSize] = {};
    for (int i = 0; i < 3; ++i) {
        entry[0] = static_cast<quint8>(i + 1);
        ASSERT_TRUE(m_router.WriteWorklist(entry));
    }
    quint8 outcome = 0xFF;
    ASSERT_TRUE(m_router.SendBarcode("SAMPLE-0042", outcome));
    EXPECT_EQ(outcome, 0);
    // 17 bytes covers the 16-byte 0x0601 reply and the 17-byte 0x0602 reply.
    quint8 record[17];
    EXPECT_TRUE(m_router.ReadRecord0601(record));
    EXPECT_TRUE(m_router.ReadRecord0602(1, record));
    const QJsonObject state = State();
    EXPECT_EQ(state["worklist"].toArray().size(), 3);
    EXPECT_EQ(state["barcode"]["received"].toArray(), QJsonArray({"SAMPLE-0042"}));
}

TEST_P(SimUnit, ReaderAndWifiModuleRequests) {
    Open();
    quint32 dwResult = 0;
    ASSERT_TRUE(m_router.WifiModule(dwResult));
    EXPECT_EQ(dwResult, 1u);
    // The config0 request fills word 0; config requests c = 0..9 fill words c + 1, so words[1] is
    // 100 and words[10] is 109.
    ASSERT_TRUE(m_router.ReaderRequest(kQ47ReaderWriteConfig0, 0, 0xC0FFEE, dwResult));
    for (quint16 c = 0; c < 10; ++c)
        ASSERT_TRUE(m_router.ReaderRequest(kQ47ReaderWriteConfig, c, 100 + c, dwResult));
    quint32 words[kQ47ReaderConfigWords] = {};
    ASSERT_TRUE(m_router.ReadReaderConfig(words));
    EXPECT_EQ(words[0], 0xC0FFEEu);
    EXPECT_EQ(words[1], 100u);
    EXPECT_EQ(words[10], 109u);
    EXPECT_TRUE(m_router.WaitForReader(10000));

    quint8 config[512];
    memset(config, 0x3C, sizeof config);
    int nLength = 512;
    // A 512-byte write followed by a read from the same slot must return the same bytes and
    // length.
    ASSERT_TRUE(m_router.WifiConfig(kQ47WifiConfigWrite, 1, config, nLength, 512, 1));
    quint8 back[512] = {};
    nLength = 0;
    ASSERT_TRUE(m_router.WifiConfig(kQ47WifiConfigRead, 1, back, nLength, 512, 1));
    EXPECT_EQ(nLength, 512);
    EXPECT_EQ(Bytes(back, 512), Bytes(config, 512));
}

TEST_P(SimUnit, ScreenshotDecodesTheUnitsScreen) {
    Open();
    QImage image;
    ASSERT_TRUE(m_router.Screenshot(image));
    ASSERT_EQ(image.size(), QSize(320, 232));
    QSet<QRgb> colours;
    // Samples every 7th row and 5th column; more than one colour shows the image was not left
    // blank.
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 5)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 1);
    EXPECT_EQ(State()["screenshots"].toInt(), 1);
    EXPECT_FALSE(m_traces.filter("Screenshot() -> ").isEmpty());
}

TEST_P(SimUnit, ScreenshotCutShortFails) {
    Open({"--fault", "cut"}); // half the stream
    QImage image;
    EXPECT_FALSE(m_router.Screenshot(image));
}

TEST_P(SimUnit, FirmwareRelaysAndRestarts) {
    Open({"--wifi-update"});
    // The simulator counts twice as many reader blocks as the image holds.
    ASSERT_TRUE(m_router.ProgramReader(QByteArray(kQ47ReaderImageSize, '\x42')));
    quint8 reply = 0xFF;
    ASSERT_TRUE(m_router.WifiImage(kQ47WifiStepQuery, 0, 0, nullptr, 0, &reply));
    EXPECT_EQ(reply, 1); // the module asks for new firmware
    // The second block is all 0xFF and is skipped, so the module counts one written block.
    QByteArray region(1024, '\x01');
    region.replace(512, 512, QByteArray(512, '\xFF'));
    const quint8 check[kQ47WifiCheckSize] = {};
    ASSERT_TRUE(m_router.WifiImageRegion(0, 0x1000, region, check));
    EXPECT_TRUE(m_router.RestartUnit(0));
    // Last: over USB the Unit now answers as its main processor's boot loader.
    EXPECT_TRUE(m_router.EnterLoader());
    const QJsonObject software = State()["software"].toObject();
    EXPECT_EQ(software["readerImageBlocks"].toInt(), 2 * kQ47ReaderImageSize / kQ47ReaderBlock);
    EXPECT_EQ(software["wifiImageBlocks"].toInt(), 1);
    EXPECT_EQ(software["loaderEntries"].toInt(), 1);
    EXPECT_EQ(software["restarts"].toInt(), 1);
}

TEST_P(SimUnit, FaultsAreResentOrReported) {
    // Noise on identify, a short reply once on 0x0401, a checksum fault twice on 0x0111 and error
    // 5 on 0x0202. The first three faults are recovered by resending; the error answer makes
    // ReadUser fail and is the last SendCommand trace.
    Open({"--fault", "noise=6@0x0000", "--fault", "short@0x0401*1", "--fault", "dsum@0x0111*2",
          "--fault", "error=5@0x0202"});
    EXPECT_TRUE(m_router.Identify());
    quint8 record[kQ47ProtocolSize];
    EXPECT_TRUE(m_router.ReadResult(1, record));
    EXPECT_TRUE(m_router.ReadUnitSettings(record));
    EXPECT_FALSE(m_router.ReadUser(0, record));
    const QStringList traces = m_traces.filter("CQ47Comms::SendCommand");
    EXPECT_EQ(traces.filter("Resend").join(""), "CQ47Comms::SendCommand (Resend = 1 : 134/135)\n"
                                                "CQ47Comms::SendCommand (Resend = 1 : 71/71)\n"
                                                "CQ47Comms::SendCommand (Resend = 2 : 71/71)\n");
    EXPECT_EQ(traces.filter("DSUM error").size(), 2);
    EXPECT_EQ(traces.value(traces.size() - 1), "CQ47Comms::SendCommand (TYPE error=5)\n");
}

TEST_P(SimUnit, WaitForUnitOutlastsAUnitThatIsNotAnsweringYet) {
    Open({"--fault", "mute@0x0000*2"});
    // The simulator stays silent for the first two identifies, so WaitForUnit must keep trying
    // until it gets an answer.
    EXPECT_TRUE(m_router.WaitForUnit(20000));
    EXPECT_EQ(Log().size(), 4); // two pings lost, one answered, then the confirming one
}

INSTANTIATE_TEST_SUITE_P(Link, SimUnit,
                         ::testing::Values(CQ47CommsDevice::kUsb, CQ47CommsDevice::kWifi),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // These names become the test name suffix "/Usb" or "/Http".
                             return info.param == CQ47CommsDevice::kUsb ? "Usb" : "Http";
                         });
