// The HTTP/1.1 client: the response reader on its own, then the Wi-Fi link against a loopback
// server that writes exactly the bytes a test gives it.
#include "unit/link/W32HttpClient.h"
#include "platform/W32Trace.h"
#include "platform/W32Wait.h"
#include "unit/link/W32Wifi.h"
#include "unit/support/QtPrint.h"
#include "unit/support/TestWait.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using State = CW32HttpResponse::State;

namespace {
QByteArray Ok(const QByteArray& body, const QByteArray& extra = {}) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" +
           extra + "\r\n" + body;
}

// One scripted response and what the reader must make of it. A status of 0 means the status goes
// unchecked. The body and keep-alive flag are compared only when the expected state is not Bad.
struct ParseCase {
    const char* m_pszName;
    QByteArray m_bytes;
    bool m_bClosed; // the peer closed the connection after the bytes
    // The state expected once every byte has been fed, and also the end if m_bClosed is set.
    State m_state;
    int m_nStatus = 0;
    QByteArray m_body = {};
    bool m_bKeepAlive = false;
};

// Feeds the bytes in pieces of nPiece; the result must not depend on how they were cut.
CW32HttpResponse Parse(const ParseCase& c, qsizetype nPiece) {
    // A fresh reader for each call, so no state carries over between cases or piece sizes.
    CW32HttpResponse response;
    // mid() returns a shorter remainder on the last step, so a size that does not divide the input
    // still feeds every byte exactly once.
    for (qsizetype i = 0; i < c.m_bytes.size(); i += nPiece)
        response.Feed(c.m_bytes.mid(i, nPiece));
    // The end comes only after all bytes, as a peer that closes right behind its last write.
    if (c.m_bClosed) response.FeedEnd();
    return response;
}

// kBig is exactly the largest body allowed, so each limit case below adds one byte or one chunk to
// go past it. kLongField has a value of kMaxHead bytes on its own, so its name and CRLF push the
// line over the head limit.
const QByteArray kBig(CW32HttpResponse::kMaxBody, 'b');
const QByteArray kLongField = "X-Long: " + QByteArray(CW32HttpResponse::kMaxHead, 'a') + "\r\n";

// The limit cases are written for a kMaxBody of 1048576, hex 100000: a length of 1048577 is
// refused, and so is a chunk size of 100001. "chunks over the limit" fills the limit with one
// chunk of 100000 and then announces one more byte. "many headers over the limit" sends 900 lines
// of 20 bytes, 18000 in all, and no single line is long by itself.
const ParseCase kParseCases[] = {
    {"length", Ok("hello"), false, State::Done, 200, "hello", true},
    {"bare LF line ends", "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", false, State::Done, 200, "ok",
     true},
    {"no reason phrase", "HTTP/1.1 200\r\nContent-Length: 0\r\n\r\n", false, State::Done, 200, "",
     true},
    {"chunked, extension, trailer",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n5;name=x\r\nhello\r\n1a\r\n" +
         QByteArray(26, 'z') + "\r\n0\r\nX-Sum: 1\r\n\r\n",
     false, State::Done, 200, "hello" + QByteArray(26, 'z'), true},
    {"body to the close", "HTTP/1.1 200 OK\r\n\r\nto the end", true, State::Done, 200, "to the end",
     false},
    {"body to the close, still open", "HTTP/1.1 200 OK\r\n\r\nto the", false, State::Partial, 200,
     "to the", false},
    {"connection close", Ok("x", "Connection: close\r\n"), false, State::Done, 200, "x", false},
    {"HTTP/1.0", "HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nx", false, State::Done, 200, "x",
     false},
    {"HTTP/1.0 keep-alive",
     "HTTP/1.0 200 OK\r\nContent-Length: 1\r\nConnection: Keep-Alive\r\n\r\nx", false, State::Done,
     200, "x", true},
    {"interim 100 first", "HTTP/1.1 100 Continue\r\n\r\n" + Ok("x"), false, State::Done, 200, "x",
     true},
    {"204 has no body", "HTTP/1.1 204 No Content\r\n\r\n", false, State::Done, 204, "", true},
    {"500 with a body", "HTTP/1.1 500 Oops\r\nContent-Length: 3\r\n\r\nbad", false, State::Done,
     500, "bad", true},
    {"the same length twice", Ok("ab", "Content-Length: 2\r\n"), false, State::Done, 200, "ab",
     true},
    {"bytes after the end", Ok("ab") + "junk", false, State::Done, 200, "ab", false},
    {"largest body", Ok(kBig), false, State::Done, 200, kBig, true},
    {"headers unfinished", "HTTP/1.1 200 OK\r\nContent-Len", false, State::Partial, 200},
    {"headers cut by the close", "HTTP/1.1 200 OK\r\nContent-Len", true, State::Bad},
    {"body cut by the close", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nshort", true, State::Bad,
     200, "short"},
    {"chunks cut by the close", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel",
     true, State::Bad, 200, "hel"},
    {"four-digit status", "HTTP/1.1 2000 OK\r\n\r\n", false, State::Bad},
    {"status not digits", "HTTP/1.1 2x0 OK\r\n\r\n", false, State::Bad},
    {"status out of range", "HTTP/1.1 600 OK\r\n\r\n", false, State::Bad},
    {"HTTP/2", "HTTP/2 200 OK\r\n\r\n", false, State::Bad},
    {"not HTTP", "ICY 200 OK\r\n\r\n", false, State::Bad},
    {"empty status line", "\r\n", false, State::Bad},
    {"control character in the reason", "HTTP/1.1 200 O\x01K\r\n\r\n", false, State::Bad},
    {"lone CR", "HTTP/1.1 200 OK\rX: y\r\n\r\n", false, State::Bad},
    {"header without colon", "HTTP/1.1 200 OK\r\nNoColon\r\n\r\n", false, State::Bad},
    {"blank before the colon", "HTTP/1.1 200 OK\r\nContent-Length : 2\r\n\r\nok", false,
     State::Bad},
    {"folded header", "HTTP/1.1 200 OK\r\nX: a\r\n b\r\nContent-Length: 0\r\n\r\n", false,
     State::Bad},
    {"NUL in a value", QByteArray("HTTP/1.1 200 OK\r\nX: a\0b\r\n\r\n", 27), false, State::Bad},
    {"length not a number", Ok("", "Content-Length: 12a\r\n"), false, State::Bad},
    {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false, State::Bad},
    {"length as a list", "HTTP/1.1 200 OK\r\nContent-Length: 1, 1\r\n\r\nx", false, State::Bad},
    {"two lengths", Ok("ab", "Content-Length: 3\r\n"), false, State::Bad},
    {"length and chunks", Ok("ab", "Transfer-Encoding: chunked\r\n"), false, State::Bad},
    {"unknown coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", false,
     State::Bad},
    {"chunk size not hex", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false,
     State::Bad},
    {"chunk longer than its size",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhelloX\r\n0\r\n\r\n", false,
     State::Bad, 200, "hello"},
    {"switching protocols", "HTTP/1.1 101 Switching Protocols\r\n\r\n", false, State::Bad},
    {"length over the limit", "HTTP/1.1 200 OK\r\nContent-Length: 1048577\r\n\r\n", false,
     State::Bad},
    {"chunk over the limit", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n100001\r\n",
     false, State::Bad},
    {"chunks over the limit",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n100000\r\n" + kBig + "\r\n1\r\n", false,
     State::Bad, 200, kBig},
    {"body to the close over the limit", "HTTP/1.1 200 OK\r\n\r\n" + kBig + "b", true, State::Bad,
     200, kBig},
    {"one header over the limit", "HTTP/1.1 200 OK\r\n" + kLongField + "\r\n", false, State::Bad},
    {"header over the limit, unended", "HTTP/1.1 200 OK\r\n" + kLongField.left(20000), false,
     State::Bad},
    {"many headers over the limit",
     "HTTP/1.1 200 OK\r\n" + QByteArray("X-Many: 0123456789\r\n").repeated(900) + "\r\n", false,
     State::Bad},
};
} // namespace

// The first piece size is size+1, so one Feed carries everything and the step is never zero. The
// second cuts the input to single bytes, or to 997-byte pieces above 40000 bytes, which keeps the
// megabyte cases from taking a million calls.
TEST(HttpResponse, ReadsWhatIsWellFormedAndRefusesTheRest) {
    for (const ParseCase& c : kParseCases) {
        // Whole, then cut into pieces as small as the size allows.
        for (qsizetype nPiece :
             {c.m_bytes.size() + 1, c.m_bytes.size() > 40000 ? 997 : qsizetype(1)}) {
            const CW32HttpResponse response = Parse(c, nPiece);
            // Names the case and the cut in any failure inside this loop.
            SCOPED_TRACE(std::string(c.m_pszName) + ", pieces of " + std::to_string(nPiece));
            EXPECT_EQ(response.GetState(), c.m_state);
            // Cases that are refused at the status line give no status, so they leave m_nStatus at
            // 0 and it is not compared.
            if (c.m_nStatus != 0) {
                EXPECT_EQ(response.Status(), c.m_nStatus);
            }
            // For a refused response only the state and status count; body and keep-alive are not
            // compared.
            if (c.m_state == State::Bad) continue;
            // The size and the equality are checked as booleans, so a mismatch on a megabyte body
            // is not printed out byte by byte.
            EXPECT_EQ(response.Body().size(), c.m_body.size());
            EXPECT_TRUE(response.Body() == c.m_body);
            EXPECT_EQ(response.KeepAlive(), c.m_bKeepAlive);
        }
    }
}

// After a Done response, Reset must clear the head so the same reader parses a second response
// with its own status and body. Nothing of the 404 may remain.
TEST(HttpResponse, ResetReadsTheNextResponse) {
    CW32HttpResponse response;
    EXPECT_EQ(response.Feed("HTTP/1.1 404 Nope\r\nContent-Length: 1\r\n\r\n?"), State::Done);
    EXPECT_TRUE(response.HasHead());
    response.Reset();
    EXPECT_FALSE(response.HasHead());
    EXPECT_EQ(response.Feed(Ok("again")), State::Done);
    EXPECT_EQ(response.Status(), 200);
    EXPECT_EQ(response.Body(), "again");
}

namespace {
// The bytes of one answer, written in pieces this far apart; then the connection may close.
struct SRawAnswer {
    // The whole answer, head and body, written exactly as given.
    QByteArray m_bytes;
    // The number of pieces to cut the bytes into; values below 1 count as 1.
    int m_nPieces = 1;
    // Milliseconds between pieces; the close, if any, comes one gap after the last piece.
    int m_nGapMs = 0;
    // Disconnects from the client after the last piece.
    bool m_bClose = false;
    // Milliseconds before the first piece is written.
    int m_nDelayMs = 0;
};

// A loopback server that records each request as raw bytes and answers with what the test gives.
class CRawPeer {
public:
    // Port 0 lets the system choose a free port, read back through serverPort(). One newConnection
    // signal may stand for several sockets, so the loop drains them all. Connections are counted
    // as they are accepted. The socket is the context of its own handlers, so they go when
    // deleteLater destroys it after a disconnect.
    CRawPeer() {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* pSocket = m_server.nextPendingConnection()) {
                ++m_nConnections;
                QObject::connect(pSocket, &QTcpSocket::readyRead, pSocket,
                                 [this, pSocket] { OnData(pSocket); });
                QObject::connect(pSocket, &QTcpSocket::disconnected, pSocket,
                                 &QObject::deleteLater);
            }
        });
    }
    // Also the text a request's Host header must carry.
    QString Address() const { return QString("127.0.0.1:%1").arg(m_server.serverPort()); }

    // Called with the 1-based number of requests received so far, counted over all connections.
    std::function<SRawAnswer(int nRequest)> m_answer;
    // Each complete request as raw bytes, head and body, in arrival order.
    QList<QByteArray> m_requests;
    int m_nConnections = 0;

private:
    // Bytes are gathered per socket until a blank line ends the head and the announced body is
    // present. Only the exact text "Content-Length: " is recognised; without it the body is taken
    // as empty. For example, with "Content-Length: 8\r\n" the digits run from nAt+16 to the CR,
    // giving 8. The request is then complete at nHead+4+8 bytes.
    void OnData(QTcpSocket* pSocket) {
        QByteArray& in = m_buffers[pSocket];
        in += pSocket->readAll();
        const qsizetype nHead = in.indexOf("\r\n\r\n");
        if (nHead < 0) return;
        const qsizetype nAt = in.indexOf("Content-Length: ");
        const int nLength =
            nAt < 0 ? 0 : in.mid(nAt + 16, in.indexOf('\r', nAt) - nAt - 16).toInt();
        if (in.size() < nHead + 4 + nLength) return;
        // After append, the list size is the number passed to m_answer.
        m_requests.append(in.left(nHead + 4 + nLength));
        in.remove(0, nHead + 4 + nLength);
        Answer(pSocket, m_answer(static_cast<int>(m_requests.size())));
    }
    // Each piece holds the answer's size divided by the piece count, rounded up. The loop runs one
    // step past the last piece; that step's mid() is empty and carries only the close. For
    // example, 10 bytes in 3 pieces are written as 4, 4 and 2, then an empty write and the close
    // one gap later.
    void Answer(QTcpSocket* pSocket, const SRawAnswer& answer) {
        const int nPieces = qMax(1, answer.m_nPieces);
        const qsizetype nPiece = (answer.m_bytes.size() + nPieces - 1) / nPieces;
        // The QPointer lets a timed write find the socket gone and do nothing.
        QPointer<QTcpSocket> socket(pSocket);
        for (int i = 0; i <= nPieces; ++i) {
            const QByteArray piece = answer.m_bytes.mid(i * nPiece, nPiece);
            const bool bLast = i == nPieces;
            auto write = [socket, piece, bLast, answer] {
                if (!socket) return;
                socket->write(piece);
                socket->flush();
                if (bLast && answer.m_bClose) socket->disconnectFromHost();
            };
            // With no delay and no gap, every piece and the close are written inside OnData before
            // it returns.
            if (answer.m_nDelayMs == 0 && answer.m_nGapMs == 0)
                write(); // all at once, the close right behind the answer
            else
                QTimer::singleShot(answer.m_nDelayMs + i * answer.m_nGapMs, pSocket, write);
        }
    }

    QTcpServer m_server;
    // Request bytes of each socket that do not yet make a complete request.
    QMap<QTcpSocket*, QByteArray> m_buffers;
};

// Each test starts with the link opened on a fresh raw peer, and every trace line is collected in
// m_traces. TearDown removes the sink, because it captures this fixture.
class RawWifi : public ::testing::Test {
protected:
    void SetUp() override {
        W32SetTraceSink([this](const char*, const QString& line) { m_traces << line; });
        ASSERT_TRUE(m_wifi.OpenServer(m_server.Address()));
    }
    void TearDown() override { W32SetTraceSink(nullptr); }
    // Every request, on any connection, gets this same answer.
    void Answer(const SRawAnswer& answer) {
        m_server.m_answer = [answer](int) { return answer; };
    }
    // m_response is set to "stale" first, so a test can see whether PostData overwrote or emptied
    // it. A non-empty strPath replaces the target verbatim, which lets a test send a path with
    // line breaks in it.
    bool Post(const QByteArray& request, int nTimeout = 1, const QString& strPath = {}) {
        m_response = "stale";
        const QString strTarget =
            strPath.isEmpty() ? QString::asprintf("/post?timeout=%d", nTimeout) : strPath;
        return m_wifi.PostData(&request, &m_response, strTarget, nTimeout);
    }

    CRawPeer m_server;
    CW32Wifi m_wifi;
    QByteArray m_response;
    QStringList m_traces;
};
} // namespace

// The first post checks the request line, the Host and Content-Length headers, and that the body
// follows the blank line. The second gives a target with CR, LF and a space; it must reach the
// request line percent-encoded, so no extra header line appears.
TEST_F(RawWifi, RequestCarriesHostAndLengthAndKeepsThePathOnItsLine) {
    Answer({Ok("r")});
    // The frame holds zero bytes, so a body cut at the first NUL would fail the Content-Length: 8
    // check.
    const QByteArray frame("\x5A\xA5\x00\x00\x00\x00\x55\xAA", 8);
    ASSERT_TRUE(Post(frame, 3));
    ASSERT_TRUE(Post("", 0, "/post?timeout=0\r\nX-Injected: 1"));
    ASSERT_EQ(m_server.m_requests.size(), 2);
    const QByteArray first = m_server.m_requests[0];
    EXPECT_TRUE(first.startsWith("POST /post?timeout=3 HTTP/1.1\r\n")) << first.toStdString();
    EXPECT_TRUE(first.contains("\r\nHost: " + m_server.Address().toLatin1() + "\r\n"))
        << first.toStdString();
    EXPECT_TRUE(first.contains("\r\nContent-Length: 8\r\n")) << first.toStdString();
    EXPECT_TRUE(first.endsWith("\r\n\r\n" + frame)) << first.toStdString();
    const QByteArray second = m_server.m_requests[1];
    EXPECT_TRUE(second.startsWith("POST /post?timeout=0%0D%0AX-Injected:%201 HTTP/1.1\r\n"))
        << second.toStdString();
    EXPECT_FALSE(second.contains("\nX-Injected")) << second.toStdString();
    EXPECT_TRUE(second.contains("\r\nContent-Length: 0\r\n")) << second.toStdString();
}

TEST_F(RawWifi, ReadsResponsesThatComeInManySmallWrites) {
    // 13 is odd, so i*13 runs through all 256 byte values, NUL included, every 256 bytes.
    QByteArray body(3000, '\0');
    for (int i = 0; i < body.size(); ++i)
        body[i] = char(i * 13);
    QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // The chunks are 700, 700, 700, 700 and 200 bytes, with sizes written in hex as 2bc and c8.
    for (qsizetype i = 0; i < body.size(); i += 700)
        chunked += QByteArray::number(qMin<qsizetype>(700, body.size() - i), 16) + "\r\n" +
                   body.mid(i, 700) + "\r\n";
    chunked += "0\r\n\r\n";
    // Each answer comes in 150 pieces 1 ms apart. The third has no length and ends with the close.
    const struct {
        const char* m_pszName;
        SRawAnswer m_answer;
    } cases[] = {
        {"length", {Ok(body), 150, 1}},
        {"chunked", {chunked, 150, 1}},
        {"to the close", {"HTTP/1.1 200 OK\r\n\r\n" + body, 150, 1, true}},
    };
    for (const auto& c : cases) {
        Answer(c.m_answer);
        EXPECT_TRUE(Post("frame")) << c.m_pszName;
        EXPECT_TRUE(m_response == body) << c.m_pszName;
    }
    // One request per case, so none was sent twice.
    EXPECT_EQ(m_server.m_requests.size(), 3);
}

// Three ways the server ends a connection; after each, all three posts must succeed, each on a new
// connection. The count is reset per case to check this. In the idle case the single piece and a
// gap of 20 ms put the close 20 ms after the answer. The 50 ms wait lets it arrive before the next
// post.
TEST_F(RawWifi, ConnectionClosedByTheServerIsOpenedAgainForTheNext) {
    const struct {
        const char* m_pszName;
        SRawAnswer m_answer;
        bool m_bIdle; // the close comes while nothing is asked
    } cases[] = {
        {"closed right behind the answer", {Ok("a"), 1, 0, true}, false},
        {"closed as announced", {Ok("b", "Connection: close\r\n"), 1, 0, true}, false},
        {"closed while idle", {Ok("c"), 1, 20, true}, true},
    };
    for (const auto& c : cases) {
        m_server.m_nConnections = 0;
        Answer(c.m_answer);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(Post("frame")) << c.m_pszName << " " << i;
            // The last byte of the answer is its one-character body.
            EXPECT_EQ(m_response, c.m_answer.m_bytes.right(1)) << c.m_pszName;
            if (c.m_bIdle) W32Wait(50);
        }
        EXPECT_EQ(m_server.m_nConnections, 3) << c.m_pszName;
    }
    EXPECT_EQ(m_server.m_requests.size(), 9); // each request went out once
}

// The 404 comes chunked in 4 pieces. The post fails, its reply is emptied and the code is traced.
// The next post must succeed on the same single connection, so the 404's body had to be read to
// its end.
TEST_F(RawWifi, NonOkStatusIsReadToItsEndAndTheConnectionKept) {
    Answer({"HTTP/1.1 404 Not Found\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", 4,
            1});
    EXPECT_FALSE(Post("frame"));
    EXPECT_TRUE(m_response.isEmpty());
    EXPECT_TRUE(m_traces.contains("CW32Wifi::PostData() Response Code 404\n"))
        << qPrintable(m_traces.join(""));
    Answer({Ok("fine")});
    EXPECT_TRUE(Post("frame"));
    EXPECT_EQ(m_response, "fine");
    EXPECT_EQ(m_server.m_nConnections, 1);
}

// Each malformed answer fails the post with the trace "Failed 399" and an empty reply. The next
// post must open exactly one new connection and succeed. The request count rising by exactly two
// per case shows the failed post was not sent again.
TEST_F(RawWifi, MalformedResponseFailsAndTheNextStartsAfresh) {
    const struct {
        const char* m_pszName;
        QByteArray m_bytes;
    } cases[] = {
        {"status line", "HTTP/1.1 OK 200\r\nContent-Length: 2\r\n\r\nok"},
        {"headers too large", "HTTP/1.1 200 OK\r\nX: " + QByteArray(20000, 'h') + "\r\n\r\n"},
        {"body too large", "HTTP/1.1 200 OK\r\nContent-Length: 2000000\r\n\r\n"},
        {"chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nxyz\r\n"},
    };
    int nRequests = 0;
    for (const auto& c : cases) {
        m_traces.clear();
        Answer({c.m_bytes, 8, 1});
        EXPECT_FALSE(Post("frame")) << c.m_pszName;
        EXPECT_TRUE(m_response.isEmpty()) << c.m_pszName;
        EXPECT_TRUE(m_traces.contains("CW32Wifi::PostData(): Failed 399\n"))
            << c.m_pszName << ": " << qPrintable(m_traces.join(""));
        const int nConnections = m_server.m_nConnections;
        Answer({Ok("next")});
        EXPECT_TRUE(Post("frame")) << c.m_pszName;
        EXPECT_EQ(m_response, "next") << c.m_pszName;
        EXPECT_EQ(m_server.m_nConnections, nConnections + 1) << c.m_pszName;
        nRequests += 2;
        EXPECT_EQ(m_server.m_requests.size(), nRequests) << c.m_pszName; // no resend
    }
}

// The first answer is held back 2600 ms, but only 2 s are allowed, so the post fails with trace
// "Failed 4". The second post leaves at about 2000 ms and its answer comes 1000 ms after it, near
// 3000 ms. Had the old connection been kept, "late" would arrive around 2600 ms, in the middle of
// the second exchange.
TEST_F(RawWifi, LateAnswerOfATimedOutPostIsNotTakenForTheNext) {
    // On the old connection the first answer would come in the middle of the second exchange.
    m_server.m_answer = [](int nRequest) {
        return SRawAnswer{Ok(nRequest == 1 ? "late" : "own"), 1, 0, false,
                          nRequest == 1 ? 2600 : 1000};
    };
    EXPECT_FALSE(Post("first", 0)); // 2 s allowed
    EXPECT_TRUE(m_response.isEmpty());
    EXPECT_TRUE(m_traces.contains("CW32Wifi::PostData(): Failed 4\n"))
        << qPrintable(m_traces.join(""));
    EXPECT_TRUE(Post("second"));
    EXPECT_EQ(m_response, "own");
}

// Ok("ok") is 40 bytes, sent one byte per second over 39 s, while 3 s are allowed for the whole
// exchange. A limit that restarted with each byte would never run out, so only a deadline for the
// exchange ends this post.
TEST_F(RawWifi, AnswerThatTricklesInFailsAtTheExchangesDeadline) {
    // One byte a second: each would have come within the time allowed since the one before.
    const QByteArray slow = Ok("ok");
    m_server.m_answer = [slow](int nRequest) {
        // The piece count equals the size, so each piece is one byte, with 1000 ms between pieces.
        return nRequest == 1 ? SRawAnswer{slow, int(slow.size()), 1000} : SRawAnswer{Ok("own")};
    };
    EXPECT_FALSE(Post("first", 1)); // 3 s for the whole answer
    EXPECT_TRUE(m_response.isEmpty());
    EXPECT_TRUE(m_traces.contains("CW32Wifi::PostData(): Failed 4\n"))
        << qPrintable(m_traces.join(""));
    EXPECT_TRUE(Post("second"));
    EXPECT_EQ(m_response, "own");
}
