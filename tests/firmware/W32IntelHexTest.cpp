/*
 * Tests for CW32IntelHex, which parses Intel HEX text into a fixed-size byte image where unwritten
 * bytes read 0xFF. The tests feed it text through ParseHex, LoadHexFile and LoadHexResource, then
 * check the image bytes, the file and image checksums, the first and last used addresses, and the
 * exact error text on each refusal. Records are built with HexRecord and HexText, and expected
 * sums are computed here with Sum. Some tests reuse one object across several loads, so they also
 * check that each load starts afresh, or that a failed load drops or keeps the previous image.
 */
#include "firmware/W32IntelHex.h"

#include "common/HexText.h"
#include "common/TempDir.h"
#include "platform/W32Progress.h"
#include "platform/W32Trace.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStringList>
#include <gtest/gtest.h>
#include <numeric>

namespace {
constexpr qsizetype kLpc1788Flash = 0x80000;
// The end-of-data record: count 0, address 0, type 01, checksum 0xFF. It is 12 bytes long with its
// newline, which is why chopped(12) strips it from HexText output.
const QByteArray kEnd = ":00000001FF\n";

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int v : values)
        bytes.append(char(v));
    return bytes;
}

// Each byte is taken as quint8, so a char holding 0xFF adds 255, not -1. The same template sums
// both QByteArray and the image container.
template <typename Range> quint32 Sum(const Range& bytes) {
    return std::accumulate(bytes.begin(), bytes.end(), quint32(0),
                           [](quint32 s, auto b) { return s + quint8(b); });
}

QByteArray ImageOf(const CW32IntelHex& hex) {
    return QByteArray(reinterpret_cast<const char*>(hex.Image().data()), hex.Image().size());
}

// Succeeds only when every byte was written. The QFile destructor closes the file before the
// loader reads it.
bool WriteFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// name becomes the test name, text and size go to ParseHex, and error is the exact ErrorText
// expected.
struct SBadCase {
    const char* name;
    QByteArray text;
    qsizetype size;
    QString error;
};

class BadHex : public testing::TestWithParam<SBadCase> {};

TEST_P(BadHex, FailsWithItsReason) {
    CW32IntelHex hex;
    EXPECT_FALSE(hex.ParseHex(GetParam().text, GetParam().size));
    EXPECT_EQ(hex.ErrorText(), GetParam().error);
    EXPECT_EQ(hex.ImageChecksum(), 0u);
}

// Takes the record by value, so the shared constant is left unchanged. In the record layout, index
// 0 is ':', 1–2 the count, 3–6 the address, 7–8 the type, 9–16 the four data bytes, and 17–18 the
// checksum.
QByteArray Corrupt(QByteArray record, qsizetype at, char c) {
    record[at] = c;
    return record;
}

// The checksum is 0x100 − (4 + 0x0E + 1 + 2 + 3 + 4) = 0xE4. Corrupting index 18 to '0' makes it
// 0xE0, which is refused. The data spans 0x0E..0x11, so in a 0x10-byte buffer it first runs out at
// 0x10.
const QByteArray kData4 = HexRecord(0, 0x0E, Bytes({1, 2, 3, 4}));

// Error line numbers count records from 1. A linear record 00 01 sets the base to 0x10000, and a
// segment record 0x1000 gives 0x1000 × 16, the same address. The first overlap's line numbers fit
// 16-byte records: 0x800 / 16 + 1 = 129 and 4096 / 16 + 1 = 257. In the last-byte case, the second
// record's seven 0x55 bytes agree with the first record, and its NUL at 0x1F is the first
// difference.
INSTANTIATE_TEST_SUITE_P(
    IntelHex, BadHex,
    testing::Values(
        SBadCase{"NoEndRecord", kData4, 64, "Missing IntelHex end-of-data record"},
        SBadCase{"EmptyText", "", 64, "Missing IntelHex end-of-data record"},
        SBadCase{"OnlyLineEnds", "\r\n\r\n", 64, "Missing IntelHex end-of-data record"},
        SBadCase{"DataReachesBufferEnd", kData4 + kEnd, 0x10,
                 "IntelHex data outside buffer scope [0x00000010] (line 1)"},
        SBadCase{"LinearBaseBeyondBuffer",
                 HexRecord(0, 0, "A") + HexRecord(4, 0, Bytes({0, 1})) + HexRecord(0, 0, "B") +
                     kEnd,
                 0x10000, "IntelHex data outside buffer scope [0x00010000] (line 3)"},
        SBadCase{"SegmentBaseBeyondBuffer",
                 HexRecord(2, 0, Bytes({0x10, 0})) + HexRecord(0, 0, "B") + kEnd, 0x10000,
                 "IntelHex data outside buffer scope [0x00010000] (line 2)"},
        SBadCase{"BadChecksum", kData4 + Corrupt(kData4, 18, '0') + kEnd, 64,
                 "Bad IntelHex checksum (2)"},
        SBadCase{"BadChecksumOnEndRecord", kData4 + ":00000001FE\n", 64,
                 "Bad IntelHex checksum (2)"},
        SBadCase{"CutInData", kData4.left(12), 64, "Bad IntelHex file line (1)"},
        SBadCase{"CountLongerThanLine", ":0800000001020304F2\n" + kEnd, 64,
                 "Bad IntelHex file line (1)"},
        SBadCase{"NonHexDigit", Corrupt(kData4, 10, 'G') + kEnd, 64, "Bad IntelHex file line (1)"},
        SBadCase{"SignInField", Corrupt(kData4, 1, '+') + kEnd, 64, "Bad IntelHex file line (1)"},
        SBadCase{"SpaceInField", Corrupt(kData4, 1, ' ') + kEnd, 64, "Bad IntelHex file line (1)"},
        SBadCase{"ExtraDigitAfterChecksum", kData4.chopped(1) + "0\n" + kEnd, 64,
                 "Bad IntelHex file line (1)"},
        SBadCase{"NoColon", kData4.mid(1) + kEnd, 64, "Bad IntelHex file line (1)"},
        SBadCase{"UnknownType", kData4 + HexRecord(6, 0, "") + kEnd, 64,
                 "Bad IntelHex record type (2)"},
        SBadCase{"ShortSegmentRecord", HexRecord(2, 0, Bytes({0x10})) + kEnd, 64,
                 "Bad IntelHex segment record (1)"},
        SBadCase{"LongLinearRecord", HexRecord(4, 0, Bytes({0, 0, 0})) + kEnd, 64,
                 "Bad IntelHex segment record (1)"},
        SBadCase{"DataIntoEmptyImage", HexRecord(0, 0, "A") + kEnd, 0,
                 "IntelHex data outside buffer scope [0x00000000] (line 1)"},
        // Two records that put different bytes at one address: which was meant is unknown.
        SBadCase{"DifferentDataOverlaps",
                 HexText({{0, QByteArray(4096, 0x55)}, {0x800, QByteArray(256, char(0xAA))}}),
                 kLpc1788Flash,
                 "IntelHex records at [0x00000800] (line 129) and [0x00000800] (line 257) "
                 "overlap with different data at [0x00000800]"},
        SBadCase{"OverlapDiffersAtItsLastByte",
                 HexRecord(0, 0x10, QByteArray(16, 0x55)) +
                     HexRecord(0, 0x18, QByteArray(7, 0x55) + '\0' + QByteArray(8, 0x11)) + kEnd,
                 64,
                 "IntelHex records at [0x00000010] (line 1) and [0x00000018] (line 2) overlap "
                 "with different data at [0x0000001F]"},
        SBadCase{"OverlapThroughAnotherBase",
                 HexRecord(4, 0, Bytes({0, 1})) + HexRecord(0, 0, "A") +
                     HexRecord(2, 0, Bytes({0x10, 0})) + HexRecord(0, 0, "B") + kEnd,
                 0x20000,
                 "IntelHex records at [0x00010000] (line 2) and [0x00010000] (line 4) overlap "
                 "with different data at [0x00010000]"}),
    [](const testing::TestParamInfo<SBadCase>& info) { return std::string(info.param.name); });

// A record that repeats bytes already stored, whole or in part, changes nothing in the image;
// its bytes still count in the file sum.
TEST(IntelHex, IdenticalRepeatsPass) {
    // HexText's end record is removed so that one more record can follow. That record starts at
    // 0x0FF8 and spans 16 bytes, ending at 0x1007: its first eight bytes repeat stored ones and
    // its last eight are new. Together the image holds 0x1008 bytes of 0x55.
    const QByteArray text =
        HexText({{0, QByteArray(4096, 0x55)}, {0x800, QByteArray(256, 0x55)}}).chopped(12) +
        HexRecord(0, 0x0FF8, QByteArray(16, 0x55)) + kEnd;
    CW32IntelHex hex;
    ASSERT_TRUE(hex.ParseHex(text, 0x2000)) << qPrintable(hex.ErrorText());
    EXPECT_EQ(ImageOf(hex).left(0x1008), QByteArray(0x1008, 0x55));
    EXPECT_EQ(ImageOf(hex).mid(0x1008), QByteArray(0x2000 - 0x1008, char(0xFF)));
    // Repeated bytes are counted again: 4096 + 256 + 16 bytes, not the 0x1008 stored ones.
    EXPECT_EQ(hex.FileChecksum(), (4096u + 256u + 16u) * 0x55u);
    // Parsing again starts afresh: what the last image held is no conflict.
    ASSERT_TRUE(hex.ParseHex(HexRecord(0, 0x800, "Z") + kEnd, 0x2000))
        << qPrintable(hex.ErrorText());
}

// A linear record sets base 0x10000, and segment 0x1001 sets 0x10010. Each new base record
// replaces the previous base whatever its type.
TEST(IntelHex, ExtendedAddressesMoveTheBase) {
    CW32IntelHex hex;
    const QByteArray text = HexRecord(4, 0, Bytes({0, 1})) + HexRecord(0, 0, Bytes({0x12, 0x34})) +
                            HexRecord(2, 0, Bytes({0x10, 0x01})) +
                            HexRecord(0, 0x0002, Bytes({0x56})) + HexRecord(4, 0, Bytes({0, 0})) +
                            HexRecord(0, 0x0008, Bytes({0x78})) + kEnd;
    ASSERT_TRUE(hex.ParseHex(text, 0x20000)) << hex.ErrorText().toStdString();
    const auto& image = hex.Image();
    EXPECT_EQ(image[0x10000], 0x12);
    EXPECT_EQ(image[0x10001], 0x34);
    EXPECT_EQ(image[0x10012], 0x56); // segment 0x1001 * 16 + 2
    EXPECT_EQ(image[0x0008], 0x78);  // a linear base of 0 replaces the segment base
    // Only the four data bytes leave the 0xFF fill.
    EXPECT_EQ(std::count(image.begin(), image.end(), 0xFF), 0x20000 - 4);
    // The first used address is the lowest address that is not 0xFF, here 8, even though that byte
    // was written last.
    EXPECT_EQ(hex.FirstUsedAddress(), 0x0008);
    EXPECT_EQ(hex.LastUsedAddress(), 0x10012);
    // Only data bytes count toward the file sum, not base records, addresses or record checksums.
    EXPECT_EQ(hex.FileChecksum(), 0x12u + 0x34 + 0x56 + 0x78);
    EXPECT_EQ(hex.ImageChecksum(), Sum(image));
}

TEST(IntelHex, AcceptsLowerCaseLineEndsAndStartRecords) {
    CW32IntelHex hex;
    // The first record is lower-cased and its newline replaced by CRLF plus an empty line. Start
    // records of types 3 and 5 place nothing, and text after the end record is ignored.
    const QByteArray text = HexRecord(0, 4, Bytes({0xAB, 0xCD})).toLower().chopped(1) + "\r\n\r\n" +
                            HexRecord(3, 0, Bytes({0, 0, 0, 0})) +
                            HexRecord(5, 0, Bytes({0, 0, 0, 0})) + kEnd +
                            "anything after the end\r\n\n";
    ASSERT_TRUE(hex.ParseHex(text, 8)) << hex.ErrorText().toStdString();
    EXPECT_EQ(ImageOf(hex), Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xAB, 0xCD, 0xFF, 0xFF}));
    EXPECT_TRUE(hex.ErrorText().isEmpty());
}

struct SUsedCase {
    QByteArray data; // written at address 0 of a 16-byte image
    qint32 first;
    qint32 last;
};

class UsedAddresses : public testing::TestWithParam<SUsedCase> {};

// The image is 16 bytes. Untouched bytes stay 0xFF and add 0xFF each to the image sum but nothing
// to the file sum.
TEST_P(UsedAddresses, SpanTheBytesThatAreNotErased) {
    CW32IntelHex hex;
    ASSERT_TRUE(hex.ParseHex(HexRecord(0, 0, GetParam().data) + kEnd, 16));
    EXPECT_EQ(hex.FirstUsedAddress(), GetParam().first);
    EXPECT_EQ(hex.LastUsedAddress(), GetParam().last);
    EXPECT_EQ(hex.FileChecksum(), Sum(GetParam().data));
    EXPECT_EQ(hex.ImageChecksum(), Sum(GetParam().data) + 0xFFu * (16 - GetParam().data.size()));
}

// An all-0xFF image and a single 0 at address 0 both give 0..0. For Bytes({0}), the image sum is 0
// + 15 × 0xFF = 0xEF1.
INSTANTIATE_TEST_SUITE_P(
    IntelHex, UsedAddresses,
    testing::Values(SUsedCase{QByteArray(16, char(0xFF)), 0, 0},
                    SUsedCase{Bytes({0xFF, 0xFF, 0xFF, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 2}), 3, 9},
                    SUsedCase{Bytes({0}), 0, 0},
                    SUsedCase{Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 7}), 5, 5},
                    SUsedCase{QByteArray(16, 0), 0, 15}));

TEST(IntelHex, EmptyImageSumsToZero) {
    CW32IntelHex hex;
    // An empty buffer with only an end record parses; both the sum and the last used address are
    // 0.
    ASSERT_TRUE(hex.ParseHex(kEnd, 0));
    EXPECT_TRUE(hex.Image().empty());
    EXPECT_EQ(hex.ImageChecksum(), 0u);
    EXPECT_EQ(hex.LastUsedAddress(), 0);
}

TEST(IntelHex, FailureKeepsWhatWasStoredAndSuccessClearsTheError) {
    CW32IntelHex hex;
    // There is no end record, and "E" would land at 8, past the 8-byte buffer. The test expects
    // "C" and "D" to be kept at 6 and 7.
    ASSERT_FALSE(hex.ParseHex(HexRecord(0, 0, "AB") + HexRecord(0, 6, "CDE"), 8));
    EXPECT_EQ(ImageOf(hex), QByteArray("AB\xFF\xFF\xFF\xFF"
                                       "CD"));
    EXPECT_FALSE(hex.ErrorText().isEmpty());
    // The new size of 2 replaces the old image, and success clears the old error.
    ASSERT_TRUE(hex.ParseHex(HexRecord(0, 1, "Z") + kEnd, 2));
    EXPECT_EQ(ImageOf(hex), QByteArray("\xFFZ"));
    EXPECT_TRUE(hex.ErrorText().isEmpty());
}

// Every cut of a good file short of its end record fails, naming the right reason.
TEST(IntelHex, TruncatedFileFails) {
    CTestDir dir;
    // CRLF line ends make sure a cut between CR and LF is also covered.
    const QByteArray good =
        QByteArray(HexRecord(0, 0, "0123456789") + HexRecord(2, 0, Bytes({0, 1})) +
                   HexRecord(0, 0, "abcdef") + kEnd)
            .replace("\n", "\r\n");
    const qsizetype endRecord = good.indexOf(kEnd.chopped(1));
    const QString path = dir.Path("cut.hex");
    CW32IntelHex hex;
    // The bound is endRecord + 11, just past ":00000001FF". The loop stops one character short of
    // that, so every prefix lacks a complete end record.
    for (qsizetype cut = 0; cut < endRecord + kEnd.size() - 1; ++cut) {
        const QByteArray prefix = good.left(cut);
        ASSERT_TRUE(WriteFile(path, prefix));
        EXPECT_FALSE(hex.LoadHexFile(path, 64)) << "cut at " << cut;
        // A prefix ending on whole lines, including one cut just before a CR, lacks only the end
        // record. Any other cut leaves a partial line, numbered by counting the ':' characters in
        // the prefix.
        const bool atLineEnd = prefix.isEmpty() || prefix.endsWith('\n') || prefix.endsWith('\r') ||
                               good.at(cut) == '\r';
        const QString expected =
            atLineEnd ? QString("Missing IntelHex end-of-data record")
                      : QString("Bad IntelHex file line (%1)").arg(prefix.count(':'));
        EXPECT_EQ(hex.ErrorText(), expected) << "cut at " << cut;
    }
    // The full end record without its CRLF is accepted.
    ASSERT_TRUE(WriteFile(path, good.left(endRecord + kEnd.size() - 1)));
    EXPECT_TRUE(hex.LoadHexFile(path, 64)) << hex.ErrorText().toStdString();
}

TEST(IntelHex, MissingFileAndResourcesFailAndDropTheOldImage) {
    CTestDir dir;
    CW32IntelHex hex;
    ASSERT_TRUE(hex.LoadHexResource(":/firmware-test/sample.hex", 32));
    EXPECT_EQ(ImageOf(hex).mid(0x10, 6), Bytes({0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02}));
    EXPECT_EQ(hex.FileChecksum(), 0xDEu + 0xAD + 0xBE + 0xEF + 0x01 + 0x02);

    const QString missing = dir.Path("none.hex");
    // A failed open also empties the image that the resource had loaded.
    EXPECT_FALSE(hex.LoadHexFile(missing, 32));
    EXPECT_EQ(hex.ErrorText(), QString("Unable to open file \"%1\" for reading.").arg(missing));
    EXPECT_TRUE(hex.Image().empty());
    EXPECT_EQ(hex.ImageChecksum(), 0u);

    // The sample is reloaded each time, so every refusal is seen to drop a filled image.
    for (const QString path : {":/firmware-test/empty.hex", ":/firmware-test/none.hex"}) {
        ASSERT_TRUE(hex.LoadHexResource(":/firmware-test/sample.hex", 32));
        EXPECT_FALSE(hex.LoadHexResource(path, 32));
        EXPECT_EQ(hex.ErrorText(), QString("Unable to find firmware resource \"%1\".").arg(path));
        EXPECT_TRUE(hex.Image().empty());
    }
    EXPECT_FALSE(hex.LoadHexResource(9999, 32));
    EXPECT_EQ(hex.ErrorText(), "Unable to find firmware resource (9999).");
    // Resource ids map to file names.
    EXPECT_EQ(W32FirmwareFileName(IDR_PQ47ROM_FILE), "PQ47ROM.hex");
    EXPECT_EQ(W32FirmwareFileName(IDR_PQ47RDR_FILE), "PQ47RDR.hex");
}

TEST(IntelHex, VectorChecksumMakesTheVectorsAddUpToZero) {
    QByteArray data(40, 0);
    // A fixed seed keeps the 40 bytes the same on every run.
    QRandomGenerator random(47);
    for (char& c : data)
        c = char(random.bounded(256));
    CW32IntelHex hex;
    ASSERT_TRUE(hex.ParseHex(HexRecord(0, 0, data) + kEnd, 64));
    for (int offset : {28, 20, 0}) {
        // The word at the offset is rewritten so that the eight little-endian words at 0..31 sum
        // to 0 modulo 2^32. ImageChecksum must follow the change, and bytes 32..39 stay as they
        // were.
        ASSERT_TRUE(hex.SetVectorChecksum(offset));
        quint32 sum = 0;
        for (int word = 0; word < 32; word += 4)
            sum += quint32(hex.Image()[word]) | quint32(hex.Image()[word + 1]) << 8 |
                   quint32(hex.Image()[word + 2]) << 16 | quint32(hex.Image()[word + 3]) << 24;
        EXPECT_EQ(sum, 0u) << "offset " << offset;
        EXPECT_EQ(hex.ImageChecksum(), Sum(hex.Image())) << "offset " << offset;
        EXPECT_EQ(ImageOf(hex).mid(32, 8), data.mid(32, 8));
    }
    const QByteArray before = ImageOf(hex);
    // A negative offset, an offset that is not a multiple of 4, and offset 32, past the eight
    // words, are all refused without touching the image.
    for (int offset : {-4, 2, 32})
        EXPECT_FALSE(hex.SetVectorChecksum(offset)) << "offset " << offset;
    EXPECT_EQ(ImageOf(hex), before);

    // A 16-byte image is too short for eight words, so the call fails and the size stays 16.
    ASSERT_TRUE(hex.ParseHex(kEnd, 16));
    EXPECT_FALSE(hex.SetVectorChecksum(28));
    EXPECT_EQ(hex.Image().size(), 16u);
}

TEST(IntelHex, PadImageOnlyGrows) {
    CW32IntelHex hex;
    ASSERT_TRUE(hex.ParseHex(HexRecord(0, 0, "AB") + kEnd, 2));
    // Growing to 5 fills with the given byte. Asking for 3 later leaves the size at 5.
    hex.PadImage(5, 0x00);
    EXPECT_EQ(ImageOf(hex), QByteArray("AB\0\0\0", 5));
    hex.PadImage(3, 0xEE);
    EXPECT_EQ(hex.Image().size(), 5u);
}

// Records each SetRange and SetPos call as a (bar, value) pair, in call order.
class CRecordedProgress : public CW32NullProgress {
public:
    void SetRange(int bar, int n) override { m_ranges.push_back({bar, n}); }
    void SetPos(int bar, int pos) override { m_positions.push_back({bar, pos}); }
    std::vector<std::pair<int, int>> m_ranges, m_positions;
};

// A file written by objcopy from a known binary reads back byte for byte.
TEST(IntelHex, ReadsWhatObjcopyWrites) {
    const QString objcopy = QStandardPaths::findExecutable("objcopy");
    // Without objcopy the test is skipped, not failed.
    if (objcopy.isEmpty()) GTEST_SKIP() << "objcopy is not installed";
    CTestDir dir;
    QByteArray binary(70000, 0); // past 64 KiB, so objcopy writes an extended address record
    QRandomGenerator random(1788);
    for (char& c : binary)
        c = char(random.bounded(256));
    // The 0xFF stretches at both ends make the used range 16 to 70000 − 101 = 69899. objcopy still
    // writes those bytes, so they count in the file sum.
    binary.replace(0, 16, QByteArray(16, char(0xFF)));
    binary.replace(binary.size() - 100, 100, QByteArray(100, char(0xFF)));
    ASSERT_TRUE(WriteFile(dir.Path("image.bin"), binary));
    QProcess process;
    process.start(objcopy,
                  {"-I", "binary", "-O", "ihex", dir.Path("image.bin"), dir.Path("image.hex")});
    ASSERT_TRUE(process.waitForFinished(10000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    QStringList traces;
    // The sink collects trace lines during the load only.
    W32SetTraceSink([&](const char*, const QString& line) { traces << line; });
    CRecordedProgress progress;
    CW32IntelHex hex;
    hex.SetProgress(&progress, 1);
    const bool loaded = hex.LoadHexFile(dir.Path("image.hex"), kLpc1788Flash);
    // The sink is removed before any ASSERT can return, so it never outlives the local list it
    // appends to.
    W32SetTraceSink({});
    ASSERT_TRUE(loaded) << hex.ErrorText().toStdString();

    const QByteArray image = ImageOf(hex);
    ASSERT_EQ(image.size(), kLpc1788Flash);
    EXPECT_TRUE(image.left(binary.size()) == binary);
    EXPECT_EQ(image.mid(binary.size()), QByteArray(kLpc1788Flash - binary.size(), char(0xFF)));
    const quint32 fileSum = Sum(binary);
    // The image sum adds 0xFF for each of the 0x80000 − 70000 bytes beyond the binary.
    const quint32 imageSum = fileSum + 0xFFu * quint32(kLpc1788Flash - binary.size());
    EXPECT_EQ(hex.FileChecksum(), fileSum);
    EXPECT_EQ(hex.ImageChecksum(), imageSum);
    EXPECT_EQ(hex.FirstUsedAddress(), 16);
    EXPECT_EQ(hex.LastUsedAddress(), binary.size() - 101);
    EXPECT_EQ(traces, QStringList({
                          QString::asprintf("CW32IntelHex::m_dwFileCsum = %08X\n", fileSum),
                          QString::asprintf("CW32IntelHex: Image Checksum = %08X\n", imageSum),
                          QString::asprintf("CW32IntelHex: Used Address Space = %08X to %08X\n", 16,
                                            int(binary.size() - 101)),
                      }));

    const int length = int(QFileInfo(dir.Path("image.hex")).size());
    // The progress range is the file length in bytes on bar 1, set once. Positions never go down
    // and end at that length.
    EXPECT_EQ(progress.m_ranges, (std::vector<std::pair<int, int>>{{1, length}}));
    ASSERT_FALSE(progress.m_positions.empty());
    EXPECT_TRUE(std::is_sorted(progress.m_positions.begin(), progress.m_positions.end()));
    EXPECT_EQ(progress.m_positions.back(), std::make_pair(1, length));
}
} // namespace
