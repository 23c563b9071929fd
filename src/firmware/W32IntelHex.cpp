/*
 * Turns Intel HEX text into a byte image of a size the caller chooses, filled with 0xFF to start.
 * ParseHex reads one record at a time with SRecord::Read, checks its checksum and passes it to
 * ApplyRecord. ApplyRecord either moves the address base or hands data to StoreData, which writes
 * the bytes, marks each one in m_written and logs a span for the record, so that Overlap can name
 * the earlier record behind a conflict. The end-of-file record leads to Finish, which sums the
 * image and finds the used address range. Every failure goes through Fail, which stores the text;
 * the per-byte tracking lives only while a parse runs.
 */
#include "firmware/W32IntelHex.h"

#include "platform/W32Progress.h"
#include "platform/W32Trace.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <climits>
#include <numeric>

namespace {
// Types 3 and 5 carry a start address, which ApplyRecord accepts and ignores.
enum { kData = 0, kEndOfFile = 1, kSegment = 2, kStartSegment = 3, kLinear = 4, kStartLinear = 5 };
// Eight four-byte vector words.
constexpr int kVectorBytes = 32;

// Accepts digits in either case and returns -1 for any other character.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// Reads two hexadecimal digits at pos, never past the end of the text.
bool ReadByte(QByteArrayView text, qsizetype& pos, quint8& value) {
    if (text.size() - pos < 2) return false;
    const int high = HexDigit(text[pos]);
    const int low = HexDigit(text[pos + 1]);
    if (high < 0 || low < 0) return false;
    // The high digit comes first: "3A" gives 58.
    value = quint8(high * 16 + low);
    pos += 2;
    return true;
}

// Sums the half-open range [from, to), modulo 2^32.
quint32 SumOf(const std::vector<quint8>& bytes, size_t from, size_t to) {
    return std::accumulate(bytes.begin() + from, bytes.begin() + to, quint32(0));
}

// Reads little-endian: bytes 01 02 03 04 give 0x04030201.
quint32 ReadWord(const std::vector<quint8>& image, int offset) {
    return quint32(image[offset]) | quint32(image[offset + 1]) << 8 |
           quint32(image[offset + 2]) << 16 | quint32(image[offset + 3]) << 24;
}
} // namespace

struct CW32IntelHex::SRecord {
    quint8 count = 0;
    quint16 address = 0;
    quint8 type = 0;
    // 255 is the most a one-byte count can ask for, so data[i] always stays in bounds.
    std::array<quint8, 255> data{};
    bool checksumOk = false;

    // One whole record: ':' count address type data checksum, then the end of the line or of
    // the text. Consumes the line end and any blank lines after it.
    bool Read(QByteArrayView text, qsizetype& pos) {
        if (pos >= text.size() || text[pos] != ':') return false;
        ++pos;
        quint8 high = 0, low = 0, checksum = 0;
        if (!ReadByte(text, pos, count) || !ReadByte(text, pos, high) ||
            !ReadByte(text, pos, low) || !ReadByte(text, pos, type))
            return false;
        address = quint16(high << 8 | low);
        for (int i = 0; i < count; ++i)
            if (!ReadByte(text, pos, data[i])) return false;
        if (!ReadByte(text, pos, checksum)) return false;
        // Any character other than a line end right after the checksum rejects the record.
        if (pos < text.size() && !IsLineEnd(text[pos])) return false;
        while (pos < text.size() && IsLineEnd(text[pos]))
            ++pos;
        // Every byte of the record, checksum included, must add to 0 modulo 256. For
        // ":0100000001FE", 1 + 0 + 0 + 0 + 1 + 0xFE = 0x100. A bad sum still returns true, so the
        // caller can report it apart from a malformed line.
        quint8 sum = quint8(count + high + low + type + checksum);
        for (int i = 0; i < count; ++i)
            sum = quint8(sum + data[i]);
        checksumOk = sum == 0;
        return true;
    }
};

QString W32FirmwareFileName(int id) {
    switch (id) {
    case IDR_PQ47ROM_FILE:
        return QStringLiteral("PQ47ROM.hex");
    case IDR_PQ47RDR_FILE:
        return QStringLiteral("PQ47RDR.hex");
    default:
        return {};
    }
}

CW32IntelHex::CW32IntelHex() {
    Clear();
}

void CW32IntelHex::Clear() {
    m_image.clear();
    m_dwFileCsum = 0;
    m_dwImageCsum = 0;
    m_nFirstAddress = 0;
    m_nLastAddress = 0;
    m_strError.clear();
    ForgetRecords();
}

void CW32IntelHex::ForgetRecords() {
    // The tracking is needed only while a parse runs, and it is emptied when the parse ends either
    // way.
    m_written = {};
    m_spans = {};
}

void CW32IntelHex::SetProgress(CW32Progress* progress, int bar) {
    m_pProgress = progress;
    m_nProgressBar = bar;
}

bool CW32IntelHex::LoadHexFile(const QString& path, qsizetype size) {
    // Files may be empty, in which case the parse fails for lack of an end-of-data record.
    // Resources may not be empty.
    return LoadHexDevice(
        path, size,
        QString::asprintf("Unable to open file \"%s\" for reading.", qUtf8Printable(path)), true);
}

bool CW32IntelHex::LoadHexResource(int id, qsizetype size) {
    const QString name = W32FirmwareFileName(id);
    // An unknown number empties the image before failing, just as an unreadable source does.
    if (name.isEmpty()) {
        Clear();
        return Fail(QString::asprintf("Unable to find firmware resource (%d).", id));
    }
    return LoadHexResource(":/firmware/" + name, size);
}

bool CW32IntelHex::LoadHexResource(const QString& resourcePath, qsizetype size) {
    return LoadHexDevice(
        resourcePath, size,
        QString::asprintf("Unable to find firmware resource \"%s\".", qUtf8Printable(resourcePath)),
        false);
}

bool CW32IntelHex::LoadHexDevice(const QString& path, qsizetype size, const QString& failure,
                                 bool allowEmpty) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || (!allowEmpty && file.size() == 0)) {
        Clear();
        return Fail(failure);
    }
    return ParseHex(file.readAll(), size);
}

bool CW32IntelHex::ParseHex(QByteArrayView text, qsizetype size) {
    Clear();
    // A negative size gives an empty image, so every data byte then falls outside it.
    m_image.assign(size_t(std::max<qsizetype>(size, 0)), 0xFF);
    m_written.assign(m_image.size(), false);
    const qsizetype length = text.size();
    if (m_pProgress)
        m_pProgress->SetRange(m_nProgressBar, int(std::min<qsizetype>(length, INT_MAX)));
    qsizetype end = length;
    // Trailing line ends are cut off. Text that holds only line ends, or stops without an
    // end-of-file record, then fails as a missing end-of-data record rather than as a bad line.
    while (end > 0 && IsLineEnd(text[end - 1]))
        --end;
    text = text.first(end);

    quint64 base = 0;
    qsizetype pos = 0;
    for (long line = 1;; ++line) {
        if (pos >= text.size()) return Fail("Missing IntelHex end-of-data record");
        SRecord record;
        if (!record.Read(text, pos))
            return Fail(QString::asprintf("Bad IntelHex file line (%ld)", line));
        if (!record.checksumOk) return Fail(QString::asprintf("Bad IntelHex checksum (%ld)", line));
        // Text after the end-of-file record is never read. Finish gets the full length so the bar
        // reaches its end.
        if (record.type == kEndOfFile) return Finish(length);
        if (!ApplyRecord(record, base, line)) return false;
        MoveProgress(pos);
    }
}

bool CW32IntelHex::ApplyRecord(const SRecord& record, quint64& base, long line) {
    switch (record.type) {
    case kData:
        return StoreData(record, base, line);
    case kSegment:
    case kLinear:
        if (record.count != 2)
            return Fail(QString::asprintf("Bad IntelHex segment record (%ld)", line));
        // Segment records shift the value by 4 and linear records by 16. A segment value of 0x1000
        // and a linear value of 0x0001 both give base 0x10000, which applies to later data records
        // until changed.
        base = quint64(record.data[0] << 8 | record.data[1]) << (record.type == kSegment ? 4 : 16);
        return true;
    case kStartSegment:
    case kStartLinear:
        return true;
    default:
        return Fail(QString::asprintf("Bad IntelHex record type (%ld)", line));
    }
}

bool CW32IntelHex::StoreData(const SRecord& record, quint64 base, long line) {
    // 64 bits: a base near 4 GiB must not wrap round to the start of the image.
    quint64 address = base + record.address;
    // Each byte is added to the file sum before its bounds check, so a record that fails part way
    // still adds the bytes up to and including the failing one.
    for (int i = 0; i < record.count; ++i, ++address) {
        m_dwFileCsum += record.data[i];
        if (address >= m_image.size())
            return Fail(
                QString::asprintf("IntelHex data outside buffer scope [0x%08llX] (line %ld)",
                                  static_cast<unsigned long long>(address), line));
        // Repeating a byte with the same value is allowed. Only a different value at an address
        // already written fails.
        if (m_written[address] && m_image[address] != record.data[i])
            return Overlap(base + record.address, address, line);
        m_image[address] = record.data[i];
        m_written[address] = true;
    }
    // The span is logged only once the whole record is stored, as [start, one past the last byte).
    m_spans.push_back({base + record.address, address, line});
    return true;
}

// A firmware image whose records disagree cannot be told apart from a damaged one: which of the
// two was meant is unknown, so neither is programmed.
bool CW32IntelHex::Overlap(quint64 start, quint64 address, long line) {
    const auto earlier = std::find_if(m_spans.rbegin(), m_spans.rend(), [address](const SSpan& s) {
        return s.start <= address && address < s.end;
    });
    const quint64 other = earlier == m_spans.rend() ? address : earlier->start;
    const long otherLine = earlier == m_spans.rend() ? 0 : earlier->line;
    return Fail(QString::asprintf("IntelHex records at [0x%08llX] (line %ld) and [0x%08llX] "
                                  "(line %ld) overlap with different data at [0x%08llX]",
                                  static_cast<unsigned long long>(other), otherLine,
                                  static_cast<unsigned long long>(start), line,
                                  static_cast<unsigned long long>(address)));
}

bool CW32IntelHex::Finish(qsizetype length) {
    // Tracking is dropped before the sums are taken; the image and the sums stay.
    ForgetRecords();
    MoveProgress(length);
    W32Trace(lcFirmware, "CW32IntelHex::m_dwFileCsum = %08lX\n",
             static_cast<unsigned long>(m_dwFileCsum));
    m_dwImageCsum = SumOf(m_image, 0, m_image.size());
    W32Trace(lcFirmware, "CW32IntelHex: Image Checksum = %08lX\n",
             static_cast<unsigned long>(m_dwImageCsum));
    FindUsedAddresses();
    W32Trace(lcFirmware, "CW32IntelHex: Used Address Space = %08lX to %08lX\n",
             static_cast<unsigned long>(m_nFirstAddress),
             static_cast<unsigned long>(m_nLastAddress));
    return true;
}

// Last: the highest address above 0 not holding 0xFF, else 0. First: the lowest address below
// the last one not holding 0xFF, else the last one.
void CW32IntelHex::FindUsedAddresses() {
    const auto used = [](quint8 byte) { return byte != 0xFF; };
    const auto last = std::find_if(m_image.rbegin(), m_image.rend(), used);
    // Converts the reverse iterator to an index: a last non-0xFF byte at 0x1FF gives 0x1FF, and an
    // image of only 0xFF gives 0.
    m_nLastAddress = last == m_image.rend() ? 0 : qint32(m_image.rend() - last - 1);
    // The search stops before the last address. If the only used byte is at 0x1FF, first and last
    // are both 0x1FF; with none used, both are 0.
    const auto first = std::find_if(m_image.begin(), m_image.begin() + m_nLastAddress, used);
    m_nFirstAddress = qint32(first - m_image.begin());
}

void CW32IntelHex::PadImage(qsizetype size, quint8 fill) {
    // Never shrinks the image, and the used address range is not recomputed.
    if (size > qsizetype(m_image.size())) m_image.resize(size_t(size), fill);
}

bool CW32IntelHex::SetVectorChecksum(int offset) {
    if (offset < 0 || offset >= kVectorBytes || offset % 4 != 0 ||
        m_image.size() < size_t(kVectorBytes))
        return false;
    quint32 sum = 0;
    for (int word = 0; word < kVectorBytes; word += 4)
        if (word != offset) sum += ReadWord(m_image, word);
    const quint32 value = 0u - sum;
    // The image sum swaps the old four bytes for the new ones, so it stays equal to the sum of
    // every image byte.
    m_dwImageCsum -= SumOf(m_image, offset, offset + 4);
    for (int i = 0; i < 4; ++i)
        m_image[offset + i] = quint8(value >> (8 * i));
    m_dwImageCsum += SumOf(m_image, offset, offset + 4);
    return true;
}

bool CW32IntelHex::Fail(const QString& text) {
    // Whatever was stored before the failure stays in the image.
    ForgetRecords();
    m_strError = text;
    return false;
}

void CW32IntelHex::MoveProgress(qsizetype pos) {
    // Clamped like the range, so very long text never overflows int.
    if (m_pProgress) m_pProgress->SetPos(m_nProgressBar, int(std::min<qsizetype>(pos, INT_MAX)));
}
