// The command exchange over a real pseudo-terminal, against a peer that answers with exact
// fault shapes: frame bytes, checks, resends and their traces, noise, short and late replies.
#include "unit/protocol/Q47Comms.h"
#include "platform/W32Trace.h"
#include "unit/link/W32Comms.h"
#include "unit/support/OffThread.h"
#include "unit/support/PtyPeer.h"
#include "unit/support/QtPrint.h"
#include "unit/support/TestWait.h"

#include <gtest/gtest.h>

namespace {
// Each test gets a fresh pseudo-terminal peer and a unit linked to its slave side; the peer
// records request frames and answers them from the test's event loop while the unit runs under
// OffThread.
class Exchange : public ::testing::Test {
protected:
    void SetUp() override {
        // Every trace line from any source is collected; Traces() keeps only the exchange's own
        // lines, so an exchange that went well is one that traced nothing.
        W32SetTraceSink([this](const char*, const QString& line) { m_traces << line; });
        auto port = std::make_unique<CW32Comms>();
        // ASSERT here only ends SetUp; gtest then skips the test body, so a peer that failed to
        // open shows up as this failure.
        ASSERT_TRUE(port->SetupComm(m_peer.SlavePath(), 38400, 1538, 32768));
        m_unit.SetLink(std::move(port));
    }
    // The sink captures this fixture, so it is removed before the fixture is destroyed.
    void TearDown() override { W32SetTraceSink(nullptr); }

    // Every request is answered with the bytes the function gives (n = 1 for the first).
    void Answer(std::function<QByteArray(int n, const QByteArray& request)> answer) {
        // The peer appends each frame to m_requests before it calls m_onRequest, so the size read
        // here is the number of the request being answered, 1 for the first.
        m_peer.m_onRequest = [this, answer](const QByteArray& request) {
            m_peer.Send(answer(static_cast<int>(m_peer.m_requests.size()), request));
        };
    }
    void AnswerAlways(const QByteArray& reply) {
        Answer([reply](int, const QByteArray&) { return reply; });
    }
    QStringList Traces() const { return m_traces.filter("CQ47Comms::SendCommand"); }

    CPtyPeer m_peer;
    CQ47Comms m_unit;
    QStringList m_traces;
    // Zeroed, so tests can tell whether the unit wrote into it.
    quint8 m_frame[kQ47FrameSize] = {};
};

// Skips the header so the comparison covers only the nSize payload bytes the unit copied in.
QByteArray Payload(const quint8* pFrame, int nSize) {
    return QByteArray(reinterpret_cast<const char*>(pFrame) + kQ47HeaderSize, nSize);
}
} // namespace

TEST_F(Exchange, RequestFramesCarryBothChecksums) {
    AnswerAlways(TestFrame(0x0000, Hex("0000 40E20100 6A00")));
    quint32 dwSerial = 0;
    quint16 wFirmware = 0;
    ASSERT_TRUE(OffThread([&] { return m_unit.Identify(&dwSerial, &wFirmware); }));
    EXPECT_EQ(dwSerial, 123456u);
    EXPECT_EQ(wFirmware, 106);

    AnswerAlways(TestFrame(0x0001, {}));
    ASSERT_TRUE(OffThread([&] { return m_unit.PcLink(true); }));
    ASSERT_EQ(m_peer.m_requests.size(), 2);
    // The empty request carries data sum 0x55, the seed alone, and header sum 0x55 + 0x55 = 0xAA.
    EXPECT_EQ(m_peer.m_requests[0], Hex("5AA5 0000 0000 55AA"));
    // Type 0x0001, size 1, data sum 0x55 + 0x01 = 0x56, header sum 0x55 + 01 + 00 + 01 + 00 + 56 =
    // 0xAD, then the one payload byte.
    EXPECT_EQ(m_peer.m_requests[1], Hex("5AA5 0100 0100 56AD 01"));
    EXPECT_TRUE(Traces().isEmpty());
}

TEST_F(Exchange, ZeroSizeReplyIsAHeaderWhoseSizeAndSumAreChecked) {
    struct Case {
        QByteArray reply;
        bool ok;
        const char* trace;
    } cases[] = {
        {TestFrame(0x0200, {}), true, ""},
        {TestFrameRaw(0x0200, 1, 0x55, {}), false, "CQ47Comms::SendCommand (SIZE error:1!=0)\n"},
        {TestFrameRaw(0x0200, 0, 0x56, {}), false,
         "CQ47Comms::SendCommand (DSUM error:0055!=0056)\n"},
    };
    // The second case claims one payload byte that never comes. The third keeps size 0 but sends
    // data sum 0x56, where an empty payload sums to 0x55. Each bad case fails on its single
    // attempt, which also traces a resend line with 8 of 8 bytes read.
    for (const Case& c : cases) {
        m_traces.clear();
        AnswerAlways(c.reply);
        EXPECT_EQ(OffThread([&] { return m_unit.SendCommand(0x0200, m_frame, 0, 0, 2, 1); }), c.ok);
        if (c.ok) {
            EXPECT_TRUE(Traces().isEmpty());
        } else {
            EXPECT_EQ(Traces(),
                      QStringList({c.trace, "CQ47Comms::SendCommand (Resend = 1 : 8/8)\n"}));
        }
    }
}

TEST_F(Exchange, NoiseBeforeTheFrameIsSkippedAndSyncBytesInThePayloadKept) {
    // The payload holds 5A A5 at its second byte, so a reader that hunted for the sync again
    // inside the frame would cut it short. The noise before it holds A5 alone, never the pair.
    const QByteArray payload = Hex("5A5A A55A 0000 0000");
    AnswerAlways(Hex("00 11 A5 FF") + TestFrame(0x0000, payload));
    ASSERT_TRUE(OffThread([&] { return m_unit.SendCommand(0x0000, m_frame, 0, 8, 2, 3); }));
    EXPECT_EQ(Payload(m_frame, 8), payload);
    // A single request shows that the noise cost no resend.
    EXPECT_EQ(m_peer.m_requests.size(), 1);
}

TEST_F(Exchange, ErrorReplyEndsAtOnceWithoutResend) {
    // A reply of type 0xFF07 reports error 7. The test expects one request and only the TYPE
    // trace, with no resend lines.
    AnswerAlways(TestFrame(0xFF07, QByteArray(8, '\0')));
    EXPECT_FALSE(OffThread([&] { return m_unit.Identify(); }));
    EXPECT_EQ(Traces(), QStringList({"CQ47Comms::SendCommand (TYPE error=7)\n"}));
    EXPECT_EQ(m_peer.m_requests.size(), 1);
}

TEST_F(Exchange, ReplyOneByteShortIsResentAndFailsAfterTheLastAttempt) {
    // 775 is the 8-byte header plus the record, so each attempt ends with 774 bytes read; three
    // identical requests follow, one per attempt.
    AnswerAlways(TestFrame(0x0301, QByteArray(kQ47ProtocolSize, '\x11')).chopped(1));
    quint8 record[kQ47ProtocolSize];
    EXPECT_FALSE(OffThread([&] { return m_unit.ReadProtocolById(9, record); }));
    EXPECT_EQ(Traces(), QStringList({"CQ47Comms::SendCommand (Resend = 1 : 774/775)\n",
                                     "CQ47Comms::SendCommand (Resend = 2 : 774/775)\n",
                                     "CQ47Comms::SendCommand (Resend = 3 : 774/775)\n"}));
    ASSERT_EQ(m_peer.m_requests.size(), 3);
    // Type 0x0301, size 4, data sum 0x55 + 0x09 = 0x5E, header sum 0x55 + 01 + 03 + 04 + 00 + 5E =
    // 0xBB, then id 9 as four little-endian bytes.
    EXPECT_EQ(m_peer.m_requests[0], Hex("5AA5 0103 0400 5E BB 09000000"));
    EXPECT_EQ(m_peer.m_requests[2], m_peer.m_requests[0]);
}

TEST_F(Exchange, BadReplyIsResentWithTheSameRequest) {
    // 135 bytes in all: the header plus 127 bytes of 0x22, whose sum with the 0x55 seed is 0x33
    // mod 256. Byte 20 lies in the payload, so raising it by one makes the computed sum 0x34.
    const QByteArray good = TestFrame(0x0401, QByteArray(kQ47ResultSize, '\x22'));
    QByteArray bad = good;
    bad[20] = '\x23'; // payload no longer matches DSUM
    // Captures good and bad by reference; both outlive the exchange, which ends inside this test.
    Answer([&](int n, const QByteArray&) { return n == 1 ? bad : good; });
    quint8 record[kQ47ResultSize];
    ASSERT_TRUE(OffThread([&] { return m_unit.ReadResult(1, record); }));
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(record), kQ47ResultSize),
              QByteArray(kQ47ResultSize, '\x22'));
    EXPECT_EQ(Traces(), QStringList({"CQ47Comms::SendCommand (DSUM error:0034!=0033)\n",
                                     "CQ47Comms::SendCommand (Resend = 1 : 135/135)\n"}));
    ASSERT_EQ(m_peer.m_requests.size(), 2);
    EXPECT_EQ(m_peer.m_requests[1], m_peer.m_requests[0]);
}

TEST_F(Exchange, TimeoutZeroSendsAndReadsNothing) {
    AnswerAlways(TestFrame(0x0701, Hex("01020304")));
    // A payload byte and the buffer's last byte are marked. The request is still expected to go
    // out, but the reply must not be read into m_frame.
    m_frame[8] = 52;
    m_frame[kQ47FrameSize - 1] = 0xEE;
    ASSERT_TRUE(OffThread([&] { return m_unit.SendCommand(0x0701, m_frame, 8, 4, 0, 3); }));
    EXPECT_EQ(m_frame[0], 0); // the caller's buffer is left as it was
    EXPECT_EQ(m_frame[kQ47FrameSize - 1], 0xEE);
    // OffThread returns when the unit's thread ends, which may be before the peer has read the
    // request, so the loop keeps turning until it has.
    EXPECT_TRUE(WaitUntil([&] { return m_peer.m_requests.size() == 1; }));
}

// With a timeout of 2 s, a first byte after 1300 ms is accepted. Once bytes have started, a 1300
// ms gap exceeds the one second allowed per byte, so the second call fails with 9 of 16 bytes.
TEST_F(Exchange, FirstByteMayTakeTheTimeoutTheRestOneSecondEach) {
    const QByteArray reply = TestFrame(0x0000, Hex("0000 01000000 6400"));
    m_peer.m_onRequest = [&](const QByteArray&) {
        if (m_peer.m_requests.size() == 1) m_peer.SendAfter(1300, reply);
        if (m_peer.m_requests.size() == 2) {
            m_peer.Send(reply.left(9));
            m_peer.SendAfter(1300, reply.mid(9));
        }
    };
    EXPECT_TRUE(OffThread([&] { return m_unit.SendCommand(0x0000, m_frame, 0, 8, 2, 1); }));
    EXPECT_FALSE(OffThread([&] { return m_unit.SendCommand(0x0000, m_frame, 0, 8, 2, 1); }));
    EXPECT_EQ(Traces(), QStringList({"CQ47Comms::SendCommand (Resend = 1 : 9/16)\n"}));
}

// Noise bytes come every 300 ms but do not restart the 1 s wait for the frame, so the frame at
// 1400 ms is too late and no frame bytes are counted.
TEST_F(Exchange, NoiseUsesUpTheFirstByteBudget) {
    m_peer.m_onRequest = [&](const QByteArray&) {
        for (int i = 1; i <= 4; ++i)
            m_peer.SendAfter(i * 300, "\x01");
        m_peer.SendAfter(1400, TestFrame(0x0000, QByteArray(8, '\0')));
    };
    EXPECT_FALSE(OffThread([&] { return m_unit.SendCommand(0x0000, m_frame, 0, 8, 1, 1); }));
    EXPECT_EQ(Traces(), QStringList({"CQ47Comms::SendCommand (Resend = 1 : 0/16)\n"}));
}

TEST_F(Exchange, RejectsSizesBeyondTheFrame) {
    // Sizes of 770 exceed the frame in either direction, and a null buffer is refused; none of
    // these calls may write a byte to the link.
    EXPECT_FALSE(OffThread([&] { return m_unit.SendCommand(0x0303, m_frame, 770, 0, 2, 3); }));
    EXPECT_FALSE(OffThread([&] { return m_unit.SendCommand(0x0301, m_frame, 4, 770, 2, 3); }));
    EXPECT_FALSE(OffThread([&] { return m_unit.SendCommand(0x0000, nullptr, 0, 8, 2, 3); }));
    EXPECT_TRUE(m_peer.m_raw.isEmpty());
}
