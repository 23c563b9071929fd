#pragma once
// The Unit command frame and the sizes of the records it carries. A frame is an 8-byte header
// (SYNC 0xA55A, TYPE, SIZE, DSUM, HSUM; little-endian) followed by SIZE payload bytes; both
// check bytes are 8-bit sums seeded with 0x55.
#include <QtGlobal>

inline constexpr int kQ47HeaderSize = 8;
inline constexpr int kQ47MaxPayload = 769;
inline constexpr int kQ47FrameSize = kQ47HeaderSize + kQ47MaxPayload; // 777
inline constexpr quint16 kQ47Sync = 0xA55A;
inline constexpr quint8 kQ47SyncFirst = 0x5A;
inline constexpr quint8 kQ47ChecksumSeed = 0x55;
inline constexpr int kQ47ByteBudgetMs = 1000; // between two bytes of a reply

// Frame offsets.
inline constexpr int kQ47OffType = 2;
inline constexpr int kQ47OffSize = 4;
inline constexpr int kQ47OffDsum = 6;
inline constexpr int kQ47OffHsum = 7;

// Record sizes.
inline constexpr int kQ47IdentitySize = 32;
inline constexpr int kQ47UnitSettingsSize = 63;
inline constexpr int kQ47UserSize = 63;
inline constexpr int kQ47ProtocolSize = 767;
inline constexpr int kQ47ResultSize = 127;
inline constexpr int kQ47WorklistSize = 127;
inline constexpr int kQ47UserSlots = 50;
inline constexpr int kQ47BarcodeMaxLength = 50;
inline constexpr int kQ47ReaderBlock = 64;
inline constexpr int kQ47ReaderImageSize = 15360;
inline constexpr int kQ47WifiBlockSize = 512;
inline constexpr int kQ47WifiCheckSize = 32;
inline constexpr int kQ47ReaderConfigWords = 11;

// Command codes: the high byte names the Unit's store, the low byte the operation.
enum EQ47Command : quint16 {
    kQ47Identify = 0x0000,
    kQ47PcLink = 0x0001,
    kQ47ReadIdentity = 0x0101,
    kQ47WriteIdentity = 0x0102,
    kQ47ReadUnitSettings = 0x0111,
    kQ47WriteUnitSettings = 0x0112,
    kQ47SetTime = 0x0121,
    kQ47EraseUsers = 0x0200,
    kQ47ReadUserById = 0x0201,
    kQ47ReadUser = 0x0202,
    kQ47WriteUser = 0x0203,
    kQ47EraseProtocols = 0x0300,
    kQ47ReadProtocolById = 0x0301,
    kQ47ReadProtocol = 0x0302,
    kQ47WriteProtocol = 0x0303,
    kQ47EraseResults = 0x0400,
    kQ47ReadResult = 0x0401,
    kQ47ReadResultSlot = 0x0402,
    kQ47Results0404 = 0x0404,
    kQ47EraseWorklist = 0x0410,
    kQ47WriteWorklist = 0x0411,
    kQ47Barcode = 0x0500,
    kQ47Record0601 = 0x0601,
    kQ47Record0602 = 0x0602,
    kQ47System = 0x0701,
    kQ47ReaderImage = 0x0702,
    kQ47WifiImage = 0x0703,
    kQ47WifiConfig = 0x0704,
};

// SYSTEM sub-commands.
enum EQ47SystemSub : quint8 {
    kQ47SubFirmwareChecksum = 0,
    kQ47SubReaderRequest = 10,
    kQ47SubWifiModule = 11,
    kQ47SubRestart = 50,
    kQ47SubEnterLoader = 51,
    kQ47SubScreenshot = 52,
};

// Reader requests (SYSTEM sub-command 10).
enum EQ47ReaderRequest : quint8 {
    kQ47ReaderVersion = 0,
    kQ47ReaderChecksum = 1,
    kQ47ReaderConfig0 = 3,
    kQ47ReaderWriteConfig0 = 80,
    kQ47ReaderWriteConfig = 81,
    kQ47ReaderConfigWord = 82,
};

// WIFI_IMAGE steps.
enum EQ47WifiImageStep : quint8 {
    kQ47WifiStepQuery = 0,
    kQ47WifiStepStart = 1,
    kQ47WifiStepBegin = 2,
    kQ47WifiStepBlock = 3,
    kQ47WifiStepEnd = 4,
    kQ47WifiStepFinish = 5,
};

// WIFI_CONFIG steps.
inline constexpr quint8 kQ47WifiConfigRead = 4;
inline constexpr quint8 kQ47WifiConfigWrite = 5;

// Screen stream.
inline constexpr int kQ47ScreenWidth = 320;
inline constexpr int kQ47ScreenRows = 240;
inline constexpr int kQ47ScreenHiddenRows = 8;
inline constexpr int kQ47ScreenHeight = kQ47ScreenRows - kQ47ScreenHiddenRows; // 232
inline constexpr int kQ47PaletteSize = 256 * 4;

inline quint8 Q47Checksum(const quint8* pData, int nLength) {
    quint8 sum = kQ47ChecksumSeed;
    for (int i = 0; i < nLength; ++i)
        sum = static_cast<quint8>(sum + pData[i]);
    return sum;
}

inline quint16 Q47Get16(const quint8* p) {
    return static_cast<quint16>(p[0] | (p[1] << 8));
}
inline quint32 Q47Get32(const quint8* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<quint32>(p[3]) << 24);
}
inline void Q47Put16(quint8* p, quint16 value) {
    p[0] = static_cast<quint8>(value);
    p[1] = static_cast<quint8>(value >> 8);
}
inline void Q47Put32(quint8* p, quint32 value) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<quint8>(value >> (8 * i));
}
