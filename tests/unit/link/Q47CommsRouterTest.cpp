// The router: its list of Units from the bridges and a real Units table, and the routing of
// exchanges to a pseudo-terminal or a loopback HTTP server.
#include "unit/link/Q47CommsRouter.h"
#include "common/TempDir.h"
#include "db/W32Database.h"
#include "platform/W32Prompt.h"
#include "platform/W32Trace.h"
#include "unit/link/W32CP2102.h"
#include "unit/support/HttpPeer.h"
#include "unit/support/OffThread.h"
#include "unit/support/PtyPeer.h"
#include "unit/support/QtPrint.h"

#include <QFile>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {
const QByteArray kIdentifyReply = Hex("0000 2A000000 6A00"); // serial 42, firmware 1.06

// The fixture points virtual bridge discovery at a temporary folder and the sysfs and dev roots at
// folders never created, so only links made by Plug are found. Trace lines are collected in
// m_traces, and both the pseudo-terminal and the HTTP peer answer any request with the same
// identify reply frame.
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
    // Undoes each global setting made in SetUp so that it cannot leak into later tests.
    void TearDown() override {
        W32SetTraceSink(nullptr);
        CW32CP2102::SetRoots({}, {});
        qunsetenv("PQ47_VIRTUAL_USB_DIR");
    }
    // A slash in a unit name becomes %2F because the name is used as a file name; the link may
    // point at a path that does not exist, which makes a dangling bridge.
    void Plug(const QString& strName, const QString& strDevice) {
        QFile::link(strDevice, m_dir.Path(QString(strName).replace("/", "%2F")));
    }
    // Units rows written to a copy of the template database and read back as the app does.
    void ReadUnits(const QList<QVariantList>& rows, CW32DatabaseTable& units) {
        // Works on a copy in the temporary folder, so the template database is never written to.
        const QString strPath = m_dir.Copy(CTestDir::TemplatePath(), "Database.mdb");
        CW32Database db;
        ASSERT_TRUE(db.ConnectFile(true, strPath));
        for (const QVariantList& row : rows)
            ASSERT_TRUE(db.QueryAction("INSERT INTO Units (UID, SerialNumber, Connectivity, "
                                       "Address) VALUES (?, ?, ?, ?)",
                                       row));
        ASSERT_TRUE(db.ReadTable(units));
    }

    CTestDir m_dir;
    CPtyPeer m_pty;
    CHttpPeer m_http;
    QStringList m_traces;
};

} // namespace

// Lets gtest print a device as kind, name and address when a comparison of device lists fails.
void PrintTo(const CQ47CommsDevice& d, std::ostream* os) {
    *os << d.m_nKind << " " << qPrintable(d.m_strName) << " [" << qPrintable(d.m_strAddress) << "]";
}

TEST_F(Router, ListsUsbUnitsFirstThenWifiRowsNotAlreadyListed) {
    // Of these three bridges only 000042 is listed: 000050 points at nothing, and the third name
    // does not fit the unit pattern.
    Plug("KA-ROVA/000042", m_pty.SlavePath());
    Plug("KA-ROVA/000050", m_dir.Path("unplugged"));
    Plug("CP2102 other", m_pty.SlavePath());
    CW32DatabaseTable units("Units");
    // Row 1 is dropped because serial 42 is already listed over USB, and row 2 has connectivity 0.
    // Row 3 keeps only its first semicolon-separated field, trimmed, row 4 its first field, and
    // row 5 is still listed with an empty address. Each serial is padded to six digits, so 7 gives
    // 000007.
    ReadUnits({{1, "42", "1", "127.0.0.42"},
               {2, "43", "0", "127.0.0.43"},
               {3, "7", "1", " 127.0.0.7 ; 255.0.0.0 ; gw ; ssid ; secret "},
               {4, "44", "1", "127.0.0.44;255.0.0.0"},
               {5, "45", "1", ""}},
              units);
    // The entry already in the list stays first; USB units come after it, then the network rows.
    QList<CQ47CommsDevice> list{{0, "KA-ROVA/000001", {}}}; // appended to
    EXPECT_TRUE(CQ47CommsRouter::BuildUnitList(list, &units));
    const QList<CQ47CommsDevice> expected{{0, "KA-ROVA/000001", {}},
                                          {0, "KA-ROVA/000042", {}},
                                          {1, "KA-ROVA/000007", "127.0.0.7"},
                                          {1, "KA-ROVA/000044", "127.0.0.44"},
                                          {1, "KA-ROVA/000045", ""}};
    EXPECT_EQ(list, expected);

    list.clear();
    // With no table only the USB units are listed.
    EXPECT_TRUE(CQ47CommsRouter::BuildUnitList(list, nullptr));
    EXPECT_EQ(list, QList<CQ47CommsDevice>({{0, "KA-ROVA/000042", {}}}));
}

TEST_F(Router, NoUnitsAnywhere) {
    CW32DatabaseTable units("Units");
    ReadUnits({{1, "43", "0", "127.0.0.43"}}, units); // USB rows add nothing
    // The scripted prompt records each message it is asked to show in m_asked instead of showing
    // it.
    CW32ScriptedPrompt prompt;
    QList<CQ47CommsDevice> list;
    EXPECT_FALSE(CQ47CommsRouter::BuildUnitList(list, &units));
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(prompt.m_asked.isEmpty()); // the caller tells the user

    QStringList names{"stale"};
    EXPECT_FALSE(CQ47CommsRouter::ListUsbUnits(names, false));
    EXPECT_TRUE(prompt.m_asked.isEmpty());
    // Only with the second argument true does an empty result raise a single OK-only message, and
    // the stale name is gone from the list.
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

    // Kind 0 opens the serial port behind the linked bridge; Identify waits for the reply, so it
    // runs through OffThread.
    ASSERT_TRUE(router.OpenDevice({0, "KA-ROVA/000042", {}}));
    EXPECT_EQ(router.DevicePath(), m_pty.SlavePath());
    ASSERT_TRUE(OffThread([&] { return router.Identify(&dwSerial); }));
    EXPECT_EQ(dwSerial, 42u);
    EXPECT_EQ(m_pty.m_requests, QList<QByteArray>{Hex("5AA5 0000 0000 55AA")});

    // Opening a kind 1 device closes the serial port first; the same request frame then goes out
    // as the body of a POST to /post?timeout=2, and the pseudo-terminal sees no second request.
    ASSERT_TRUE(router.OpenDevice({1, "KA-ROVA/000042", m_http.Address()}));
    EXPECT_FALSE(router.IsOpen()); // the serial port was closed first
    dwSerial = 0;
    ASSERT_TRUE(OffThread([&] { return router.Identify(&dwSerial); }));
    EXPECT_EQ(dwSerial, 42u);
    ASSERT_EQ(m_http.m_requests.size(), 1);
    EXPECT_EQ(m_http.m_requests[0].m_strPath, "/post?timeout=2");
    EXPECT_EQ(m_http.m_requests[0].m_body, Hex("5AA5 0000 0000 55AA"));
    EXPECT_EQ(m_pty.m_requests.size(), 1);
}

// Each transport is opened, used once, then closed; after CloseDevice the kind reads -1 and every
// operation fails without sending anything, so each peer counts exactly one request.
TEST_F(Router, EveryTransportFailsAfterCloseDevice) {
    Plug("KA-ROVA/000042", m_pty.SlavePath());
    const QList<CQ47CommsDevice> devices{{0, "KA-ROVA/000042", {}},
                                         {1, "KA-ROVA/000042", m_http.Address()}};
    for (const CQ47CommsDevice& device : devices) {
        CQ47CommsRouter router;
        ASSERT_TRUE(router.OpenDevice(device)) << device.m_nKind;
        ASSERT_TRUE(OffThread([&] { return router.Identify(); }));
        router.CloseDevice();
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
    // These fail in turn because of a dangling link, an unknown name, a network device with an
    // empty address, kind 2 and kind -1. Opening a working USB unit first shows that a failed open
    // also closes what was open before.
    const QList<CQ47CommsDevice> failing{{0, "KA-ROVA/000050", {}},
                                         {0, "KA-ROVA/000051", {}},
                                         {1, "KA-ROVA/000042", ""},
                                         {2, "KA-ROVA/000042", m_http.Address()},
                                         {-1, "", ""}};
    for (const CQ47CommsDevice& device : failing) {
        CQ47CommsRouter router;
        ASSERT_TRUE(router.OpenDevice({0, "KA-ROVA/000042", {}}));
        EXPECT_FALSE(router.OpenDevice(device)) << device.m_strName.toStdString();
        EXPECT_EQ(router.OpenedDevice().m_nKind, -1);
        EXPECT_FALSE(router.IsOpen());
    }
}

TEST_F(Router, WifiExchangeResendsAtOnceWhenThePostFails) {
    // A 500 answer counts as a failed post; with a last argument of 3 the command is posted three
    // times and leaves one trace line per resend.
    m_http.m_answer = [](const SHttpRequest&) { return SHttpAnswer{500, {}}; };
    CQ47CommsRouter router;
    ASSERT_TRUE(router.OpenDevice({1, "KA-ROVA/000042", m_http.Address()}));
    quint8 frame[kQ47FrameSize] = {};
    EXPECT_FALSE(OffThread([&] { return router.SendCommand(0x0000, frame, 0, 8, 11, 3); }));
    EXPECT_EQ(m_http.m_requests.size(), 3);
    EXPECT_EQ(m_traces.filter("CQ47Comms::SendCommand").join(""),
              "CQ47Comms::SendCommand (Resend = 1 : 0/16)\n"
              "CQ47Comms::SendCommand (Resend = 2 : 0/16)\n"
              "CQ47Comms::SendCommand (Resend = 3 : 0/16)\n");
}

TEST_F(Router, FireAndForgetNeedsNoUnitOverWifi) {
    // Listening on port 0 gets a free port from the system; closing it at once leaves a port where
    // connections are refused.
    QTcpServer closed; // a port with nobody listening
    closed.listen(QHostAddress::LocalHost, 0);
    const QString strAddress = QString("127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    CQ47CommsRouter router;
    ASSERT_TRUE(router.OpenDevice({1, "KA-ROVA/000042", strAddress}));
    quint8 frame[kQ47FrameSize] = {};
    frame[8] = 0xEE;
    // With these arguments the call succeeds even though nothing can connect, and the 0xEE marker
    // shows nothing was read into the frame.
    EXPECT_TRUE(OffThread([&] { return router.SendCommand(0x0701, frame, 8, 0, 0, 3); }));
    EXPECT_EQ(frame[8], 0xEE); // nothing read into it
}
