/*
 * Builds the fixed table of target microcontrollers the downloader can program, and gives the
 * per-sector sizes for the two LPC families. There is one helper per boot loader kind. Each helper
 * fills only the fields its dialogue reads and leaves the rest at the SW32Device defaults.
 * BuildTable lists the parts, and W32Devices builds the table once and returns the same list after
 * that. SectorSize must agree with each LPC entry's flash size and sector count, because the LPC
 * download finds a block's sector by adding these sizes from sector 0.
 */
#include "firmware/W32Download.h"

namespace {
// Fills every field an LPC entry uses: the text identity matched against the part's reply, the RAM
// buffer address for staged writes, the write block size, the flash size, the sector count and the
// wait after each data line. The flash size should equal SectorSize summed over the sectors. For
// example, LPC2148 with 27 sectors gives 8×4096 + 14×32768 + 5×4096 = 0x7D000.
SW32Device Lpc(const char* name, int family, QList<int> rates, int clock, const char* identity,
               quint32 buffer, int block, int flash, int sectors, int lineWaitMs) {
    SW32Device device;
    device.m_strName = QLatin1String(name);
    device.m_nFamily = family;
    device.m_rates = std::move(rates);
    device.m_nClock = clock;
    device.m_identity = identity;
    device.m_dwBuffer = buffer;
    device.m_nBlock = block;
    device.m_nFlash = flash;
    device.m_nSectors = sectors;
    device.m_nLineWaitMs = lineWaitMs;
    return device;
}

// ADuC entries fix the clock at 32 and set no buffer, block size or sector count.
SW32Device Aduc(const char* name, int family, QList<int> rates, const char* identity, int flash) {
    SW32Device device;
    device.m_strName = QLatin1String(name);
    device.m_nFamily = family;
    device.m_rates = std::move(rates);
    device.m_nClock = 32;
    device.m_identity = identity;
    device.m_nFlash = flash;
    return device;
}

// Parts given no unlock data keep register -1 and an empty sequence. The identity here is a
// number, unlike the text identities of the other families.
SW32Device Silabs(const char* name, int family, QList<int> rates, int clock, quint32 identity,
                  int block, int flash, int unlockRegister = -1, QByteArray unlock = {}) {
    SW32Device device;
    device.m_strName = QLatin1String(name);
    device.m_nFamily = family;
    device.m_rates = std::move(rates);
    device.m_nClock = clock;
    device.m_dwIdentity = identity;
    device.m_nBlock = block;
    device.m_nFlash = flash;
    device.m_nUnlockRegister = unlockRegister;
    device.m_unlock = std::move(unlock);
    return device;
}

QList<SW32Device> BuildTable() {
    const auto M = W32_LPC_CORTEX_M;
    const auto A = W32_LPC_ARM7;
    // LPC1788: sixteen 4 KiB and fourteen 32 KiB sectors make its 512 KiB; with one sector
    // fewer the top 32 KiB would be neither erased nor prepared for writing.
    return {
        Lpc("LPC1224", M, {9600, 38400, 57600, 115200}, 12000, "910213163", 0x10000300, 1024,
            0x8000, 8, 0),
        Lpc("LPC1313", M, {9600, 19200, 38400, 57600}, 8000, "742395947", 0x10000400, 4096, 0x8000,
            8, 0),
        Lpc("LPC2144", A, {9600, 19200, 38400, 57600}, 8000, "67305234", 0x40000200, 4096, 0x20000,
            11, 20),
        Lpc("LPC2148", A, {9600, 19200, 38400, 57600}, 8000, "67305253", 0x40000200, 4096, 0x7D000,
            27, 20),
        Lpc("LPC2478", A, {19200, 57600, 115200, 230400}, 8000, "386006837", 0x40000200, 4096,
            0x7E000, 28, 0),
        Lpc("LPC1754", M, {19200, 38400, 57600}, 8000, "620828450", 0x10000200, 4096, 0x20000, 18,
            0),
        Lpc("LPC1788", M, {19200, 38400, 57600}, 8000, "673005383", 0x10000200, 4096, 0x80000, 30,
            0),
        Aduc("ADuC814", W32_ADUC_8052, {9600, 57600, 115200}, "ADI 814   V20 ", 0x2000),
        Aduc("ADuC845", W32_ADUC_8052, {9600, 57600, 115200}, "ADI 845   V2", 0xF800),
        Aduc("ADuC847", W32_ADUC_8052, {9600, 57600, 115200}, "ADI 847   V2", 0xF800),
        Aduc("ADuC848", W32_ADUC_8052, {9600, 57600, 115200}, "ADI 848   V2", 0x8000),
        Aduc("ADuC7061", W32_ADUC_ARM7, {9600, 19200, 38400}, "ADuC7061   -32", 0x8000),
        Silabs("EFM8B31", W32_EFM8_UART, {57600, 115200, 230400}, 24500, 0x340A, 128, 0x3E00),
        Silabs("EFM8B31 (C2BUS)", W32_C2_ADAPTER, {38400}, 24500, 0x340A, 64, 0x3E00),
        Silabs("C8051F396 (C2BUS)", W32_C2_ADAPTER, {38400}, 49000, 0x2B, 64, 0x2000, 0xB4,
               QByteArray::fromHex("00FF800000EF020000B28300")),
        Silabs("C8051F531 (C2BUS)", W32_C2_ADAPTER, {38400}, 24500, 0x11, 64, 0x2000, 0xB4,
               QByteArray::fromHex("00FFA00000B28700")),
    };
}
} // namespace

int SW32Device::SectorSize(int sector) const {
    // Cortex-M parts have 4 KiB in sectors 0 to 15 and 32 KiB after that, so LPC1754's 18 sectors
    // give 16×4096 + 2×32768 = 0x20000.
    if (m_nFamily == W32_LPC_CORTEX_M) return sector < 16 ? 4096 : 32768;
    // ARM7 parts have 4 KiB in the first eight sectors and from sector 22 on, with 32 KiB in
    // between. LPC2144's 11 sectors give 8×4096 + 3×32768 = 0x20000.
    if (m_nFamily == W32_LPC_ARM7) return sector < 8 || sector >= 22 ? 4096 : 32768;
    // Families without a sector layout report 0.
    return 0;
}

const QList<SW32Device>& W32Devices() {
    // A function-local static is built on the first call, with thread-safe initialisation under
    // C++11. The same list is then returned to every caller for the rest of the run.
    static const QList<SW32Device> table = BuildTable();
    return table;
}
