/*
 * Builds the table of simulated parts, the fault counters and the base engine that every family
 * engine derives from. BootRows builds the table once, and FindBootRow returns pointers into it,
 * so an engine's reference to its row stays valid for the whole program. The base engine starts
 * with a flash image of the part's size filled with 0xFF. Answers go out through m_send unless the
 * "silent" fault is set. Program clears bits the way flash does, and Start marks the loader as
 * started. MakeBootEngine picks the family engine from the row's family.
 */
#include "BootEngine.h"

#include "BootFamilies.h"

namespace {
// Sector sizes are added until they reach or pass the flash size. Example: ARM7 with 0x7D000 bytes
// gives sectors 0 to 7 of 4096, 8 to 21 of 32768, then 22 to 26 of 4096, which is 27 sectors
// totalling 512000 bytes.
QList<int> LpcSectors(int family, int flash) {
    QList<int> sizes;
    for (int total = 0, index = 0; total < flash; ++index) {
        int size = index < 16 ? 4096 : 32768;
        // ARM7 parts have small sectors at both ends; Cortex-M parts have small sectors only for
        // the first sixteen.
        if (family == BOOT_LPC_ARM7) size = index < 8 || index >= 22 ? 4096 : 32768;
        sizes << size;
        total += size;
    }
    return sizes;
}

// Every LPC row gets a 0x8000-byte RAM window starting at the given address rounded down to a 64
// KiB boundary; Write and Copy check against this window.
SBootRow Lpc(const char* name, int family, const char* id, quint32 ram, int flash) {
    SBootRow row;
    row.m_strName = QLatin1String(name);
    row.m_nFamily = family;
    row.m_identity = id;
    row.m_dwRam = ram & ~0xFFFFu;
    row.m_nRam = 0x8000;
    row.m_nFlash = flash;
    row.m_sectors = LpcSectors(family, flash);
    return row;
}

// EFM8 and C2 rows are matched by device number and leave the identity empty; only the C2 rows
// pass an unlock register and unlock bytes.
SBootRow Other(const char* name, int family, QByteArray id, quint32 number, int flash, int reg = -1,
               QByteArray unlock = {}) {
    SBootRow row;
    row.m_strName = QLatin1String(name);
    row.m_nFamily = family;
    row.m_identity = std::move(id);
    row.m_dwNumber = number;
    row.m_nFlash = flash;
    row.m_nUnlockRegister = reg;
    row.m_unlock = std::move(unlock);
    return row;
}

QList<SBootRow> Rows() {
    const int M = BOOT_LPC_CORTEX_M, A = BOOT_LPC_ARM7;
    return {
        Lpc("LPC1224", M, "910213163", 0x10000000, 0x8000),
        Lpc("LPC1313", M, "742395947", 0x10000000, 0x8000),
        Lpc("LPC2144", A, "67305234", 0x40000000, 0x20000),
        Lpc("LPC2148", A, "67305253", 0x40000000, 0x7D000),
        Lpc("LPC2478", A, "386006837", 0x40000000, 0x7E000),
        Lpc("LPC1754", M, "620828450", 0x10000000, 0x20000),
        Lpc("LPC1788", M, "673005383", 0x10000000, 0x80000),
        Other("ADuC814", BOOT_ADUC_8052, "ADI 814   V20 ", 0, 0x2000),
        Other("ADuC845", BOOT_ADUC_8052, "ADI 845   V2", 0, 0xF800),
        Other("ADuC847", BOOT_ADUC_8052, "ADI 847   V2", 0, 0xF800),
        Other("ADuC848", BOOT_ADUC_8052, "ADI 848   V2", 0, 0x8000),
        Other("ADuC7061", BOOT_ADUC_ARM7, "ADuC7061   -32", 0, 0x8000),
        Other("EFM8B31", BOOT_EFM8, {}, 0x340A, 0x3E00),
        Other("EFM8B31 (C2BUS)", BOOT_C2, {}, 0x340A, 0x3E00),
        Other("C8051F396 (C2BUS)", BOOT_C2, {}, 0x2B, 0x2000, 0xB4,
              QByteArray::fromHex("00FF800000EF020000B28300")),
        Other("C8051F531 (C2BUS)", BOOT_C2, {}, 0x11, 0x2000, 0xB4,
              QByteArray::fromHex("00FFA00000B28700")),
    };
}
} // namespace

// The static local is built on the first call. The references and pointers handed out from it
// never move afterwards.
const QList<SBootRow>& BootRows() {
    static const QList<SBootRow> rows = Rows();
    return rows;
}

// The match ignores case, so "efm8b31" finds "EFM8B31". The result is null for an unknown name.
const SBootRow* FindBootRow(const QString& name) {
    for (const SBootRow& row : BootRows())
        if (row.m_strName.compare(name, Qt::CaseInsensitive) == 0) return &row;
    return nullptr;
}

QStringList CBootFaults::Names() {
    return {"silent", "identity", "unlock", "erase", "block", "verify", "checksum", "restart"};
}

// "erase@3" arms erase for its third occurrence and a bare "erase" arms it for the first. A
// non-numeric count reads as 0 and is rejected. Adding the same name again replaces its
// occurrence.
bool CBootFaults::Add(const QString& spec) {
    const QString name = spec.section('@', 0, 0);
    const int at = spec.contains('@') ? spec.section('@', 1).toInt() : 1;
    if (!Names().contains(name) || at < 1) return false;
    m_at[name] = at;
    return true;
}

// Each call counts one occurrence, so a fault fires exactly once. Example: with "block@2" the
// first Hit is false, the second true and every later one false.
bool CBootFaults::Hit(const QString& name) {
    if (!m_at.contains(name)) return false;
    return ++m_seen[name] == m_at.value(name);
}

CBootEngine::CBootEngine(const SBootRow& row, CBootFaults faults)
    : m_row(row), m_faults(std::move(faults)), m_flash(row.m_nFlash, char(0xFF)) {}

// "silent" is tested with Has rather than Hit, so it swallows every answer, not just one.
void CBootEngine::Send(const QByteArray& bytes) {
    if (m_faults.Has("silent") || !m_send) return;
    m_send(bytes);
}

bool CBootEngine::InFlash(qint64 address, qint64 length) const {
    return address >= 0 && length >= 0 && address + length <= m_flash.size();
}

// The AND only lets bits go from 1 to 0. For example, writing 0x3C over 0xF0 leaves 0x30, so a
// region must be erased before it is rewritten.
void CBootEngine::Program(qint64 address, const QByteArray& bytes) {
    for (qsizetype i = 0; i < bytes.size(); ++i)
        m_flash[address + i] = char(quint8(m_flash[address + i]) & quint8(bytes[i]));
}

void CBootEngine::Start() {
    m_bStarted = true;
    Log("RUN");
    if (m_onStarted) m_onStarted();
}

std::unique_ptr<CBootEngine> MakeBootEngine(const SBootRow& row, CBootFaults faults) {
    switch (row.m_nFamily) {
    case BOOT_LPC_CORTEX_M:
    case BOOT_LPC_ARM7:
        return MakeLpcEngine(row, std::move(faults));
    case BOOT_ADUC_8052:
    case BOOT_ADUC_ARM7:
        return MakeAducEngine(row, std::move(faults));
    case BOOT_EFM8:
        return MakeEfm8Engine(row, std::move(faults));
    // BOOT_C2 and any family value not listed above get the C2 engine.
    default:
        return MakeC2Engine(row, std::move(faults));
    }
}
