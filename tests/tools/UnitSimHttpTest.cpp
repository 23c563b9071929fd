// The simulator's Wi-Fi side over loopback HTTP, requests written by hand.
#include "SimPeer.h"
#include "common/UnitSim.h"

#include <QJsonArray>
#include <gtest/gtest.h>
#include <memory>

using namespace SimPeer;

namespace {

// Starts the simulator with an HTTP endpoint and opens one keep-alive connection to it; tests pass
// extra options to Start.
class UnitSimHttp : public ::testing::Test {
protected:
    void Start(const QStringList& args = {}) {
        // The port is picked before starting; 0 means none was found.
        const quint16 wPort = PickFreeTcpPort();
        ASSERT_NE(wPort, 0);
        ASSERT_TRUE(
            m_sim.Start(QStringList{"--http", QStringLiteral("127.0.0.3:%1").arg(wPort)} + args))
            << qPrintable(m_sim.Error());
        ASSERT_TRUE(m_sim.Units().at(0).m_strPty.isEmpty()); // Wi-Fi only
        // The peer connects to the address the unit reports, not the text passed on the command
        // line.
        m_pPeer = std::make_unique<CHttpPeer>(m_sim.Units().at(0).HttpHost(),
                                              m_sim.Units().at(0).HttpPort());
        ASSERT_TRUE(m_pPeer->IsConnected());
    }

    CUnitSim m_sim;
    std::unique_ptr<CHttpPeer> m_pPeer;
};

TEST_F(UnitSimHttp, OneConnectionCarriesManyExchanges) {
    Start({"--serial", "321"});
    const auto identify = m_pPeer->Post(Frame(0x0000));
    ASSERT_EQ(identify.m_nStatus, 200);
    EXPECT_EQ(identify.m_headers.value("content-type"), "application/octet-stream");
    EXPECT_TRUE(IsGoodFrame(identify.m_body));
    // Frame offset 10 is payload offset 2, where the identify reply carries the serial.
    EXPECT_EQ(GetU32(identify.m_body, 10), 321u);
    for (quint32 dwAsk = 1; dwAsk <= 3; ++dwAsk) {
        // Three READ_RESULT exchanges on the same connection, each with a 135-byte reply; the
        // connection must stay open after each.
        const auto result = m_pPeer->Post(Frame(0x0401, U32(dwAsk)), "/post?timeout=5");
        ASSERT_EQ(result.m_nStatus, 200);
        EXPECT_EQ(result.m_body.size(), 135);
        EXPECT_TRUE(m_pPeer->IsConnected());
    }
    const QJsonArray log = m_sim.UnitState().value("log").toArray();
    // One log entry per exchange: the identify with Post's default timeout 2, then reads of
    // results 1 to 3 with timeout 5.
    ASSERT_EQ(log.size(), 4);
    EXPECT_EQ(log[0].toObject().value("via").toString(), "http");
    EXPECT_EQ(log[0].toObject().value("timeout").toInt(), 2);
    EXPECT_EQ(log[3].toObject().value("timeout").toInt(), 5);
    EXPECT_EQ(log[3].toObject().value("value").toInt(), 3);
}

TEST_F(UnitSimHttp, RequestsOfTheWrongFormAreRefused) {
    Start();
    struct {
        QByteArray m_target, m_method, m_type;
        int m_nStatus;
    } const aCases[] = {
        {"/get?timeout=2", "POST", "application/octet-stream", 404},
        {"/post?timeout=2", "GET", "application/octet-stream", 405},
        {"/post?timeout=2", "POST", "text/plain", 415},
        {"/post?timeout=x", "POST", "application/octet-stream", 400},
        {"/post", "POST", "application/octet-stream", 400},
    };
    // Each case uses a new connection, so a refusal that closes one cannot affect the next.
    for (const auto& c : aCases) {
        CHttpPeer peer(m_sim.Units().at(0).HttpHost(), m_sim.Units().at(0).HttpPort());
        EXPECT_EQ(peer.Post(Frame(0x0000), c.m_target, c.m_method, c.m_type).m_nStatus, c.m_nStatus)
            << c.m_target.constData() << ' ' << c.m_method.constData();
    }
    // Refused requests never reach the unit, so nothing is logged.
    EXPECT_TRUE(m_sim.UnitState().value("log").toArray().isEmpty());
}

TEST_F(UnitSimHttp, BrokenFrameGetsAnEmptyBodyAndIsNotCarriedOut) {
    Start();
    QByteArray badDsum = Frame(0x0400);
    // Overwriting the DSUM byte breaks the frame while its header stays intact.
    badDsum[6] = 0x56;
    const QByteArray goodThenExtra = Frame(0x0000) + "x";
    // A bad checksum, a good frame with one extra byte, and an empty body; each must still answer
    // 200 with an empty body.
    for (const QByteArray& body : {badDsum, goodThenExtra, QByteArray()}) {
        const auto response = m_pPeer->Post(body);
        EXPECT_EQ(response.m_nStatus, 200);
        EXPECT_TRUE(response.m_body.isEmpty());
    }
    const QJsonObject unit = m_sim.UnitState();
    EXPECT_TRUE(unit.value("log").toArray().isEmpty());
    // All three count as rejected, and the ERASE_RESULTS frame with the bad sum erased nothing.
    EXPECT_EQ(unit.value("rejected").toInt(), 3);
    EXPECT_EQ(unit.value("resultsErased").toInt(), 0);
}

TEST_F(UnitSimHttp, Status500WhenAsked) {
    // The fault applies to the first 0x0111 only.
    Start({"--fault", "http500@0x0111*1"});
    EXPECT_EQ(m_pPeer->Post(Frame(0x0000)).m_nStatus, 200);
    const auto failed = m_pPeer->Post(Frame(0x0111));
    EXPECT_EQ(failed.m_nStatus, 500);
    EXPECT_TRUE(failed.m_body.isEmpty());
    // The next 0x0111 is answered normally with a 71-byte frame.
    EXPECT_EQ(m_pPeer->Post(Frame(0x0111)).m_body.size(), 71);
}

TEST_F(UnitSimHttp, SilentUnitDropsTheConnection) {
    Start({"--fault", "silent-on=0x0401:1"});
    EXPECT_EQ(m_pPeer->Post(Frame(0x0000)).m_nStatus, 200);
    // Status 0 means Post saw the connection close or time out without a reply.
    EXPECT_EQ(m_pPeer->Post(Frame(0x0401, U32(1))).m_nStatus, 0);
    CHttpPeer again(m_sim.Units().at(0).HttpHost(), m_sim.Units().at(0).HttpPort());
    // A new connection is no help: the unit stays silent for every request.
    EXPECT_EQ(again.Post(Frame(0x0000)).m_nStatus, 0);
}

TEST_F(UnitSimHttp, ScreenStreamIsTheWholeBody) {
    Start();
    const auto response =
        m_pPeer->Post(Frame(0x0701, QByteArray(1, 52) + QByteArray(7, '\0')), "/post?timeout=0");
    ASSERT_EQ(response.m_nStatus, 200);
    EXPECT_GT(response.m_body.size(), 1024 + 240); // palette, then at least a byte a row
    // Less than one byte a pixel, so the runs must compress.
    EXPECT_LT(response.m_body.size(), 1024 + 320 * 240);
}

TEST_F(UnitSimHttp, WifiConfigurationIsReadAndWrittenWhole) {
    Start();
    // A 520-byte request: byte 0 selects the operation (4 here to read, 5 below to write), bytes 5
    // and 6 hold a 16-bit length, and the 512-byte block starts at byte 7.
    QByteArray read(520, '\0');
    read[0] = 4;
    read[519] = 3;
    const auto before = m_pPeer->Post(Frame(0x0704, read));
    // The reply payload is 519 bytes; its first byte, frame offset 8, is 1 on success, and the
    // block starts at payload offset 7.
    ASSERT_EQ(before.m_body.size(), 8 + 519);
    EXPECT_EQ(before.m_body[8], 1);
    QByteArray config = before.m_body.mid(8 + 7, 512);
    // Only the 4 bytes at 93 and the 6 at 110 change; the unit's state must show them in its ip
    // and ssid fields, and its hex field must equal the whole written block.
    config.replace(93, 4, QByteArray("\xC0\xA8\x00\x32", 4));
    config.replace(110, 6, QByteArray("Lab-5\0", 6));
    QByteArray write = read;
    write[0] = 5;
    write.replace(5, 2, U16(512));
    write.replace(7, 512, config);
    EXPECT_EQ(m_pPeer->Post(Frame(0x0704, write)).m_body[8], 1);
    const QJsonObject wifi = m_sim.UnitState().value("wifi").toObject();
    EXPECT_EQ(wifi.value("ip").toString(), "192.168.0.50");
    EXPECT_EQ(wifi.value("ssid").toString(), "Lab-5");
    EXPECT_EQ(wifi.value("hex").toString(), config.toHex().toUpper());
}

TEST(UnitSimHttpAddress, OnlyLoopbackAddressesAreServed) {
    CUnitSim sim;
    // A non-loopback address must make Start fail.
    EXPECT_FALSE(sim.Start({"--http", "192.0.2.1:8080"}, 3000));
}

} // namespace
