// The Silicon Labs EFM8 UART boot loader: frames '$', length, command, data; answers '@'
// (accepted), 'C' (range error) or 'B' (refused: wrong device or keys, bad CRC).
#include "BootFamilies.h"

namespace {
constexpr char kAck = 0x40;
constexpr char kRange = 0x43;
constexpr char kBad = 0x42;
// Erase addresses must be multiples of this size. An erase clears this many bytes, or fewer where
// the flash ends.
constexpr int kPage = 512;

// Starts from 0 and takes bytes most significant bit first, XORing 0x1021 whenever a 1 shifts out
// of the top bit. Verify compares the result with the host's value.
quint16 Crc16(const QByteArray& bytes) {
    quint16 crc = 0;
    for (char byte : bytes) {
        crc ^= quint16(quint8(byte) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = quint16(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// Commands other than Identify and Setup are refused until Setup has succeeded, and Setup needs a
// prior successful Identify. A refused Identify or Setup clears its own flag.
class CEfm8Engine : public CBootEngine {
public:
    using CBootEngine::CBootEngine;

    // Byte 1 counts the bytes that follow it, so "$ 03 36 00 00" completes after five bytes and
    // yields the frame 36 00 00, which is Run. Every complete frame gets exactly one answer byte.
    // After Run, all input is ignored.
    void Feed(quint8 byte) override {
        if (Started()) return;
        // Bytes before a '$' are dropped, which resynchronises the loader after noise.
        if (m_in.isEmpty() && byte != '$') return; // the loader waits for a frame start
        m_in.append(char(byte));
        if (m_in.size() < 2 || m_in.size() < 2 + quint8(m_in[1])) return;
        const QByteArray frame = m_in.mid(2);
        m_in.clear();
        // A length byte of 0 gives an empty frame, which is answered 'B'.
        Send(QByteArray(1, frame.isEmpty() ? kBad : Frame(frame)));
    }

private:
    // Reads a big-endian 16-bit value; callers check the frame size before calling it.
    static int Word(const QByteArray& bytes, int at) {
        return quint8(bytes[at]) << 8 | quint8(bytes[at + 1]);
    }

    char Frame(const QByteArray& frame) {
        const quint8 command = quint8(frame[0]);
        if (command == 0x30) return Identify(frame);
        if (command == 0x31) return Setup(frame);
        if (!m_bSetup) {
            Log(QStringLiteral("COMMAND %1 BEFORE SETUP").arg(command, 2, 16, QChar('0')));
            return kBad;
        }
        if (command == 0x32) return Erase(frame);
        if (command == 0x33) return Write(frame);
        if (command == 0x34) return Verify(frame);
        if (command == 0x36 && frame.size() == 3) return Run();
        Log(QStringLiteral("UNKNOWN %1").arg(command, 2, 16, QChar('0')));
        return kBad;
    }

    // The frame must be the command plus the two device-number bytes, for example 30 34 0A for the
    // number 0x340A.
    char Identify(const QByteArray& frame) {
        m_bIdentified = frame.size() == 3 && quint32(Word(frame, 1)) == m_row.m_dwNumber &&
                        !m_faults.Hit("identity");
        Log(m_bIdentified ? "IDENTIFY" : "IDENTIFY REFUSED");
        return m_bIdentified ? kAck : kBad;
    }

    // The whole frame must equal these four bytes exactly, including the command byte.
    char Setup(const QByteArray& frame) {
        m_bSetup =
            m_bIdentified && frame == QByteArray::fromHex("31A5F100") && !m_faults.Hit("unlock");
        Log(m_bSetup ? "SETUP" : "SETUP REFUSED");
        return m_bSetup ? kAck : kBad;
    }

    char Erase(const QByteArray& frame) {
        // A frame too short for an address gets -1, so it is answered 'C' rather than 'B'.
        const int address = frame.size() >= 3 ? Word(frame, 1) : -1;
        if (address < 0 || address % kPage != 0 || !InFlash(address, 1)) return kRange;
        if (m_faults.Hit("erase")) return kBad;
        const int length = qMin(kPage, int(m_flash.size()) - address);
        m_flash.replace(address, length, QByteArray(length, char(0xFF)));
        Log(QStringLiteral("ERASE %1").arg(address));
        return kAck;
    }

    // The frame holds two address bytes followed by 1 to 128 data bytes, which Program ANDs into
    // flash.
    char Write(const QByteArray& frame) {
        if (frame.size() < 4) return kBad;
        const int address = Word(frame, 1);
        const QByteArray data = frame.mid(3);
        if (data.size() > 128 || !InFlash(address, data.size())) return kRange;
        if (m_faults.Hit("block")) {
            Log(QStringLiteral("W %1 REFUSED").arg(address));
            return kBad;
        }
        Program(address, data);
        Log(QStringLiteral("W %1").arg(address));
        return kAck;
    }

    // The range runs from `from` to `to` inclusive. For example, 0 to 0x1FF covers 512 bytes.
    char Verify(const QByteArray& frame) {
        if (frame.size() != 7) return kBad;
        const int from = Word(frame, 1), to = Word(frame, 3);
        if (from > to || !InFlash(from, to - from + 1)) return kRange;
        const bool bMatch = Crc16(m_flash.mid(from, to - from + 1)) == Word(frame, 5);
        const bool bOk = bMatch && !m_faults.Hit("verify");
        Log(bOk ? "VERIFY" : "VERIFY REFUSED");
        return bOk ? kAck : kBad;
    }

    // Start runs the m_onStarted callback before Feed sends the '@'. From then on Feed ignores
    // every byte.
    char Run() {
        if (m_faults.Hit("restart")) {
            Log("RUN REFUSED");
            return kBad;
        }
        Start();
        return kAck;
    }

    // Holds the bytes of the frame being gathered, starting with its '$'.
    QByteArray m_in;
    bool m_bIdentified = false;
    bool m_bSetup = false;
};
} // namespace

std::unique_ptr<CBootEngine> MakeEfm8Engine(const SBootRow& row, CBootFaults faults) {
    return std::make_unique<CEfm8Engine>(row, std::move(faults));
}
