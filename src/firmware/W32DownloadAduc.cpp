// The Analog Devices serial download protocol: packets 0x07 0x0E, length, data, check byte,
// each answered with 0x06 (accepted).
#include "firmware/W32Download.h"

#include "platform/W32Trace.h"
#include "platform/W32Wait.h"
#include "unit/link/W32Comms.h"

namespace {
constexpr int kAnswerMs = 1000;
constexpr quint8 kAck = 0x06;
constexpr int kSlowBaud = 9600;
constexpr int kFastBaud = 115200;

// Builds a byte array from small ints, each truncated to a char.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int value : values)
        bytes.append(char(value));
    return bytes;
}

// Appends the low `bytes` bytes of the address, most significant first: 0x12345 with 3 bytes gives
// 01 23 45.
void AppendAddress(QByteArray& packet, quint32 address, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        packet.append(char(address >> shift));
}
} // namespace

bool CW32Download::AducPacket(CW32Comms& port, const QByteArray& data) {
    QByteArray packet = Bytes({0x07, 0x0E, int(data.size())});
    packet += data;
    // The check byte makes length, data and check sum to zero mod 256. For data {'C'} (0x43) the
    // sum is 0x44 and the check is 0xBC.
    quint8 sum = quint8(data.size());
    for (char byte : data)
        sum = quint8(sum + quint8(byte));
    packet.append(char(quint8(0u - sum)));
    // Stale input is dropped so that the next byte read answers this packet.
    port.Purge();
    if (!port.Write(reinterpret_cast<const quint8*>(packet.constData()), int(packet.size())))
        return false;
    port.Flush(false);
    quint8 answer = 0;
    int nRemaining = kAnswerMs;
    // The first data byte is the command letter, and it is used only in the trace text.
    const char letter = data.isEmpty() ? '?' : data[0];
    if (!port.ReadByte(answer, nRemaining)) {
        W32Trace(lcFirmware, "CW32Download::SendCommand (%c) -> timeout\n", letter);
        return false;
    }
    // Any answer other than 0x06 is a refusal; its value and the command's operands go to the
    // trace.
    if (answer != kAck) {
        QByteArray trace = "CW32Download::SendCommand (" + QByteArray(1, letter);
        for (qsizetype i = 1; i < data.size(); ++i)
            trace += QString::asprintf(" %02X", quint8(data[i])).toLatin1();
        W32Trace(lcFirmware, "%s) -> 0x%02X\n", trace.constData(), answer);
    }
    return answer == kAck;
}

bool CW32Download::AducBaudrate(CW32Comms& port, int nBaudrate) {
    const QByteArray packet =
        nBaudrate == kFastBaud ? Bytes({'B', 0x81, 0x2D}) : Bytes({'B', 0x85, 0x12});
    if (!AducPacket(port, packet)) {
        W32Trace(lcFirmware, "CDownload::SelectBaudrate (%d) -> Failed to switch baudrates\n",
                 nBaudrate);
        return false;
    }
    // The port changes to the new rate only after the target has acknowledged at the old one, and
    // then waits 500 ms.
    port.SetBaudrate(nBaudrate, 8);
    W32Wait(500);
    return true;
}

QString CW32Download::AducIdentify(CW32Comms& port, bool bArm7) {
    // The 8052 variant is always identified at 9600 baud; the ARM7 variant uses the rate the port
    // was opened at.
    if (!bArm7) port.SetBaudrate(kSlowBaud, 8);
    port.Purge();
    const QByteArray ping = bArm7 ? Bytes({0x08}) : Bytes({0x21, 0x5A, 0x00, 0xA6});
    port.Write(reinterpret_cast<const quint8*>(ping.constData()), int(ping.size()));
    port.Flush(false);
    // The identity answer is a fixed 24 or 25 bytes, and it matches when it starts with the
    // table's identity text.
    QByteArray answer(bArm7 ? 24 : 25, '\0');
    int nRemaining = kAnswerMs;
    if (!port.ReadBytes(reinterpret_cast<quint8*>(answer.data()), int(answer.size()), nRemaining)) {
        W32Trace(lcFirmware, "CDownload::PingLoader() -> Timeout\n");
        return InitiateFailure();
    }
    if (!answer.startsWith(m_pDevice->m_identity)) return DeviceMismatch();
    return {};
}

QString CW32Download::AducWrite(CW32Comms& port, bool bArm7) {
    const int nStep = bArm7 ? 64 : 16;
    // Each packet is 'W', then a 4-byte (ARM7) or 3-byte address, then 64 or 16 image bytes.
    // Packets holding only 0xFF bytes are not sent, but the bar still advances over them.
    for (int address = 0; address < m_pDevice->m_nFlash; address += nStep) {
        QByteArray packet(1, 'W');
        AppendAddress(packet, quint32(address), bArm7 ? 4 : 3);
        bool bBlank = true;
        for (int i = 0; i < nStep; ++i) {
            packet.append(char(ImageByte(address + i)));
            bBlank = bBlank && ImageByte(address + i) == 0xFF;
        }
        if (!bBlank && !AducPacket(port, packet)) {
            // A failed write returns the target to 9600 baud, unless a quit request is what cut it
            // short.
            if (!W32QuitRequested()) AducBaudrate(port, kSlowBaud);
            return BlockFailure();
        }
        SetProgressPos(address + nStep);
        if (Stopping()) return Aborted();
    }
    return {};
}

QString CW32Download::AducDialogue(CW32Comms& port, bool bArm7, bool bSecure) {
    if (QString failure = AducIdentify(port, bArm7); !failure.isNull()) return failure;
    UpdateStatus(QStringLiteral("Erasing existing firmware..."));
    // The erase packet carries five zero operands on ARM7 and none on the 8052.
    if (!AducPacket(port, bArm7 ? Bytes({'C', 0, 0, 0, 0, 0}) : Bytes({'C'})))
        return QStringLiteral("Failed to erase program memory");
    UpdateStatus(QStringLiteral("Downloading new firmware..."));
    SetProgressRange(m_pDevice->m_nFlash);
    // Only the 8052 switches to 115200 baud for the data, and only when the options value is
    // non-zero; it switches back before the closing packets.
    if (!bArm7 && m_dwOptions != 0) AducBaudrate(port, kFastBaud);
    if (QString failure = AducWrite(port, bArm7); !failure.isNull()) return failure;
    // The ARM7 finishes with its restart packet, and bSecure is not used for it.
    if (bArm7)
        return AducPacket(port, Bytes({'R', 0, 0, 0, 1}))
                   ? QString()
                   : QStringLiteral("Failed to restart microcontroller");
    if (m_dwOptions != 0) AducBaudrate(port, kSlowBaud);
    if (bSecure && (!AducPacket(port, Bytes({'F', 0x00, 0x00, 0xA0})) ||
                    !AducPacket(port, Bytes({'S', 0x05})))) {
        W32Trace(lcFirmware, "CDownload::DownloadImage() Failed to secure CODE space\n");
        return QStringLiteral("Failed to secure program memory");
    }
    return AducPacket(port, Bytes({'U', 0, 0, 0}))
               ? QString()
               : QStringLiteral("Failed to restart microcontroller");
}
