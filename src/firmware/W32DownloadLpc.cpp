// The NXP LPC in-system programming dialogue: text commands answered with return codes, data
// written to RAM as UU-encoded lines with a checksum every twenty lines, then copied to flash.
#include "firmware/W32Download.h"

#include "platform/W32Trace.h"
#include "unit/link/W32Comms.h"

namespace {
// The reply wait for every command and every line checksum.
constexpr int kLpcLimitMs = 1000;
// Each data line is 61 characters: the length character 'M' (32 + 45), then fifteen three-byte
// groups of four characters each.
constexpr int kLineBytes = 45;
// A checksum follows every twentieth line and the last line of a block.
constexpr int kLinesPerSum = 20;
constexpr int kUnlockCode = 23130;

// Six bits as one character; 0 goes as the grave accent, never as a space.
char UuChar(int value) {
    return value == 0 ? '`' : char(32 + value);
}
} // namespace

// Addresses outside the image read as 0xFF. Blocks beyond the end are therefore treated as blank,
// and line padding past the end sends 0xFF.
quint8 CW32Download::ImageByte(qint64 address) const {
    return address >= 0 && address < qint64(m_image.size()) ? m_image[size_t(address)] : 0xFF;
}

// Each step must get its expected text within kLpcLimitMs, and the first refusal ends the
// dialogue. The synchronisation steps and the unlock report an initiate failure; a wrong identity
// reply reports a device mismatch.
QString CW32Download::LpcDialogue(CW32Comms& port, int nCrystalKHz) {
    const auto send = [&](const QByteArray& command, const QByteArray& expected) {
        return SendText(port, command, expected, kLpcLimitMs);
    };
    if (!send("?", "Synchronized") || !send("Synchronized\n", "OK") ||
        !send(QByteArray::number(nCrystalKHz) + "\n", "OK") || !send("A 0\n", "0"))
        return InitiateFailure();
    if (!send("J\n", m_pDevice->m_identity)) return DeviceMismatch();
    if (!send("U " + QByteArray::number(kUnlockCode) + "\n", "0")) return InitiateFailure();
    UpdateStatus(QStringLiteral("Erasing existing firmware..."));
    // The range covers every sector, e.g. "0 29" for LPC1788's 30. All of them are prepared and
    // erased before any block is written.
    const QByteArray sectors = "0 " + QByteArray::number(m_pDevice->m_nSectors - 1) + "\n";
    if (!send("P " + sectors, "0") || !send("E " + sectors, "0")) return DownloadFailure();
    // Flow control is on only while the blocks go out, and it is switched off again whatever
    // LpcBlocks returns.
    port.SetXonXoff(1, 0);
    const QString result = LpcBlocks(port);
    port.SetXonXoff(0, 0);
    return result;
}

// Block 0 holds the vectors the boot loader checks: written last, so a download that stops
// half way leaves no program that looks valid.
QString CW32Download::LpcBlocks(CW32Comms& port) {
    const int nSize = m_pDevice->m_nBlock;
    // Only whole blocks are counted: 0x7D000 bytes of flash in 4096-byte blocks gives 125 blocks,
    // numbered 0 to 124.
    const int nBlocks = m_pDevice->m_nFlash / nSize;
    UpdateStatus(QStringLiteral("Downloading new firmware..."));
    SetProgressRange(nBlocks);
    for (int block = 1; block < nBlocks; ++block) {
        if (!WriteBlock(port, block, nSize)) return BlockFailure();
        SetProgressPos(block);
        if (Stopping()) return Aborted();
    }
    // Reached only when every other block succeeded and no stop was requested.
    if (!WriteBlock(port, 0, nSize)) return BlockFailure();
    SetProgressPos(nBlocks);
    return {};
}

bool CW32Download::WriteBlock(CW32Comms& port, int nBlock, int nSize) {
    // Finds the sector holding the block by adding whole sectors while the next one ends at or
    // below the address, never going past the last sector. For 0x11000 on a Cortex-M part, sectors
    // 0 to 15 bring the base to 0x10000. Sector 16 would reach 0x18000, which is beyond the
    // address, so the block is in sector 16.
    const qint64 address = qint64(nBlock) * nSize;
    int sector = 0;
    qint64 base = 0;
    while (sector < m_pDevice->m_nSectors - 1 && base + m_pDevice->SectorSize(sector) <= address)
        base += m_pDevice->SectorSize(sector++);
    const qint64 image = qint64(m_image.size());
    const qint64 last = address + nSize - 1;
    // A block with neither its first nor its last byte inside the image sends nothing and counts
    // as done.
    if ((address < 0 || address >= image) && (last < 0 || last >= image)) return true;
    W32Trace(lcFirmware, "Sector = %d, Base = %08X, Block = %08X\n", sector, unsigned(base),
             unsigned(address));
    // A block holding only 0xFF is skipped as well, relying on the erase done at the start of the
    // dialogue.
    bool bBlank = true;
    for (qint64 i = address; i <= last && bBlank; ++i)
        bBlank = ImageByte(i) == 0xFF;
    if (bBlank) return true;

    // Lines are rounded up to a multiple of four. 1024 bytes need 23 lines, rounded to 24, so 1080
    // bytes go to RAM; 4096 bytes need 92 lines, which is already a multiple.
    const int nLines = ((nSize + kLineBytes - 1) / kLineBytes + 3) / 4 * 4;
    const QByteArray buffer = QByteArray::number(m_pDevice->m_dwBuffer);
    // The RAM write announces the whole padded length; the copy below moves only nSize bytes of it
    // to flash.
    if (!SendText(port, "W " + buffer + " " + QByteArray::number(nLines * kLineBytes) + "\n", "0",
                  kLpcLimitMs) ||
        !SendDataLines(port, quint32(address), nLines))
        return false;
    const QByteArray sectorText = QByteArray::number(sector);
    // The block's own sector is prepared again just before the copy into flash.
    return SendText(port, "P " + sectorText + " " + sectorText + "\n", "0", kLpcLimitMs) &&
           SendText(port,
                    "C " + QByteArray::number(address) + " " + buffer + " " +
                        QByteArray::number(nSize) + "\n",
                    "0", kLpcLimitMs);
}

bool CW32Download::SendDataLines(CW32Comms& port, quint32 dwAddress, int nLines) {
    // Sums the bytes sent since the last checksum, padding included; the sum is sent as decimal
    // text.
    long lSum = 0;
    qint64 address = dwAddress;
    for (int line = 1; line <= nLines; ++line) {
        QByteArray text(1, UuChar(kLineBytes));
        // Each three bytes become four six-bit characters, high bits first.
        for (int i = 0; i < kLineBytes; i += 3, address += 3) {
            const quint32 group = quint32(ImageByte(address)) << 16 |
                                  quint32(ImageByte(address + 1)) << 8 | ImageByte(address + 2);
            lSum += ImageByte(address) + ImageByte(address + 1) + ImageByte(address + 2);
            for (int shift = 18; shift >= 0; shift -= 6)
                text.append(UuChar(int(group >> shift) & 0x3F));
        }
        // Data lines expect no particular reply. The wait is the entry's line wait: 20 on LPC2144
        // and LPC2148, 0 on the others.
        if (!SendText(port, text + "\n", {}, m_pDevice->m_nLineWaitMs)) return false;
        if (line % kLinesPerSum != 0 && line != nLines) continue;
        if (!SendText(port, QByteArray::number(qlonglong(lSum)) + "\n", "OK", kLpcLimitMs))
            return false;
        // The sum restarts after each accepted checksum.
        lSum = 0;
    }
    return true;
}
