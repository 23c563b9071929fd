// The router: its list of Units from the bridges and the Wi-Fi endpoints it is given, and the
// links it opens to a pseudo-terminal or a loopback HTTP server.
#include "unit/protocol/Q47CommsRouter.h"
#include "common/TempDir.h"
#include "platform/W32Prompt.h"
#include "platform/W32Trace.h"
#include "unit/link/W32CP2102.h"
#include "unit/link/W32Comms.h"
#include "unit/support/HttpPeer.h"
#include "unit/support/OffThread.h"
#include "unit/support/PtyPeer.h"
#include "unit/support/QtPrint.h"

#include <QFile>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {
const QByteArray kIdentifyReply = Hex("0000 2A000000 6A00"); // serial 42, firmware 1.06

// The environment variable lists the temporary directory as the virtual USB directory, where Plug
// creates its links. The CP2102 roots point at paths in that directory that nothing here creates.
// Both peers answer any request with the identify reply. TearDown undoes all three settings.
class Router : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("PQ47_VIRTUAL_USB_DIR", m_dir.Path().toUtf8());
        CW32CP2102::SetRoots(m_dir.Path("nosys"), m_dir.Path("nodev"));
        W32SetTraceSink([this](const char*, const QString& line) { m_traces << line; });
        m_pty.m_onRequest = [this](const QByteArray&) {
            m_pty.Send(TestFrame(0x0000, kIdentifyReply));
        };
        m_http.m_answer = [](const SHttpRequest&) {
            return SHttpAnswer{200, TestFrame(0x0000, kIdentifyReply)};
        };
    }
    void TearDown() override {
        W32SetTraceSink(nullptr);
        CW32CP2102::SetRoots({}, {});
        qunsetenv("PQ47_VIRTUAL_USB_DIR");
    }
    void Plug(const QString& strName, const QString& strDevice) {
        // The link name stands for the unit name with "/" written as "%2F"; the target may not
        // exist, which stands for an unplugged bridge.
        QFile::link(strDevice, m_dir.Path(QString(strName).replace("/", "%2F")));
    }
    CTestDir m_dir;
    CPtyPeer m_pty;
    CHttpPeer m_http;
    QStringList m_traces;
};

} // namespace

// Lets gtest print devices as kind, name and address in failure messages.
void PrintTo(const CQ47CommsDevice& d, std::ostream* os) {
    *os << d.m_nKind << " " << qPrintable(d.m_strName) << " [" << qPrintable(d.m_strAddress) << "]";
}

// Entries already in the list stay first. The dangling link for 000050 is left out, and Wi-Fi
// 000042 is dropped because USB already lists it. Of the two 000007 endpoints only the first
// address is kept. The call returns true when the list ends up non-empty.
TEST_F(Router, ListsUsbUnitsFirstThenEndpointsNotAlreadyListed) {
    Plug("KA-ROVA/000042", m_pty.SlavePath());
    Plug("KA-ROVA/000050", m_dir.Path("unplugged"));
    const QList<CQ47CommsDevice> wifi{{1, "KA-ROVA/000042", "127.0.0.42"},
                                      {1, "KA-ROVA/000007", "127.0.0.7"},
                                      {1, "KA-ROVA/000007", "127.0.0.8"}};
    QList<CQ47CommsDevice> list{{0, "KA-ROVA/000001", {}}}; // appended to
    EXPECT_TRUE(CQ47CommsRouter::BuildUnitList(list, wifi));
    const QList<CQ47CommsDevice> expected{
        {0, "KA-ROVA/000001", {}}, {0, "KA-ROVA/000042", {}}, {1, "KA-ROVA/000007", "127.0.0.7"}};
    EXPECT_EQ(list, expected);

    list.clear();
    EXPECT_TRUE(CQ47CommsRouter::BuildUnitList(list, {}));
    EXPECT_EQ(list, QList<CQ47CommsDevice>({{0, "KA-ROVA/000042", {}}}));
}

TEST_F(Router, NoUnitsAnywhere) {
    CW32ScriptedPrompt prompt;
    QList<CQ47CommsDevice> list;
    // An empty list returns false without prompting.
    EXPECT_FALSE(CQ47CommsRouter::BuildUnitList(list, {}));
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(prompt.m_asked.isEmpty()); // the caller tells the user

    QStringList names{"stale"};
    EXPECT_FALSE(CQ47CommsRouter::ListUsbUnits(names, false));
    EXPECT_TRUE(prompt.m_asked.isEmpty());
    // Only with its flag set does ListUsbUnits show the single Ok prompt; the stale name is gone
    // from the list afterwards.
    EXPECT_FALSE(CQ47CommsRouter::ListUsbUnits(names, true));
    EXPECT_TRUE(names.isEmpty());
    ASSERT_EQ(prompt.m_asked.size(), 1);
    EXPECT_EQ(prompt.m_asked[0].text,
              "There are no Ka-rova units connected to the computer's USB ports.\n\nPlease "
              "ensure that the unit is connected and that the USB Driver has been installed.");
    EXPECT_EQ(prompt.m_asked[0].buttons, W32Buttons::Ok);
}

TEST_F(Router, RoutesExchangesByKind) {
    Plug("KA-ROVA/000042", m_pty.SlavePath());
    CQ47CommsRouter router;
    quint32 dwSerial = 0;

    ASSERT_TRUE(router.OpenDevice({0, "KA-ROVA/000042", {}}));
    ASSERT_NE(router.SerialPort(), nullptr);
    EXPECT_EQ(router.SerialPort()->DevicePath(), m_pty.SlavePath());
    ASSERT_TRUE(OffThread([&] { return router.Identify(&dwSerial); }));
    EXPECT_EQ(dwSerial, 42u);
    EXPECT_EQ(m_pty.m_requests, QList<QByteArray>{Hex("5AA5 0000 0000 55AA")});

    // Opening the Wi-Fi device closes the serial port first; the identical 8-byte identify frame
    // then travels as an HTTP POST with timeout 2.
    ASSERT_TRUE(router.OpenDevice({1, "KA-ROVA/000042", m_http.Address()}));
    EXPECT_EQ(router.SerialPort(), nullptr); // the serial port was closed first
    dwSerial = 0;
    ASSERT_TRUE(OffThread([&] { return router.Identify(&dwSerial); }));
    EXPECT_EQ(dwSerial, 42u);
    ASSERT_EQ(m_http.m_requests.size(), 1);
    EXPECT_EQ(m_http.m_requests[0].m_strPath, "/post?timeout=2");
    EXPECT_EQ(m_http.m_requests[0].m_body, Hex("5AA5 0000 0000 55AA"));
    // The pty still has only its first request, so nothing leaked to the old link.
    EXPECT_EQ(m_pty.m_requests.size(), 1);
}

TEST_F(Router, EveryTransportFailsAfterCloseDevice) {
    Plug("KA-ROVA/000042", m_pty.SlavePath());
    const QList<CQ47CommsDevice> devices{{0, "KA-ROVA/000042", {}},
                                         {1, "KA-ROVA/000042", m_http.Address()}};
    for (const CQ47CommsDevice& device : devices) {
        CQ47CommsRouter router;
        ASSERT_TRUE(router.OpenDevice(device)) << device.m_nKind;
        ASSERT_TRUE(OffThread([&] { return router.Identify(); }));
        router.CloseDevice();
        // Kind -1 marks no open device; after this every transport call and exchange must fail for
        // both kinds.
        EXPECT_EQ(router.OpenedDevice().m_nKind, -1);
        const quint8 frame[8] = {0x5A, 0xA5, 0, 0, 0, 0, 0x55, 0xAA};
        quint8 buffer[8];
        int nBudget = 100;
        EXPECT_FALSE(router.Write(frame, 8)) << device.m_nKind;
        router.Flush(2);
        EXPECT_FALSE(router.Purge()) << device.m_nKind;
        EXPECT_FALSE(router.ReadByte(buffer[0], nBudget)) << device.m_nKind;
        EXPECT_FALSE(router.ReadBytes(buffer, 0, nBudget)) << device.m_nKind;
        EXPECT_FALSE(OffThread([&] { return router.Identify(); })) << device.m_nKind;
    }
    EXPECT_EQ(m_pty.m_requests.size(), 1); // nothing went out after closing
    EXPECT_EQ(m_http.m_requests.size(), 1);
}

TEST_F(Router, FailedOpenLeavesNothingOpen) {
    Plug("KA-ROVA/000042", m_pty.SlavePath());
    Plug("KA-ROVA/000050", m_dir.Path("unplugged"));
    // The cases are a dangling link, an unplugged name, Wi-Fi without an address, unknown kind 2
    // and kind -1.
    const QList<CQ47CommsDevice> failing{{0, "KA-ROVA/000050", {}},
                                         {0, "KA-ROVA/000051", {}},
                                         {1, "KA-ROVA/000042", ""},
                                         {2, "KA-ROVA/000042", m_http.Address()},
                                         {-1, "", ""}};
    for (const CQ47CommsDevice& device : failing) {
        CQ47CommsRouter router;
        // A working USB device is opened first, so each failed open must also leave it closed.
        ASSERT_TRUE(router.OpenDevice({0, "KA-ROVA/000042", {}}));
        EXPECT_FALSE(router.OpenDevice(device)) << device.m_strName.toStdString();
        EXPECT_EQ(router.OpenedDevice().m_nKind, -1);
        EXPECT_FALSE(router.HasLink());
    }
}

TEST_F(Router, WifiExchangeResendsAtOnceWhenThePostFails) {
    m_http.m_answer = [](const SHttpRequest&) { return SHttpAnswer{500, {}}; };
    CQ47CommsRouter router;
    ASSERT_TRUE(router.OpenDevice({1, "KA-ROVA/000042", m_http.Address()}));
    quint8 frame[kQ47FrameSize] = {};
    // Three attempts of an exchange that expects an 8-byte reply, each meeting a 500; there is one
    // trace line per failed post.
    EXPECT_FALSE(OffThread([&] { return router.SendCommand(0x0000, frame, 0, 8, 11, 3); }));
    EXPECT_EQ(m_http.m_requests.size(), 3);
    EXPECT_EQ(m_traces.filter("CQ47Comms::SendCommand").join(""),
              "CQ47Comms::SendCommand (Resend = 1 : 0/16)\n"
              "CQ47Comms::SendCommand (Resend = 2 : 0/16)\n"
              "CQ47Comms::SendCommand (Resend = 3 : 0/16)\n");
}

TEST_F(Router, FireAndForgetNeedsNoUnitOverWifi) {
    // Listening and then closing yields a local port that refuses connections.
    QTcpServer closed; // a port with nobody listening
    closed.listen(QHostAddress::LocalHost, 0);
    const QString strAddress = QString("127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    CQ47CommsRouter router;
    ASSERT_TRUE(router.OpenDevice({1, "KA-ROVA/000042", strAddress}));
    quint8 frame[kQ47FrameSize] = {};
    frame[8] = 0xEE;
    // A reply size of 0 with timeout 0 succeeds even though the connection fails.
    EXPECT_TRUE(OffThread([&] { return router.SendCommand(0x0701, frame, 8, 0, 0, 3); }));
    EXPECT_EQ(frame[8], 0xEE); // nothing read into it
}
