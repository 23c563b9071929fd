#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <map>

namespace Q47Sim {
constexpr int kReaderImageSize = 15360;
constexpr int kReaderBlock = 64;
} // namespace Q47Sim

namespace Q47Sim {
constexpr int kIdentitySize = 32;
constexpr int kSettingsSize = 63;
constexpr int kUserSize = 63;
constexpr int kProtocolSize = 767;
constexpr int kResultSize = 127;
constexpr int kWorklistSize = 127;
constexpr int kWifiConfigSize = 512;
constexpr int kUserSlots = 50;
constexpr int kProtocolSlots = 100;
constexpr int kReaderConfigWords = 11;
constexpr int kKineticBase = 192;
constexpr int kReadingsPerContinuation = 30;
} // namespace Q47Sim

enum class EQ47SimBarcodeMode { Expected, None, NoMatch };

// One received command as the state log shows it.
struct SQ47SimLogEntry {
    quint16 m_wType = 0;
    int m_nSize = 0;
    int m_nSub = -1; // SYSTEM sub-command
    QString m_strVia;
    QString m_strFault;  // empty when answered normally
    QByteArray m_head;   // the first request bytes, enough to see the argument
    int m_nTimeout = -1; // HTTP path timeout
};

// Everything a Unit keeps in its memory.
struct SQ47SimUnit {
    quint32 m_dwSerial = 0;
    QString m_strBridge;

    QByteArray m_identity;
    QByteArray m_settings;
    QVector<QByteArray> m_users;            // 50 slots
    QVector<QByteArray> m_protocols;        // 100 slots
    std::map<qint32, QByteArray> m_results; // by record number; kinetic continuations included
    QVector<QByteArray> m_worklist;

    // The clock runs on from the last SET_TIME (or the start).
    QDateTime m_clockBase;
    qint64 m_llClockSetAtMs = 0;
    bool m_bClockSet = false;
    int m_nTimeFormat = 0;
    int m_nDateFormat = 0;

    bool m_bWifiModule = true;
    QByteArray m_wifiConfig;

    quint32 m_dwFirmware = 106;
    quint32 m_dwFirmwareChecksum = 0;
    quint32 m_dwReader = 103;
    quint32 m_dwReaderChecksum = 0;
    quint32 m_adwReaderConfig[Q47Sim::kReaderConfigWords] = {};

    // Software updates: what the Unit runs after its processors were programmed.
    quint32 m_dwUpdateFirmware = 106;
    quint32 m_dwUpdateReader = 103;
    bool m_bWifiNeedsUpdate = false;
    QStringList m_loaderFaults; // faults of the main processor's boot loader
    QByteArray m_readerStaged;  // reader image of READER_IMAGE step 3, checked by step 4
    int m_nReaderStep = -1;     // last READER_IMAGE step taken in the 0,1,2,3,4,0 order
    int m_nReaderNext = 0;      // offset the next image block must have
    bool m_bReaderVerified = true;
    int m_nWifiRegions = 0;
    bool m_bUnplugged = false; // cable out: nothing is heard or answered
    int m_nMainPrograms = 0;   // downloads completed and started with "G 0 T"
    int m_nReaderPrograms = 0;
    int m_nWifiPrograms = 0;

    EQ47SimBarcodeMode m_eBarcode = EQ47SimBarcodeMode::Expected;
    int m_nBarcodeMaxLength = 50;
    QStringList m_barcodes;

    QByteArray m_palette; // 256 x 4 bytes
    QByteArray m_screen;  // 320 x 240 colour indexes

    bool m_bLinkOn = false;
    int m_nLinkBegins = 0;
    int m_nLinkEnds = 0;
    qint32 m_nHandedOver = 0; // highest result number sent by READ_RESULT since the last erase
    int m_nResultsErased = 0;
    int m_nLoaderEntries = 0;
    int m_nRestarts = 0;
    int m_nScreenshots = 0;
    int m_nReaderImageBlocks = 0;
    int m_nWifiImageBlocks = 0;

    QVector<SQ47SimLogEntry> m_log;
    int m_nRejected = 0;

    SQ47SimUnit();
    QString SerialText() const { return QStringLiteral("%1").arg(m_dwSerial, 6, 10, QChar('0')); }
    QDateTime Clock() const;
};
