// The C2BUS adapter with its target: a 7-byte request header (command, 32-bit argument, data
// length, check) and optional data with its check; a 6-byte answer (command, 32-bit result,
// check). Check bytes are 8-bit sums seeded with 0xAA; a request that fails them gets result 0.
#include "BootFamilies.h"

namespace {
quint8 Check(const QByteArray& bytes) {
    quint8 sum = 0xAA;
    for (char byte : bytes)
        sum = quint8(sum + quint8(byte));
    return sum;
}

// Reads whole requests byte by byte and answers each one. Commands 0x00 then 0x01 detect the part,
// 0x10 with the flash size connects, and an unlock follows if the part needs one; then come erase,
// block writes and verifies, and 0x10 with argument 0 starts the target.
class CC2Engine : public CBootEngine {
public:
    using CBootEngine::CBootEngine;

    void Feed(quint8 byte) override {
        m_in.append(char(byte));
        if (m_in.size() < 7) return;
        const int length = quint8(m_in[5]);
        // A request with no data is 7 bytes; otherwise it waits for length data bytes and their
        // own check.
        if (length != 0 && m_in.size() < 7 + length + 1) return;
        const QByteArray header = m_in.left(6);
        const QByteArray data = m_in.mid(7, length);
        // The header check covers bytes 0 to 5; the data check covers only the data.
        bool bOk = Check(header) == quint8(m_in[6]);
        if (length != 0) bOk = bOk && Check(data) == quint8(m_in[7 + length]);
        // Cleared either way, so a bad request leaves nothing behind for the next one.
        m_in.clear();
        const quint8 command = quint8(header[0]);
        // The argument is little-endian in bytes 1 to 4.
        const quint32 argument = quint32(quint8(header[1])) | quint32(quint8(header[2])) << 8 |
                                 quint32(quint8(header[3])) << 16 |
                                 quint32(quint8(header[4])) << 24;
        if (!bOk) Log(QStringLiteral("CHECK ERROR %1").arg(command, 2, 16, QChar('0')));
        // A failed check answers 0 for that command without running it.
        Answer(command, bOk ? Request(command, argument, data) : 0);
    }

private:
    void Answer(quint8 command, quint32 result) {
        QByteArray answer(1, char(command));
        for (int shift = 0; shift < 32; shift += 8)
            answer.append(char(result >> shift));
        // The check covers the five bytes before it: command 0x00 with result 1 gives 00 01 00 00
        // 00 and check 0xAA + 0x01 = 0xAB.
        answer.append(char(Check(answer)));
        Send(answer);
    }

    quint32 Request(quint8 command, quint32 argument, const QByteArray& data) {
        switch (command) {
        case 0x00: // the adapter, then the target on the C2 wires
            m_nDetect = 1;
            return 1;
        case 0x01:
            // 0x01 advances only right after 0x00; any other order drops detection back to 0.
            m_nDetect = m_nDetect == 1 ? 2 : 0;
            return m_nDetect == 2 ? 1 : 0;
        case 0x10:
            return Identify(argument);
        case 0x11:
            return Unlock(argument, data);
        case 0x12:
            return Erase();
        case 0x13:
        case 0x14:
            return Block(command, argument, data);
        case 0x15:
            Log(QStringLiteral("SECURE %1").arg(argument));
            // Accepted only for the last flash address.
            return argument == quint32(m_flash.size() - 1) ? 1 : 0;
        default:
            Log(QStringLiteral("UNKNOWN %1").arg(command, 2, 16, QChar('0')));
            return 0;
        }
    }

    quint32 Identify(quint32 argument) {
        if (m_nDetect != 2) return 0;
        if (argument == 0) { // restart: the target runs and answers its identity
            // Restart needs a completed erase; the comma form logs, then returns 0.
            if (!m_bErased || m_faults.Hit("restart")) return Log("RUN REFUSED"), 0;
            Start();
            return m_row.m_dwNumber;
        }
        // Connecting takes the flash size as its argument; a wrong size answers 255.
        if (argument != quint32(m_flash.size())) return 255;
        m_bConnected = true;
        return m_faults.Hit("identity") ? 0x99 : m_row.m_dwNumber;
    }

    quint32 Unlock(quint32 reg, const QByteArray& data) {
        // Recomputed on every call, so a later wrong sequence locks the part again.
        m_bUnlocked = m_bConnected && int(reg) == m_row.m_nUnlockRegister &&
                      data == m_row.m_unlock && !m_faults.Hit("unlock");
        Log(m_bUnlocked ? "UNLOCK" : "UNLOCK REFUSED");
        return m_bUnlocked ? 1 : 0;
    }

    // A part with an unlock sequence keeps its flash locked until the sequence came.
    quint32 Erase() {
        // A row with a negative unlock register needs no unlock.
        const bool bLocked = m_row.m_nUnlockRegister >= 0 && !m_bUnlocked;
        if (!m_bConnected || bLocked || m_faults.Hit("erase")) return Log("ERASE REFUSED"), 0;
        m_flash.fill(char(0xFF));
        m_bErased = true;
        Log("ERASE");
        return 1;
    }

    quint32 Block(quint8 command, quint32 address, const QByteArray& data) {
        const bool bWrite = command == 0x13;
        const QString name = bWrite ? "W" : "V";
        // Any block needs a prior erase, some data, and a range inside flash.
        if (!m_bErased || data.isEmpty() || !InFlash(address, data.size()))
            return Log(QStringLiteral("%1 %2 OUT OF RANGE").arg(name).arg(address)), 0;
        if (m_faults.Hit(bWrite ? "block" : "verify") ||
            (!bWrite && m_flash.mid(address, data.size()) != data))
            return Log(QStringLiteral("%1 %2 REFUSED").arg(name).arg(address)), 0;
        if (bWrite) Program(address, data);
        Log(QStringLiteral("%1 %2").arg(name).arg(address));
        return 1;
    }

    QByteArray m_in;
    int m_nDetect = 0;
    bool m_bConnected = false;
    bool m_bUnlocked = false;
    bool m_bErased = false;
};
} // namespace

std::unique_ptr<CBootEngine> MakeC2Engine(const SBootRow& row, CBootFaults faults) {
    return std::make_unique<CC2Engine>(row, std::move(faults));
}
