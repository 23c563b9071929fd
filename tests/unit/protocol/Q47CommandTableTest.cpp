// Every command's code, sizes, timeout and attempts, seen from a loopback Unit over HTTP: the
// request frame gives the code and request size, the path the timeout, a good reply of the
// expected size the reply size, and a Unit that always answers 500 the number of attempts.
#include "unit/protocol/Q47CommsRouter.h"
#include "unit/support/HttpPeer.h"
#include "unit/support/PtyPeer.h"
#include "unit/support/QtPrint.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
// One row per wrapper under test. `type` is the code read back from frame bytes 2-3,
// little-endian, and `request` is the payload length after the 8-byte header, read from bytes 4-5.
// `reply` sizes the good answer, `timeout` is the number expected in the POST path, and `attempts`
// is how many POSTs a Unit that always answers 500 receives. `call` returns the wrapper's own
// success flag.
struct Command {
    const char* name;
    quint16 type;
    int request;
    int reply;
    int timeout;
    int attempts;
    int sub; // first request byte, -1 when not checked
    // The tests pass the router here, so each wrapper is reached through the router's open Wi-Fi
    // link.
    std::function<bool(CQ47Comms&)> call;
};

// One scratch record shared by every row that reads or writes a record; the tests check only the
// frame's shape, never what this buffer holds.
quint8 g_record[kQ47FrameSize];
// Output slots for the calls that return a 32-bit value or a one-byte outcome; they are shared
// across rows like the record.
quint32 g_dw;
quint8 g_byte;

// Some codes appear on several rows and are told apart by their first request byte. 0x0701 carries
// sub 0, 10 and 11 with timeouts 5, 12 and 2 and attempts 3, 2 and 1. 0x0703 carries steps 0 to 5
// with timeouts 2, 20 or 5. Where `sub` is checked it echoes the call's first argument, for
// example ReadUser(49, ...) puts 49 in request byte 0.
const Command kCommands[] = {
    {"IDENTIFY", 0x0000, 0, 8, 2, 3, -1, [](CQ47Comms& c) { return c.Identify(); }},
    {"PC_LINK", 0x0001, 1, 0, 2, 3, 1, [](CQ47Comms& c) { return c.PcLink(true); }},
    {"READ_IDENTITY", 0x0101, 0, 32, 2, 3, -1,
     [](CQ47Comms& c) { return c.ReadIdentity(g_record); }},
    {"WRITE_IDENTITY", 0x0102, 32, 0, 2, 3, -1,
     [](CQ47Comms& c) { return c.WriteIdentity(g_record); }},
    {"READ_UNIT_SETTINGS", 0x0111, 0, 63, 2, 3, -1,
     [](CQ47Comms& c) { return c.ReadUnitSettings(g_record); }},
    {"WRITE_UNIT_SETTINGS", 0x0112, 63, 0, 2, 3, -1,
     [](CQ47Comms& c) { return c.WriteUnitSettings(g_record); }},
    {"SET_TIME", 0x0121, 7, 0, 2, 3, -1, [](CQ47Comms& c) { return c.SetTime(0, 1); }},
    {"ERASE_USERS", 0x0200, 0, 0, 2, 3, -1, [](CQ47Comms& c) { return c.EraseUsers(); }},
    {"READ_USER_BY_ID", 0x0201, 4, 63, 2, 3, 7,
     [](CQ47Comms& c) { return c.ReadUserById(7, g_record); }},
    {"READ_USER", 0x0202, 2, 63, 2, 3, 49, [](CQ47Comms& c) { return c.ReadUser(49, g_record); }},
    {"WRITE_USER", 0x0203, 65, 0, 2, 3, 3, [](CQ47Comms& c) { return c.WriteUser(3, g_record); }},
    {"ERASE_PROTOCOLS", 0x0300, 0, 0, 2, 3, -1, [](CQ47Comms& c) { return c.EraseProtocols(); }},
    {"READ_PROTOCOL_BY_ID", 0x0301, 4, 767, 2, 3, 5,
     [](CQ47Comms& c) { return c.ReadProtocolById(5, g_record); }},
    {"READ_PROTOCOL", 0x0302, 2, 767, 2, 3, 2,
     [](CQ47Comms& c) { return c.ReadProtocol(2, g_record); }},
    {"WRITE_PROTOCOL", 0x0303, 769, 0, 2, 3, 4,
     [](CQ47Comms& c) { return c.WriteProtocol(4, g_record); }},
    {"ERASE_RESULTS", 0x0400, 0, 0, 11, 3, -1, [](CQ47Comms& c) { return c.EraseResults(); }},
    {"READ_RESULT", 0x0401, 4, 127, 2, 3, 1,
     [](CQ47Comms& c) { return c.ReadResult(1, g_record); }},
    {"READ_RESULT_SLOT", 0x0402, 2, 127, 2, 3, 6,
     [](CQ47Comms& c) { return c.ReadResultSlot(6, g_record); }},
    {"0x0404", 0x0404, 2, 0, 2, 3, 8, [](CQ47Comms& c) { return c.ResultsRequest0404(8); }},
    {"ERASE_WORKLIST", 0x0410, 0, 0, 11, 3, -1, [](CQ47Comms& c) { return c.EraseWorklist(); }},
    {"WRITE_WORKLIST", 0x0411, 127, 0, 2, 3, -1,
     [](CQ47Comms& c) { return c.WriteWorklist(g_record); }},
    {"BARCODE", 0x0500, 52, 1, 2, 3, 0, [](CQ47Comms& c) { return c.SendBarcode("123", g_byte); }},
    {"0x0601", 0x0601, 0, 16, 2, 3, -1, [](CQ47Comms& c) { return c.ReadRecord0601(g_record); }},
    {"0x0602", 0x0602, 1, 17, 2, 3, 9, [](CQ47Comms& c) { return c.ReadRecord0602(9, g_record); }},
    {"FIRMWARE_CHECKSUM", 0x0701, 8, 4, 5, 3, 0,
     [](CQ47Comms& c) { return c.FirmwareChecksum(g_dw); }},
    {"READER_REQUEST", 0x0701, 8, 4, 12, 2, 10,
     [](CQ47Comms& c) { return c.ReaderRequest(82, 3, 0, g_dw); }},
    {"WIFI_MODULE", 0x0701, 8, 4, 2, 1, 11, [](CQ47Comms& c) { return c.WifiModule(g_dw); }},
    {"READER_IMAGE", 0x0702, 68, 1, 2, 3, 2,
     [](CQ47Comms& c) { return c.ReaderImage(2, 0, nullptr, 0); }},
    {"WIFI_IMAGE query", 0x0703, 521, 1, 2, 3, 0,
     [](CQ47Comms& c) { return c.WifiImage(0, 0, 0, nullptr, 0); }},
    {"WIFI_IMAGE start", 0x0703, 521, 1, 2, 3, 1,
     [](CQ47Comms& c) { return c.WifiImage(1, 0, 0, nullptr, 0); }},
    {"WIFI_IMAGE begin", 0x0703, 521, 1, 20, 3, 2,
     [](CQ47Comms& c) { return c.WifiImage(2, 0, 512, nullptr, 0); }},
    {"WIFI_IMAGE block", 0x0703, 521, 1, 5, 3, 3,
     [](CQ47Comms& c) { return c.WifiImage(3, 0, 512, g_record, 512); }},
    {"WIFI_IMAGE end", 0x0703, 521, 1, 20, 3, 4,
     [](CQ47Comms& c) { return c.WifiImage(4, 0, 512, g_record, 32); }},
    {"WIFI_IMAGE finish", 0x0703, 521, 1, 2, 3, 5,
     [](CQ47Comms& c) { return c.WifiImage(5, 0, 0, nullptr, 0); }},
    {"WIFI_CONFIG", 0x0704, 520, 519, 5, 3, 4,
     [](CQ47Comms& c) {
         // Passed by reference, so it is a fresh local per call; the good reply carries length 0,
         // which fits the 512-byte capacity.
         int nLength = 0;
         return c.WifiConfig(4, 0, g_record, nLength, 512, 3);
     }},
};

// Each parameter gets a fresh loopback HTTP Unit and a router opened to it as kind 1, so request
// counts start from zero.
class CommandTable : public ::testing::TestWithParam<Command> {
protected:
    void SetUp() override {
        // Every test needs this open to succeed; an exchange on an unopened router fails.
        ASSERT_TRUE(m_router.OpenDevice({1, "KA-ROVA/000001", m_unit.Address()}));
    }

    CHttpPeer m_unit;
    CQ47CommsRouter m_router;
};

// A reply of the expected size that every wrapper takes as success.
QByteArray GoodReply(const Command& command) {
    // Zero-filled payload of exactly `reply` bytes; for reply-less commands it stays empty, so the
    // frame carries only the header.
    QByteArray payload(command.reply, '\0');
    if (command.reply > 0) payload[0] = 1; // accepted, status good
    // The reply is framed with the command's own type, so in FailsOnAReplyOfAnotherSize only the
    // length differs from what the wrapper expects.
    return TestFrame(command.type, payload);
}
} // namespace

TEST_P(CommandTable, SendsItsFrameAndTakesItsReply) {
    const Command& command = GetParam();
    m_unit.m_answer = [&](const SHttpRequest&) { return SHttpAnswer{200, GoodReply(command)}; };
    ASSERT_TRUE(command.call(m_router));
    // A good first answer must not be resent.
    ASSERT_EQ(m_unit.m_requests.size(), 1);
    const QByteArray frame = m_unit.m_requests[0].m_body;
    // For example, WRITE_PROTOCOL must post 8 + 769 = 777 bytes.
    ASSERT_EQ(frame.size(), 8 + command.request);
    EXPECT_EQ(quint8(frame[2]) | (quint8(frame[3]) << 8), command.type);
    EXPECT_EQ(quint8(frame[4]) | (quint8(frame[5]) << 8), command.request);
    if (command.sub >= 0) {
        EXPECT_EQ(quint8(frame[8]), command.sub);
    }
    // ERASE_RESULTS, for instance, must post to "/post?timeout=11".
    EXPECT_EQ(m_unit.m_requests[0].m_strPath, QString("/post?timeout=%1").arg(command.timeout));
}

TEST_P(CommandTable, IsSentAsOftenAsItsAttemptsAllow) {
    const Command& command = GetParam();
    // A 500 on every POST makes each attempt fail, so the count of requests equals the wrapper's
    // attempt limit: 1 for WIFI_MODULE, 2 for READER_REQUEST and 3 for every other row.
    m_unit.m_answer = [](const SHttpRequest&) { return SHttpAnswer{500, {}}; };
    EXPECT_FALSE(command.call(m_router));
    EXPECT_EQ(m_unit.m_requests.size(), command.attempts);
}

TEST_P(CommandTable, FailsOnAReplyOfAnotherSize) {
    const Command& command = GetParam();
    // A copy with one more reply byte; a reply-less command then gets a one-byte payload and must
    // still fail.
    Command longer = command;
    longer.reply = command.reply + 1;
    m_unit.m_answer = [&](const SHttpRequest&) { return SHttpAnswer{200, GoodReply(longer)}; };
    EXPECT_FALSE(command.call(m_router));
}

INSTANTIATE_TEST_SUITE_P(Unit, CommandTable, ::testing::ValuesIn(kCommands),
                         [](const ::testing::TestParamInfo<Command>& info) {
                             QString name = QString::fromLatin1(info.param.name);
                             // Test names may hold only letters, digits and underscores, so
                             // "WIFI_IMAGE query" becomes "WIFI_IMAGE_query"; rows sharing a code
                             // stay distinct by name.
                             name.replace(QRegularExpression("[^A-Za-z0-9]"), "_");
                             return name.toStdString();
                         });

// EnterLoader expects no reply: an empty 200 answer still counts as success, only one POST goes
// out, and its path carries timeout 0.
TEST(FireAndForget, SystemRequestsWithoutReply) {
    CHttpPeer unit;
    unit.m_answer = [](const SHttpRequest&) { return SHttpAnswer{200, {}}; };
    CQ47CommsRouter router;
    ASSERT_TRUE(router.OpenDevice({1, "KA-ROVA/000001", unit.Address()}));
    EXPECT_TRUE(router.EnterLoader());
    ASSERT_EQ(unit.m_requests.size(), 1);
    EXPECT_EQ(unit.m_requests[0].m_strPath, "/post?timeout=0");
    EXPECT_EQ(unit.m_requests[0].m_body, Hex("5AA5 0107 0800 88 ED 33 00 0000 00000000"));
}
