// The Silicon Labs EFM8 UART boot loader: frames '$', length, command, data; each answered
// with '@' (accepted).
#include "firmware/W32Download.h"

#include "unit/link/W32Comms.h"

namespace {
// kAnswerMs is the wait for each frame's single answer byte; kProbeMs is the wait for a reply to
// the probe byte sent before identifying.
constexpr int kAnswerMs = 1000;
constexpr int kProbeMs = 500;
// Erase granularity: one erase frame per 512-byte page.
constexpr int kPage = 512;
constexpr quint8 kAccepted = 0x40;

// Appends only the low 16 bits, high byte first: 0x340A becomes 0x34 then 0x0A, and higher bits
// are dropped.
void AppendWord(QByteArray& bytes, quint32 value) {
    bytes.append(char(value >> 8));
    bytes.append(char(value));
}

// CRC-16/XMODEM (polynomial 0x1021, seed 0), as the boot loader's verify computes it.
quint16 Crc16(const std::vector<quint8>& image, int from, int to) {
    quint16 crc = 0;
    for (int i = from; i < to; ++i) {
        crc ^= quint16(image[size_t(i)] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = quint16(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}
} // namespace

// Stale input is purged first, so the byte read is this frame's answer. The result is true only
// when that byte arrives within kAnswerMs and equals kAccepted.
bool CW32Download::Efm8Frame(CW32Comms& port, const QByteArray& command) {
    QByteArray frame(1, '$');
    frame.append(char(command.size()));
    frame += command;
    port.Purge();
    if (!port.Write(reinterpret_cast<const quint8*>(frame.constData()), int(frame.size())))
        return false;
    port.Flush(false);
    quint8 answer = 0;
    int nRemaining = kAnswerMs;
    return port.ReadByte(answer, nRemaining) && answer == kAccepted;
}

QString CW32Download::Efm8Dialogue(CW32Comms& port) {
    // Padding to the flash size with 0xFF lets Efm8Write and Crc16 index every address below
    // m_nFlash without running off the image.
    PadImage(m_pDevice->m_nFlash, 0xFF);
    port.Purge();
    // A running program would answer; the boot loader waits silently for a frame.
    port.WriteByte(0xFF);
    port.Flush(false);
    if (port.ReadByteValue(kProbeMs) != 0) return InitiateFailure();
    // The identify frame is command 0x30 plus the two identity bytes. A refused frame is reported
    // as another part being attached.
    QByteArray identify(1, 0x30);
    AppendWord(identify, m_pDevice->m_dwIdentity);
    if (!Efm8Frame(port, identify)) return DeviceMismatch();
    if (!Efm8Frame(port, QByteArray::fromHex("31A5F100")))
        return QStringLiteral("Failed to unlock program memory");
    UpdateStatus(QStringLiteral("Erasing existing firmware..."));
    // Each page below the flash size gets its own erase frame. For example, 0x3E00 bytes of flash
    // take 31 frames, at addresses 0 to 0x3C00.
    for (int address = 0; address < m_pDevice->m_nFlash; address += kPage) {
        QByteArray erase(1, 0x32);
        AppendWord(erase, quint32(address));
        if (!Efm8Frame(port, erase)) return QStringLiteral("Failed to erase program memory");
    }
    return Efm8Write(port);
}

QString CW32Download::Efm8Write(CW32Comms& port) {
    const int nFlash = m_pDevice->m_nFlash;
    const int nBlock = m_pDevice->m_nBlock;
    UpdateStatus(QStringLiteral("Downloading new firmware..."));
    SetProgressRange(nFlash);
    // Each write frame carries up to m_nBlock image bytes after its address, and qMin trims a last
    // partial block. For example, 0x3E00 bytes in 128-byte blocks is exactly 124 frames.
    for (int address = 0; address < nFlash; address += nBlock) {
        QByteArray write(1, 0x33);
        AppendWord(write, quint32(address));
        const int nEnd = qMin(address + nBlock, nFlash);
        for (int i = address; i < nEnd; ++i)
            write.append(char(m_image[size_t(i)]));
        if (!Efm8Frame(port, write)) return BlockFailure();
        SetProgressPos(nEnd);
        if (Stopping()) return Aborted();
    }
    // The verify frame carries the first and last address, then the CRC of the whole padded image,
    // so unwritten 0xFF bytes count too.
    QByteArray verify(1, 0x34);
    AppendWord(verify, 0);
    AppendWord(verify, quint32(nFlash - 1));
    AppendWord(verify, Crc16(m_image, 0, nFlash));
    if (!Efm8Frame(port, verify)) return DownloadFailure();
    // Restart is sent only after verify is accepted; the empty string returned means success.
    if (!Efm8Frame(port, QByteArray::fromHex("360000")))
        return QStringLiteral("Failed to restart microcontroller");
    return {};
}
