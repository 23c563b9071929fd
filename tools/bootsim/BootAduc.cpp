// The Analog Devices serial download loader: an identity answer to the ping, then packets
// 0x07 0x0E, length, data, check byte (length, data and check add up to 0), answered 0x06
// (accepted) or 0x07 (refused).
#include "BootFamilies.h"

namespace {
constexpr char kAck = 0x06;
constexpr char kNak = 0x07;

// One byte-driven state: it waits for the ping first, then parses packets until a run command
// starts the target.
class CAducEngine : public CBootEngine {
public:
    using CBootEngine::CBootEngine;

    void Feed(quint8 byte) override {
        // After a run command the loader is gone and bytes are ignored.
        if (Started()) return;
        m_in.append(char(byte));
        // Until identified, every byte goes to Ping, which looks for the ping at the end of what
        // has come so far, so bytes before it do no harm.
        if (!m_bIdentified) return Ping();
        while (!m_in.isEmpty() && m_in[0] != 0x07)
            m_in.remove(0, 1); // hunts for the start of a packet
        if (m_in.size() < 3) return;
        if (quint8(m_in[1]) != 0x0E) {
            Log("BAD START");
            // Only the false start byte is dropped; the rest is scanned again when the next byte
            // comes.
            m_in.remove(0, 1);
            return;
        }
        const int length = quint8(m_in[2]);
        if (m_in.size() < 3 + length + 1) return;
        const QByteArray data = m_in.mid(3, length);
        // Length, data and check must add up to 0 mod 256: length 1 with 'C' (0x43) needs check
        // 0xBC, since 0x01 + 0x43 + 0xBC = 0x100.
        quint8 sum = quint8(length + quint8(m_in[3 + length]));
        for (char c : data)
            sum = quint8(sum + quint8(c));
        m_in.remove(0, 3 + length + 1);
        // An empty packet carries no command and is refused like a bad check.
        if (sum != 0 || data.isEmpty()) {
            Log("BAD CHECK");
            return Send(QByteArray(1, kNak));
        }
        Send(QByteArray(1, Packet(data) ? kAck : kNak));
    }

private:
    bool Arm7() const { return m_row.m_nFamily == BOOT_ADUC_ARM7; }

    void Ping() {
        const QByteArray ping = Arm7() ? QByteArray(1, 0x08) : QByteArray::fromHex("215A00A6");
        if (!m_in.endsWith(ping)) return;
        m_in.clear();
        m_bIdentified = true;
        QByteArray identity =
            m_faults.Hit("identity") ? QByteArray("ADI 000   V0") : m_row.m_identity;
        const int size = Arm7() ? 24 : 25;
        // Cut or padded with spaces to size minus 2, then CRLF, so the answer is always 24 or 25
        // bytes.
        identity = identity.leftJustified(size - 2, ' ', true) + "\r\n";
        Send(identity);
    }

    bool Packet(const QByteArray& data) {
        const char command = data[0];
        const QByteArray args = data.mid(1);
        switch (command) {
        case 'C':
            return Erase(args);
        case 'W':
            return Write(args);
        case 'B':
            Log(QStringLiteral("BAUD %1").arg(QString::fromLatin1(args.toHex())));
            // Accepted only with a 2-byte argument; the rate is logged, not applied.
            return args.size() == 2;
        case 'F':
        case 'S':
            Log(QStringLiteral("%1 %2").arg(command).arg(QString::fromLatin1(args.toHex())));
            // Accepted on the other family, refused on ARM7.
            return !Arm7();
        case 'U':
        case 'R':
            return Run(command, args);
        default:
            Log(QStringLiteral("UNKNOWN %1").arg(command));
            return false;
        }
    }

    bool Erase(const QByteArray& args) {
        // ARM7 takes five zero bytes; the other family takes no argument.
        const bool bForm = Arm7() ? args == QByteArray(5, '\0') : args.isEmpty();
        if (!bForm || m_faults.Hit("erase")) {
            Log("ERASE REFUSED");
            return false;
        }
        m_flash.fill(char(0xFF));
        Log("ERASE");
        return true;
    }

    bool Write(const QByteArray& args) {
        const int addressBytes = Arm7() ? 4 : 3;
        const int dataBytes = Arm7() ? 64 : 16;
        if (args.size() != addressBytes + dataBytes) return false;
        qint64 address = 0;
        // The address is big-endian, 3 bytes or 4 on ARM7, and exactly 16 or 64 data bytes must
        // follow it.
        for (int i = 0; i < addressBytes; ++i)
            address = address << 8 | quint8(args[i]);
        if (!InFlash(address, dataBytes) || m_faults.Hit("block")) {
            Log(QStringLiteral("W %1 REFUSED").arg(address));
            return false;
        }
        Program(address, args.mid(addressBytes));
        Log(QStringLiteral("W %1").arg(address));
        return true;
    }

    bool Run(char command, const QByteArray& args) {
        const QByteArray form = Arm7() ? QByteArray::fromHex("00000001") : QByteArray(3, '\0');
        // Each family has its own run letter and argument; the other family's letter is refused.
        if (command != (Arm7() ? 'R' : 'U') || args != form || m_faults.Hit("restart")) {
            Log("RUN REFUSED");
            return false;
        }
        Start();
        return true;
    }

    QByteArray m_in;
    bool m_bIdentified = false;
};
} // namespace

std::unique_ptr<CBootEngine> MakeAducEngine(const SBootRow& row, CBootFaults faults) {
    return std::make_unique<CAducEngine>(row, std::move(faults));
}
