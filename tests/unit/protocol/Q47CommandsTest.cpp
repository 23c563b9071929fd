// Payload layouts of the commands and the screen stream decoder, over a pseudo-terminal.
#include "platform/W32Progress.h"
#include "platform/W32Trace.h"
#include "unit/link/W32Comms.h"
#include "unit/protocol/Q47Comms.h"
#include "unit/support/OffThread.h"
#include "unit/support/PtyPeer.h"
#include "unit/support/QtPrint.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {
// Links a CQ47Comms to the slave side of a pseudo-terminal, so each wrapper's bytes reach CPtyPeer
// and its scripted answers come back through a real serial link.
class Commands : public ::testing::Test {
protected:
    void SetUp() override {
        // Collects every trace line; TearDown removes the sink because the lambda holds `this`.
        W32SetTraceSink([this](const char*, const QString& line) { m_traces << line; });
        auto port = std::make_unique<CW32Comms>();
        // The port must be set up before SetLink moves it into the Unit, which owns it from then
        // on.
        ASSERT_TRUE(port->SetupComm(m_peer.SlavePath(), 38400, 1538, 32768));
        m_unit.SetLink(std::move(port));
    }
    void TearDown() override { W32SetTraceSink(nullptr); }
    // Answers each request with its own type and this payload.
    void Reply(const QByteArray& payload) {
        m_peer.m_onRequest = [this, payload](const QByteArray& request) {
            // The type is copied from request bytes 2-3, so one payload answers whatever command
            // is sent; a later Reply replaces the handler.
            const quint16 wType = quint8(request[2]) | (quint8(request[3]) << 8);
            m_peer.Send(TestFrame(wType, payload));
        };
    }
    // Strips the 8-byte header; `value` yields an empty array when request n never arrived, so a
    // missing request compares as an empty payload.
    QByteArray RequestPayload(int n = 0) const { return m_peer.m_requests.value(n).mid(8); }

    CPtyPeer m_peer;
    CQ47Comms m_unit;
    QStringList m_traces;
};

// Keeps each SetRange as "bar:n" and counts only steps on bar 1.
class RecordingProgress : public CW32NullProgress {
public:
    void SetRange(int bar, int n) override { m_ranges << QString("%1:%2").arg(bar).arg(n); }
    void Step(int bar, int) override { m_nSteps += bar == 1; }
    QStringList m_ranges;
    int m_nSteps = 0;
};

quint32 PaletteEntry(int i) {
    // A distinct colour per index, for example 2 gives 0x00020406, so each decoded pixel shows
    // which palette entry it came from.
    return 0x00010203u * static_cast<quint32>(i);
}

// 8 hidden rows as escapes of 256, a visible row of one escape of 256 and 64 single pixels,
// then 231 rows as escapes of 240 pixels that run across row ends.
QByteArray ScreenStream() {
    // 256 entries of 4 bytes each, little-endian, give 1024 bytes ahead of the pixel stream.
    QByteArray palette;
    for (int i = 0; i < 256; ++i)
        for (int b = 0; b < 4; ++b)
            palette.append(char(PaletteEntry(i) >> (8 * b)));
    QByteArray stream;
    // 10 runs of 256 make 2560 pixels, which is 8 rows of 320.
    for (int i = 0; i < 10; ++i)
        stream.append(Hex("00 00 01"));
    stream.append(Hex("00 00 09"));
    // Bytes x % 255 + 1 run from 2 at x = 256 to 65 at x = 319 and never reach 0, which is the
    // first byte of each escape.
    for (int x = 256; x < 320; ++x)
        stream.append(char(x % 255 + 1));
    // 231 * 320 / 240 = 308 runs of 240, which is 73920 pixels, or exactly 231 rows.
    for (int i = 0; i < 231 * 320 / 240; ++i)
        stream.append(Hex("00 F0 07"));
    return palette + stream;
}
} // namespace

TEST_F(Commands, ScreenshotDecodesTheStreamIntoTheVisibleRows) {
    const QByteArray stream = ScreenStream();
    // The stream goes out in 4096-byte paced chunks, so the decoder has to cope with reads that
    // stop partway through the stream.
    m_peer.m_onRequest = [&](const QByteArray&) { m_peer.SendPaced(stream, 4096, 20); };
    RecordingProgress progress;
    QImage image;
    ASSERT_TRUE(OffThread([&] { return m_unit.Screenshot(image, &progress, 1); }));
    EXPECT_EQ(RequestPayload(), Hex("34 00 0000 00000000"));
    // The screenshot request goes out with the same bytes 01 07 as the 0x0701 rows of the command
    // table, marked by first payload byte 0x34.
    EXPECT_EQ(m_peer.m_requests[0].mid(2, 2), Hex("0107"));
    // One visible row plus 231 run rows gives 232 rows.
    ASSERT_EQ(image.size(), QSize(320, 232));
    EXPECT_EQ(image.pixel(0, 0), 0xFF000000 | PaletteEntry(9));
    EXPECT_EQ(image.pixel(255, 0), 0xFF000000 | PaletteEntry(9)); // run length 0 is 256
    EXPECT_EQ(image.pixel(256, 0), 0xFF000000 | PaletteEntry(2));
    EXPECT_EQ(image.pixel(319, 0), 0xFF000000 | PaletteEntry(65));
    EXPECT_EQ(image.pixel(0, 1), 0xFF000000 | PaletteEntry(7));
    EXPECT_EQ(image.pixel(319, 231), 0xFF000000 | PaletteEntry(7));
    EXPECT_EQ(progress.m_ranges, QStringList({"1:242"}));
    EXPECT_EQ(progress.m_nSteps, 242);
    EXPECT_TRUE(m_traces.contains("Screenshot() -> 1.33%\n")) << qPrintable(m_traces.join(""));
}

TEST_F(Commands, ScreenshotFailsWhenTheStreamEndsEarly) {
    // Dropping two bytes leaves the last escape incomplete.
    const QByteArray stream = ScreenStream().chopped(2);
    m_peer.m_onRequest = [&](const QByteArray&) { m_peer.Send(stream); };
    QImage image;
    EXPECT_FALSE(OffThread([&] { return m_unit.Screenshot(image); }));
    m_peer.m_onRequest = [&](const QByteArray&) { m_peer.Send(stream.left(1000)); };
    // 1000 bytes is less than the 1024-byte palette.
    EXPECT_FALSE(OffThread([&] { return m_unit.Screenshot(image); })); // palette short
}

TEST_F(Commands, BarcodeSendsAtMostFiftyCharactersNulTerminated) {
    Reply(Hex("02"));
    // 60 characters starting "A12"; only the first 50 may be sent.
    const QString strLong = QString(60, 'B').replace(0, 3, "A12");
    quint8 outcome = 0xFF;
    ASSERT_TRUE(OffThread([&] { return m_unit.SendBarcode(strLong, outcome); }));
    EXPECT_EQ(outcome, 2);
    // 52 bytes: byte 0 is zero, bytes 1-50 hold the text and byte 51 stays NUL.
    QByteArray expected(52, '\0');
    expected.replace(1, 50, strLong.left(50).toLatin1());
    EXPECT_EQ(RequestPayload(), expected);
    EXPECT_EQ(CQ47Comms::BarcodeOutcomeText(2), "No matching data was found on the Ka-rova Unit");
    EXPECT_EQ(CQ47Comms::BarcodeOutcomeText(1),
              "The Ka-rova Unit was not expecting any barcode input data");
}

TEST_F(Commands, ReaderImageCopiesAtMost64BytesAndNeedsAcceptance) {
    QByteArray data(100, '\x33');
    Reply(Hex("01"));
    ASSERT_TRUE(OffThread([&] {
        // 100 bytes are offered, but only 64 travel, as the count byte 0x40 after the
        // little-endian address 0x0140 shows.
        return m_unit.ReaderImage(3, 0x0140, reinterpret_cast<const quint8*>(data.constData()),
                                  100);
    }));
    EXPECT_EQ(RequestPayload(), Hex("03 4001 40") + QByteArray(64, '\x33'));
    Reply(Hex("00"));
    // A zero reply byte means refusal, so the call fails even though the frame itself was sent.
    EXPECT_FALSE(OffThread([&] { return m_unit.ReaderImage(0, 0, nullptr, 0); }));
    EXPECT_EQ(RequestPayload(1), QByteArray(68, '\0'));
}

TEST_F(Commands, SetTimeSendsTheClockAndFormats) {
    Reply({});
    ASSERT_TRUE(OffThread(
        [&] { return m_unit.SetTime(-1, 2, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 59))); }));
    EXPECT_EQ(RequestPayload(), Hex("0E 07 05 03 18 FF 02"));
}

TEST_F(Commands, WifiConfigChecksStatusAndLength) {
    // Builds a 519-byte answer: status byte, 32-bit value little-endian, 16-bit length
    // little-endian, then 512 data bytes counting up.
    auto reply = [](quint8 status, int nLength) {
        QByteArray payload(519, '\0');
        payload[0] = char(status);
        payload.replace(1, 4, Hex("78563412"));
        payload[5] = char(nLength & 0xFF);
        payload[6] = char(nLength >> 8);
        for (int i = 0; i < 512; ++i)
            payload[7 + i] = char(i);
        return payload;
    };
    quint8 data[512] = {0xAB, 0xCD};
    int nLength = 2;
    quint32 dwValue = 0;
    Reply(reply(1, 300));
    ASSERT_TRUE(OffThread(
        [&] { return m_unit.WifiConfig(5, 0x01020304, data, nLength, sizeof data, 4, &dwValue); }));
    // The reply's length and data replace the caller's, so data[299] now holds 299.
    EXPECT_EQ(nLength, 300);
    EXPECT_EQ(dwValue, 0x12345678u);
    EXPECT_EQ(data[299], quint8(299));
    QByteArray expected(520, '\0');
    // Step 5, value 0x01020304 little-endian, length 2, then the caller's two data bytes; the
    // final argument lands in the last byte.
    expected.replace(0, 9, Hex("05 04030201 0200 ABCD"));
    expected[519] = 4;
    EXPECT_EQ(RequestPayload(), expected);

    nLength = 0;
    data[0] = 0x5C;
    Reply(reply(1, 300)); // more than the caller can take: not copied
    // A 300-byte answer with only 256 bytes of room fails and leaves `data` untouched.
    EXPECT_FALSE(OffThread([&] { return m_unit.WifiConfig(4, 0, data, nLength, 256, 1); }));
    EXPECT_EQ(data[0], 0x5C);
    Reply(reply(0, 10)); // the module failed
    // Status 0 fails even though the length fits.
    EXPECT_FALSE(OffThread([&] { return m_unit.WifiConfig(4, 0, data, nLength, 512, 1); }));
    EXPECT_EQ(data[0], 0x5C);
}

TEST_F(Commands, WifiImageRegionSkipsEmptyBlocks) {
    // Three 512-byte blocks; the middle block is all 0xFF and counts as empty.
    QByteArray region(3 * 512, '\x10');
    region.replace(512, 512, QByteArray(512, '\xFF'));
    const QByteArray check(32, '\x77');
    Reply(Hex("01"));
    ASSERT_TRUE(OffThread([&] {
        return m_unit.WifiImageRegion(1, 0x8000, region,
                                      reinterpret_cast<const quint8*>(check.constData()));
    }));
    // One begin, blocks 0 and 2, and one end; the empty block 1 is skipped, which the trace
    // confirms.
    ASSERT_EQ(m_peer.m_requests.size(), 4);
    // Begin carries the address 0x8000 and the whole region size 0x600 = 1536.
    EXPECT_EQ(RequestPayload(0), Hex("02 00800000 00060000") + QByteArray(512, '\0'));
    EXPECT_EQ(RequestPayload(1), Hex("03 00000000 00020000") + QByteArray(512, '\x10'));
    EXPECT_EQ(RequestPayload(2).left(9), Hex("03 02000000 00020000"));
    // End repeats address and size, followed by the 32 check bytes padded to 512.
    EXPECT_EQ(RequestPayload(3), Hex("04 00800000 00060000") + check + QByteArray(480, '\0'));
    EXPECT_TRUE(m_traces.contains("Region 1 Block 1 EMPTY 512\n"));

    Reply(Hex("00")); // refused at the start
    EXPECT_FALSE(OffThread([&] {
        return m_unit.WifiImageRegion(1, 0x8000, region,
                                      reinterpret_cast<const quint8*>(check.constData()));
    }));
    // Only the refused begin went out; no blocks followed it.
    EXPECT_EQ(m_peer.m_requests.size(), 5);
}
