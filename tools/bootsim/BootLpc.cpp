// The NXP LPC in-system programming loader: "?" to synchronise, echoed text commands answered
// with return codes, UU-encoded data lines into RAM with a checksum every twenty lines, copy
// from RAM to prepared, erased flash.
#include "BootFamilies.h"

namespace {
// Answer sends these values as decimal text followed by CR LF.
enum Code {
    kSuccess = 0,
    kInvalidCommand = 1,
    kSrcAddrError = 2,
    kDstAddrError = 3,
    kCountError = 6,
    kInvalidSector = 7,
    kNotPrepared = 9,
    kCompareError = 10,
    kParamError = 12,
    kCmdLocked = 15,
    kInvalidCode = 16
};
// The stages run in order: a '?', the "Synchronized" line, the crystal line, and then commands. A
// W command switches to data lines, and G switches to running.
enum Stage { kWaitSync, kWaitSyncWord, kWaitCrystal, kCommands, kData, kRunning };
// After every twenty data lines, and after the line that completes the count, the next line is a
// checksum.
constexpr int kLinesPerSum = 20;

class CLpcEngine : public CBootEngine {
public:
    using CBootEngine::CBootEngine;

    // CR is dropped and LF ends a line. A line therefore needs LF, while a CR alone is ignored.
    void Feed(quint8 byte) override {
        if (m_stage == kRunning) return;
        if (m_stage == kWaitSync) {
            if (byte == '?') {
                Send("Synchronized\r\n");
                m_stage = kWaitSyncWord;
            }
            return;
        }
        // The echo comes before the line is handled, so the "A 0" line that turns echo off is
        // itself echoed. Data lines are never echoed.
        if (m_bEcho && m_stage != kData) Send(QByteArray(1, char(byte)));
        if (byte == '\r') return;
        if (byte != '\n') {
            m_line.append(char(byte));
            return;
        }
        const QByteArray line = m_line;
        m_line.clear();
        Line(line);
    }

private:
    void Answer(int code) { Send(QByteArray::number(code) + "\r\n"); }

    // A wrong sync line sends the loader back to waiting for '?'. A crystal line that does not
    // parse to a positive number is ignored and the loader keeps waiting.
    void Line(const QByteArray& line) {
        switch (m_stage) {
        case kWaitSyncWord:
            if (line == "Synchronized") {
                Send("OK\r\n");
                m_stage = kWaitCrystal;
            } else {
                Log("BAD SYNC " + QString::fromLatin1(line));
                m_stage = kWaitSync;
            }
            return;
        case kWaitCrystal:
            if (line.toInt() > 0) {
                Log("CRYSTAL " + QString::fromLatin1(line));
                Send("OK\r\n");
                m_stage = kCommands;
            }
            return;
        case kData:
            return DataLine(line);
        default:
            return Command(line);
        }
    }

    // Words are split on single spaces and arguments are read with toLongLong, so non-numeric
    // words count as 0. The command is chosen by its name and argument count; anything else gets
    // code 1.
    void Command(const QByteArray& line) {
        const QList<QByteArray> words = line.split(' ');
        QList<qint64> args;
        for (qsizetype i = 1; i < words.size(); ++i)
            args << words[i].toLongLong();
        const QByteArray name = words.value(0);
        if (name == "A" && args.size() == 1) {
            m_bEcho = args[0] != 0;
            return Answer(kSuccess);
        }
        if (name == "J" && args.isEmpty()) {
            Answer(kSuccess);
            // J answers the success code first and then the part number on a line of its own.
            return Send((m_faults.Hit("identity") ? QByteArray("123456789") : m_row.m_identity) +
                        "\r\n");
        }
        if (name == "U" && args.size() == 1) return Unlock(args[0]);
        if (name == "P" && args.size() == 2) return Prepare(int(args[0]), int(args[1]));
        if (name == "E" && args.size() == 2) return Erase(int(args[0]), int(args[1]));
        if (name == "W" && args.size() == 2) return Write(args[0], args[1]);
        if (name == "C" && args.size() == 3) return Copy(args[0], args[1], args[2]);
        // G must have two words after its name; their values are not used.
        if (name == "G" && words.size() == 3) return Go();
        Log("INVALID " + QString::fromLatin1(line));
        Answer(kInvalidCommand);
    }

    // Only this exact code unlocks the loader. E, W, C and G answer code 15 until it is given.
    void Unlock(qint64 code) {
        if (code != 23130 || m_faults.Hit("unlock")) {
            Log("UNLOCK REFUSED");
            return Answer(kInvalidCode);
        }
        m_bUnlocked = true;
        Answer(kSuccess);
    }

    // P needs no unlock. It records a single range, replacing any earlier one.
    void Prepare(int first, int last) {
        if (first < 0 || last < first || last >= m_row.m_sectors.size()) {
            Log(QStringLiteral("P %1 %2 INVALID").arg(first).arg(last));
            return Answer(kInvalidSector);
        }
        Log(QStringLiteral("P %1 %2").arg(first).arg(last));
        m_nPreparedFirst = first;
        m_nPreparedLast = last;
        Answer(kSuccess);
    }

    bool Prepared(int first, int last) const {
        return first >= m_nPreparedFirst && last <= m_nPreparedLast;
    }

    qint64 SectorBase(int sector) const {
        qint64 base = 0;
        for (int i = 0; i < sector; ++i)
            base += m_row.m_sectors[i];
        return base;
    }

    // Returns -1 past the last sector; Copy checks InFlash first, so its addresses always fall
    // inside a sector.
    int SectorOf(qint64 address) const {
        for (int i = 0; i < m_row.m_sectors.size(); ++i)
            if (address < SectorBase(i) + m_row.m_sectors[i]) return i;
        return -1;
    }

    // The checks run in this order: lock, sector range, then preparation. A success consumes the
    // preparation, so every E needs its own P.
    void Erase(int first, int last) {
        if (!m_bUnlocked) return Answer(kCmdLocked);
        if (first < 0 || last < first || last >= m_row.m_sectors.size())
            return Answer(kInvalidSector);
        if (!Prepared(first, last) || m_faults.Hit("erase")) {
            Log(QStringLiteral("E %1 %2 REFUSED").arg(first).arg(last));
            return Answer(kNotPrepared);
        }
        const qint64 from = SectorBase(first);
        const qint64 to = SectorBase(last) + m_row.m_sectors[last];
        m_flash.replace(from, to - from, QByteArray(to - from, char(0xFF)));
        Log(QStringLiteral("E %1 %2").arg(first).arg(last));
        Relock();
        Answer(kSuccess);
    }

    // First 1 and last 0 make Prepared false for every range whose first sector is not above its
    // last, which covers every caller.
    void Relock() { m_nPreparedFirst = 1, m_nPreparedLast = 0; }

    // The address must be 4-aligned and the whole count must fit in the RAM window. For example,
    // "W 268435456 1024" on a Cortex-M part starts at RAM offset 0 with 1024 bytes to receive.
    void Write(qint64 address, qint64 count) {
        if (!m_bUnlocked) return Answer(kCmdLocked);
        if (address % 4 != 0 || address < m_row.m_dwRam ||
            address + count > qint64(m_row.m_dwRam) + m_row.m_nRam)
            return Answer(kDstAddrError);
        if (count <= 0 || count % 4 != 0) return Answer(kCountError);
        Log(QStringLiteral("W %1 %2").arg(address).arg(count));
        m_llWriteAt = address - m_row.m_dwRam;
        m_llRemaining = count;
        m_nLines = 0;
        m_nGroupLines = 0;
        m_llGroupAt = m_llWriteAt;
        m_llSum = 0;
        m_bBadLine = false;
        m_stage = kData;
        Answer(kSuccess);
    }

    // A line holds a length character and groups of four characters for three bytes; the
    // grave accent stands for 0 (a space is refused here, though some loaders take it).
    bool Decode(const QByteArray& line, QByteArray& bytes) const {
        if (line.isEmpty()) return false;
        // The length character carries six bits. For example, 'M' (77) gives 45 bytes, so the line
        // must be 1 + 15 * 4 = 61 characters; the grave accent gives 0.
        const int length = (quint8(line[0]) - 32) & 0x3F;
        if (line.size() != 1 + (length + 2) / 3 * 4) return false;
        for (qsizetype i = 1; i < line.size(); i += 4) {
            quint32 group = 0;
            for (int k = 0; k < 4; ++k) {
                const quint8 c = quint8(line[i + k]);
                // Only characters 33 to 96 are accepted.
                if (c <= 32 || c > 96) return false;
                group = group << 6 | ((c - 32) & 0x3F);
            }
            for (int k = 2; k >= 0; --k)
                bytes.append(char(group >> (8 * k)));
        }
        // This drops the padding bytes that fill out the last group of three.
        bytes.truncate(length);
        return true;
    }

    void DataLine(const QByteArray& line) {
        // A checksum line is expected once twenty lines have come or the byte count is used up.
        // For example, 90 bytes sent in 45-byte lines gives two data lines and then a sum.
        if (m_nGroupLines == kLinesPerSum || m_llRemaining == 0) return Checksum(line);
        QByteArray bytes;
        if (!Decode(line, bytes) || bytes.size() > m_llRemaining) {
            Log("BAD LINE " + QString::number(m_nLines + 1));
            // A bad line still counts toward the twenty, so the checksum arrives where the host
            // expects it, and the group is then refused.
            m_bBadLine = true;
        } else {
            // RAM is sized to the window on first use; bytes never written read as 0xFF.
            m_ram.resize(m_row.m_nRam, char(0xFF));
            m_ram.replace(m_llWriteAt, bytes.size(), bytes);
            for (char byte : bytes)
                m_llSum += quint8(byte);
            m_llWriteAt += bytes.size();
            m_llRemaining -= bytes.size();
        }
        ++m_nLines;
        ++m_nGroupLines;
    }

    // Compares the line with the sum of the group's bytes. On a mismatch, the write position,
    // remaining count and line number go back to the group's start, so the loader stays in data
    // mode until the group arrives intact.
    void Checksum(const QByteArray& line) {
        bool ok = false;
        const qint64 sum = line.toLongLong(&ok);
        if (!ok || sum != m_llSum || m_bBadLine || m_faults.Hit("checksum")) {
            Log(QStringLiteral("SUM %1 RESEND").arg(m_nLines));
            // The host sends the same lines again.
            m_llRemaining += m_llWriteAt - m_llGroupAt;
            m_llWriteAt = m_llGroupAt;
            m_nLines -= m_nGroupLines;
            Send("RESEND\r\n");
        } else {
            Log(QStringLiteral("SUM %1").arg(m_nLines));
            Send("OK\r\n");
            m_llGroupAt = m_llWriteAt;
        }
        m_nGroupLines = 0;
        m_llSum = 0;
        m_bBadLine = false;
        if (m_llRemaining == 0) m_stage = kCommands;
    }

    // The checks run in this order: lock, RAM source range, 256-aligned flash range, block size,
    // then preparation of every sector the block touches. A success programs by AND from the RAM
    // image and consumes the preparation.
    void Copy(qint64 flash, qint64 ram, qint64 count) {
        if (!m_bUnlocked) return Answer(kCmdLocked);
        if (ram % 4 != 0 || ram < m_row.m_dwRam ||
            ram + count > qint64(m_row.m_dwRam) + m_row.m_nRam)
            return Answer(kSrcAddrError);
        if (flash % 256 != 0 || !InFlash(flash, count)) return Answer(kDstAddrError);
        if (count != 256 && count != 512 && count != 1024 && count != 4096)
            return Answer(kCountError);
        if (!Prepared(SectorOf(flash), SectorOf(flash + count - 1))) {
            Log(QStringLiteral("C %1 %2 NOT PREPARED").arg(flash).arg(count));
            return Answer(kNotPrepared);
        }
        if (m_faults.Hit("block")) {
            Log(QStringLiteral("C %1 %2 REFUSED").arg(flash).arg(count));
            return Answer(kCompareError);
        }
        // Copying from RAM that was never written programs 0xFF, which leaves the flash unchanged.
        m_ram.resize(m_row.m_nRam, char(0xFF));
        Program(flash, m_ram.mid(ram - m_row.m_dwRam, count));
        Log(QStringLiteral("C %1 %2").arg(flash).arg(count));
        Relock();
        Answer(kSuccess);
    }

    // The success code goes out before Start. After that, Feed ignores every byte.
    void Go() {
        if (!m_bUnlocked) return Answer(kCmdLocked);
        if (m_faults.Hit("restart")) {
            Log("G REFUSED");
            return Answer(kParamError);
        }
        Answer(kSuccess);
        m_stage = kRunning;
        Start();
    }

    Stage m_stage = kWaitSync;
    bool m_bEcho = true;
    bool m_bUnlocked = false;
    // Starts as the empty range, so E and C fail until a P is given.
    int m_nPreparedFirst = 1, m_nPreparedLast = 0;
    QByteArray m_line;
    QByteArray m_ram;
    // These fields hold the RAM offset of the next decoded byte, the bytes still due, the group's
    // starting offset and the running byte sum.
    qint64 m_llWriteAt = 0, m_llRemaining = 0, m_llGroupAt = 0, m_llSum = 0;
    int m_nLines = 0, m_nGroupLines = 0;
    bool m_bBadLine = false;
};
} // namespace

std::unique_ptr<CBootEngine> MakeLpcEngine(const SBootRow& row, CBootFaults faults) {
    return std::make_unique<CLpcEngine>(row, std::move(faults));
}
