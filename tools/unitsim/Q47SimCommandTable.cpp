/*
 * Holds the fixed table of commands a simulated Unit answers, each with its name, exact request
 * payload size and reply payload size, and looks entries up by TYPE with a linear scan.
 */
#include "Q47SimCommandTable.h"

namespace Q47Sim {

// Request sizes are what IsKnownRequest compares exactly; reply sizes set the zero-filled payload
// of a refusal.
static const SQ47SimCommandInfo s_commands[] = {
    {kIdentify, "IDENTIFY", 0, 8},
    {kPcLink, "PC_LINK", 1, 0},
    {kReadIdentity, "READ_IDENTITY", 0, 32},
    {kWriteIdentity, "WRITE_IDENTITY", 32, 0},
    {kReadUnitSettings, "READ_UNIT_SETTINGS", 0, 63},
    {kWriteUnitSettings, "WRITE_UNIT_SETTINGS", 63, 0},
    {kSetTime, "SET_TIME", 7, 0},
    {kEraseUsers, "ERASE_USERS", 0, 0},
    {kReadUserById, "READ_USER_BY_ID", 4, 63},
    {kReadUser, "READ_USER", 2, 63},
    {kWriteUser, "WRITE_USER", 65, 0},
    {kEraseProtocols, "ERASE_PROTOCOLS", 0, 0},
    {kReadProtocolById, "READ_PROTOCOL_BY_ID", 4, 767},
    {kReadProtocol, "READ_PROTOCOL", 2, 767},
    {kWriteProtocol, "WRITE_PROTOCOL", 769, 0},
    {kEraseResults, "ERASE_RESULTS", 0, 0},
    {kReadResult, "READ_RESULT", 4, 127},
    {kReadResultSlot, "READ_RESULT_SLOT", 2, 127},
    {kResultControl, "RESULT_CONTROL", 2, 0},
    {kEraseWorklist, "ERASE_WORKLIST", 0, 0},
    {kWriteWorklist, "WRITE_WORKLIST", 127, 0},
    {kBarcode, "BARCODE", 52, 1},
    {kRead16, "READ_0601", 0, 16},
    {kRead17, "READ_0602", 1, 17},
    {kSystem, "SYSTEM", 8, 4},
    {kReaderImage, "READER_IMAGE", 68, 1},
    {kWifiImage, "WIFI_IMAGE", 521, 1},
    {kWifiConfig, "WIFI_CONFIG", 520, 519},
};

const SQ47SimCommandInfo* FindCommand(quint16 wType) {
    for (const auto& info : s_commands)
        if (info.m_wType == wType) return &info;
    return nullptr;
}

bool IsKnownRequest(quint16 wType, int nSize) {
    const SQ47SimCommandInfo* pInfo = FindCommand(wType);
    // A known TYPE with any other size, such as READ_USER with 3 bytes instead of 2, is not a
    // request.
    return pInfo && pInfo->m_nRequestSize == nSize;
}

QString CommandName(quint16 wType) {
    const SQ47SimCommandInfo* pInfo = FindCommand(wType);
    return pInfo ? QString::fromLatin1(pInfo->m_pszName) : QStringLiteral("UNKNOWN");
}

QString TypeHex(quint16 wType) {
    // Four lowercase hex digits: 0x0701 gives "0x0701" and 0x2A gives "0x002a".
    return QStringLiteral("0x%1").arg(wType, 4, 16, QLatin1Char('0'));
}

} // namespace Q47Sim
