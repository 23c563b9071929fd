#pragma once
#include <QString>
#include <QtGlobal>

// The commands a Unit understands, with the exact request payload size each must carry.
struct SQ47SimCommandInfo {
    quint16 m_wType;
    const char* m_pszName;
    int m_nRequestSize;
    int m_nReplySize; // -1: no reply frame (fire-and-forget or stream)
};

namespace Q47Sim {
enum : quint16 {
    kIdentify = 0x0000,
    kPcLink = 0x0001,
    kReadIdentity = 0x0101,
    kWriteIdentity = 0x0102,
    kReadUnitSettings = 0x0111,
    kWriteUnitSettings = 0x0112,
    kSetTime = 0x0121,
    kEraseUsers = 0x0200,
    kReadUserById = 0x0201,
    kReadUser = 0x0202,
    kWriteUser = 0x0203,
    kEraseProtocols = 0x0300,
    kReadProtocolById = 0x0301,
    kReadProtocol = 0x0302,
    kWriteProtocol = 0x0303,
    kEraseResults = 0x0400,
    kReadResult = 0x0401,
    kReadResultSlot = 0x0402,
    kResultControl = 0x0404,
    kEraseWorklist = 0x0410,
    kWriteWorklist = 0x0411,
    kBarcode = 0x0500,
    kRead16 = 0x0601,
    kRead17 = 0x0602,
    kSystem = 0x0701,
    kReaderImage = 0x0702,
    kWifiImage = 0x0703,
    kWifiConfig = 0x0704,
};

enum : quint8 {
    kSysFirmwareChecksum = 0,
    kSysReaderRequest = 10,
    kSysWifiModule = 11,
    kSysRestart = 50,
    kSysEnterLoader = 51,
    kSysScreenshot = 52,
};

// Null when the TYPE is not a command of the Unit.
const SQ47SimCommandInfo* FindCommand(quint16 wType);
// A frame is taken only when its TYPE is known and its SIZE is the command's request size.
bool IsKnownRequest(quint16 wType, int nSize);
QString CommandName(quint16 wType);
QString TypeHex(quint16 wType);
} // namespace Q47Sim
