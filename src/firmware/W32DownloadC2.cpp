// The C2BUS adapter: a 7-byte request header (command, 32-bit argument, data length, check),
// optional data with its check, and a 6-byte answer carrying a 32-bit result. Check bytes are
// 8-bit sums seeded with 0xAA.
#include "firmware/W32Download.h"

#include "platform/W32Trace.h"
#include "unit/link/W32Comms.h"

namespace {
constexpr int kAnswerMs = 3000;

// An 8-bit sum seeded with 0xAA: the bytes 01 02 give 0xAD.
quint8 Check(const char* bytes, qsizetype length) {
    quint8 sum = 0xAA;
    for (qsizetype i = 0; i < length; ++i)
        sum = quint8(sum + quint8(bytes[i]));
    return sum;
}
} // namespace

quint32 CW32Download::C2Command(CW32Comms& port, quint8 command, quint32 dwArgument,
                                const QByteArray& data) {
    QByteArray request(1, char(command));
    // The argument goes least significant byte first, followed by one length byte and the header's
    // check; data, when present, follows with its own check.
    for (int shift = 0; shift < 32; shift += 8)
        request.append(char(dwArgument >> shift));
    request.append(char(data.size()));
    request.append(char(Check(request.constData(), request.size())));
    if (!data.isEmpty()) request += data + char(Check(data.constData(), data.size()));
    QByteArray trace =
        QString::asprintf("C2BUS(%02X:%u[%d]) -> ", command, dwArgument, int(data.size()))
            .toLatin1();
    port.Purge();
    quint8 answer[6] = {};
    int nRemaining = kAnswerMs;
    const bool bSent =
        port.Write(reinterpret_cast<const quint8*>(request.constData()), int(request.size())) &&
        port.Flush(false);
    // A failed send, or an answer of fewer than 6 bytes within 3 s, counts as a timeout.
    if (!bSent || !port.ReadBytes(answer, 6, nRemaining)) {
        W32Trace(lcFirmware, "%sTimeout\n", trace.constData());
        return 0;
    }
    for (quint8 byte : answer)
        trace += QString::asprintf("%02X", byte).toLatin1();
    // The sixth byte must be the check of the first five.
    if (Check(reinterpret_cast<const char*>(answer), 5) != answer[5]) {
        W32Trace(lcFirmware, "%s (Checksum error)\n", trace.constData());
        return 0;
    }
    // Answer bytes 1 to 4 form the result, least significant first. 0 is also what every failure
    // returns, and every caller here treats a 0 result as failure.
    const quint32 result = quint32(answer[1]) | quint32(answer[2]) << 8 | quint32(answer[3]) << 16 |
                           quint32(answer[4]) << 24;
    W32Trace(lcFirmware, "%s (%d)\n", trace.constData(), int(result));
    return result;
}

QString CW32Download::C2Pass(CW32Comms& port, quint8 command) {
    const int nFlash = m_pDevice->m_nFlash;
    const int nBlock = m_pDevice->m_nBlock;
    SetProgressRange(nFlash);
    for (int address = 0; address < nFlash; address += nBlock) {
        // The last block may be shorter: with 1000 flash bytes and 256-byte blocks, it is 232
        // bytes at 768.
        const int nLength = qMin(nBlock, nFlash - address);
        // Reads m_image directly, which relies on C2Dialogue having padded it to nFlash bytes.
        const QByteArray block(reinterpret_cast<const char*>(m_image.data()) + address, nLength);
        if (C2Command(port, command, quint32(address), block) == 0) return BlockFailure();
        SetProgressPos(address + nLength);
        if (Stopping()) return Aborted();
    }
    UpdateStatus(QStringLiteral("Verifying new firmware..."));
    return {};
}

// A row without an unlock sequence (the EFM8B31 over C2) skips the unlock: its flash carries
// no lock the adapter must clear, and sending an empty sequence would only be refused.
QString CW32Download::C2Dialogue(CW32Comms& port, bool bSecure) {
    const int nFlash = m_pDevice->m_nFlash;
    // Pads the image to the whole flash with 0xFF so that every pass sends full flash contents.
    PadImage(nFlash, 0xFF);
    // The modem lines are pulsed with boot released before the adapter is addressed.
    EnterBootLoader(port, false);
    if (C2Command(port, 0x00, 0) == 0 || C2Command(port, 0x01, 0) == 0)
        return QStringLiteral("Failed to detect C2BUS programming interface");
    const quint32 identity = C2Command(port, 0x10, quint32(nFlash));
    // An identity of 0 or 255 is taken as a failure to initiate; any other value unlike the
    // table's is treated as a wrong device.
    if (identity == 0 || identity == 255) return InitiateFailure();
    if (identity != m_pDevice->m_dwIdentity) return DeviceMismatch();
    if (m_pDevice->m_nUnlockRegister >= 0 &&
        C2Command(port, 0x11, quint32(m_pDevice->m_nUnlockRegister), m_pDevice->m_unlock) == 0)
        return QStringLiteral("Failed to unlock program memory");
    UpdateStatus(QStringLiteral("Erasing existing firmware..."));
    if (C2Command(port, 0x12, 0) == 0) return QStringLiteral("Failed to erase program memory");
    UpdateStatus(QStringLiteral("Downloading new firmware..."));
    // The whole image goes through two passes, command 0x13 and then 0x14, each covering the full
    // flash.
    for (quint8 command : {quint8(0x13), quint8(0x14)})
        if (QString failure = C2Pass(port, command); !failure.isNull()) return failure;
    // Securing sends the last flash address as its argument.
    if (bSecure && C2Command(port, 0x15, quint32(nFlash - 1)) == 0)
        return QStringLiteral("Failed to secure program memory");
    // Success requires the identity command to return the device number once more after
    // programming.
    if (C2Command(port, 0x10, 0) != m_pDevice->m_dwIdentity)
        return QStringLiteral("Failed to restart microcontroller");
    return {};
}
