// The HTTP link against a loopback server.
#include "unit/link/W32Wifi.h"
#include "platform/W32Trace.h"
#include "platform/W32Wait.h"
#include "unit/support/HttpPeer.h"
#include "unit/support/QtPrint.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace {
// Runs the link against a peer that parses each request into method, path, headers and body.
// TearDown also clears any quit request, so the quit raised in QuitRequestEndsThePost does not
// reach later tests.
class WifiLink : public ::testing::Test {
protected:
    void SetUp() override {
        W32SetTraceSink([this](const char*, const QString& line) { m_traces << line; });
        ASSERT_TRUE(m_wifi.OpenServer(m_server.Address()));
    }
    void TearDown() override {
        W32SetTraceSink(nullptr);
        W32ClearQuit();
    }
    void Answer(const SHttpAnswer& answer) {
        m_server.m_answer = [answer](const SHttpRequest&) { return answer; };
    }
    // The timeout goes both into the path and to PostData.
    bool Post(const QByteArray& request, int nTimeout = 2) {
        m_response = "stale";
        return m_wifi.PostData(&request, &m_response,
                               QString::asprintf("/post?timeout=%d", nTimeout), nTimeout);
    }

    CHttpPeer m_server;
    CW32Wifi m_wifi;
    QByteArray m_response;
    QStringList m_traces;
};
} // namespace

// The peer's parsed request is checked for method, path, content type, user agent and body. Header
// names are looked up in lower case. The second post passes null request and reply pointers; it
// must still succeed and send an empty body.
TEST_F(WifiLink, PostsTheFrameInTheUnitsRequestForm) {
    Answer({200, QByteArray("\x5A\xA5reply", 7)});
    const QByteArray frame("\x5A\xA5\x00\x00\x00\x00\x55\xAA", 8);
    ASSERT_TRUE(Post(frame, 3));
    EXPECT_EQ(m_response, QByteArray("\x5A\xA5reply", 7));
    ASSERT_EQ(m_server.m_requests.size(), 1);
    const SHttpRequest& request = m_server.m_requests[0];
    EXPECT_EQ(request.m_strMethod, "POST");
    EXPECT_EQ(request.m_strPath, "/post?timeout=3");
    EXPECT_EQ(request.m_headers.value("content-type"), "application/octet-stream");
    EXPECT_EQ(request.m_headers.value("user-agent"), CW32Wifi::kUserAgent);
    EXPECT_EQ(request.m_body, frame);

    ASSERT_TRUE(m_wifi.PostData(nullptr, nullptr, "/post?timeout=0", 0));
    EXPECT_EQ(m_server.m_requests[1].m_strPath, "/post?timeout=0");
    EXPECT_TRUE(m_server.m_requests[1].m_body.isEmpty());
}

// Five posts with one connection accepted show that the link reuses the connection between
// exchanges.
TEST_F(WifiLink, KeepsOneConnectionAlive) {
    Answer({200, "ok"});
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(Post("frame"));
    EXPECT_EQ(m_server.m_requests.size(), 5);
    EXPECT_EQ(m_server.Connections(), 1);
}

TEST_F(WifiLink, ReadsTheWholeBodyWhenItComesInPieces) {
    // 7 is odd, so i*7 runs through every byte value; the body is 31024 bytes.
    QByteArray body(1024 + 30000, '\0');
    for (int i = 0; i < body.size(); ++i)
        body[i] = char(i * 7);
    Answer({200, body, 0, 4, 120});
    ASSERT_TRUE(Post("screenshot", 0));
    EXPECT_EQ(m_response, body);
}

TEST_F(WifiLink, StatusOtherThan200FailsWithTheCodeTraced) {
    Answer({500, "server trouble"});
    EXPECT_FALSE(Post("frame"));
    EXPECT_TRUE(m_response.isEmpty());
    EXPECT_TRUE(m_traces.contains("CW32Wifi::PostData() Response Code 500\n"))
        << qPrintable(m_traces.join(""));
    EXPECT_EQ(m_server.m_requests.size(), 1); // the Unit answered: no retry
}

TEST_F(WifiLink, EmptyBodyIsAnEmptyReply) {
    Answer({200, {}});
    EXPECT_TRUE(Post("frame"));
    EXPECT_TRUE(m_response.isEmpty());
}

// With the timeout plus two seconds allowed, 2 gives 4 s and 0 gives 2 s. Only the first of these
// outlasts the answer the peer holds back.
TEST_F(WifiLink, TheUnitGetsTheTimeoutPlusTwoSeconds) {
    Answer({200, "late", 3000});
    EXPECT_TRUE(Post("frame", 2)); // 4 s allowed
    EXPECT_EQ(m_response, "late");
    EXPECT_FALSE(Post("frame", 0)); // 2 s allowed
    EXPECT_TRUE(m_response.isEmpty());
    // Any "Failed" trace is accepted here; the code after it is not pinned.
    EXPECT_FALSE(m_traces.filter("CW32Wifi::PostData(): Failed").isEmpty());
}

TEST_F(WifiLink, DroppedConnectionFails) {
    Answer({200, {}, 0, 1, 0, true});
    EXPECT_FALSE(Post("frame"));
    EXPECT_TRUE(m_response.isEmpty());
}

// The timer fires 50 ms into the post's wait. The quit request must end the post long before the
// 12 s it would otherwise allow.
TEST_F(WifiLink, QuitRequestEndsThePost) {
    Answer({200, "late", 20000});
    QTimer::singleShot(50, [] { W32RequestQuit(); });
    EXPECT_FALSE(Post("frame", 10));
}

// After CloseServer, no request reaches the peer. OpenServer refuses an empty address, a port of
// 0, a port above 65535 and a port that is not a number.
TEST_F(WifiLink, NeedsAnOpenServer) {
    m_wifi.CloseServer();
    EXPECT_FALSE(m_wifi.IsOpen());
    EXPECT_FALSE(Post("frame"));
    EXPECT_TRUE(m_server.m_requests.isEmpty());
    EXPECT_FALSE(m_wifi.OpenServer(""));
    EXPECT_FALSE(m_wifi.OpenServer("127.0.0.1:0"));
    EXPECT_FALSE(m_wifi.OpenServer("127.0.0.1:65536"));
    EXPECT_FALSE(m_wifi.OpenServer("127.0.0.1:http"));
    EXPECT_TRUE(m_wifi.OpenServer("127.0.0.9")); // contacts nothing
}

// Without swap, the first part lands in the lowest byte of the value; with swap, in the highest.
// Blanks around the text are accepted. Anything but four decimal parts of 0 to 255 gives 0: too
// few, too many, an empty part, over 255, letters or a sign.
TEST(WifiAddress, ParseIPv4) {
    struct Case {
        const char* text;
        bool swap;
        quint32 value;
    } cases[] = {
        {"192.168.0.1", false, 0x0100A8C0}, // bytes 192, 168, 0, 1 in memory order
        {"192.168.0.1", true, 0xC0A80001},
        {" 10.0.0.255 ", false, 0xFF00000A},
        {"192.168.0", false, 0},
        {"192.168.0.256", false, 0},
        {"192.168..1", false, 0},
        {"1.2.3.4.5", false, 0},
        {"a.b.c.d", false, 0},
        {"+1.2.3.4", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CW32Wifi::ParseIPv4(c.text, c.swap), c.value) << c.text;
}
