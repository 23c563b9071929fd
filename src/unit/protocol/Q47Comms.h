#pragma once
// The Unit protocol: the command exchange with its checks and resends, and the commands a Unit
// understands. The exchange reaches the wire through the link it owns: the serial port of a USB
// Unit or the Wi-Fi link of a network Unit.
#include "unit/link/UnitLink.h"
#include "unit/protocol/Q47Frame.h"

#include <QDateTime>
#include <QString>
#include <memory>

class QImage;
class CW32Progress;

// The four software levels a Unit reports, with its serial number.
struct SQ47Versions {
    quint32 m_dwSerial = 0;
    quint16 m_wFirmware = 0; // version x 100
    quint32 m_dwFirmwareChecksum = 0;
    quint32 m_dwReaderVersion = 0; // version x 100
    quint32 m_dwReaderChecksum = 0;
};

class CQ47Comms {
public:
    CQ47Comms();
    virtual ~CQ47Comms();
    CQ47Comms(const CQ47Comms&) = delete;
    CQ47Comms& operator=(const CQ47Comms&) = delete;

    // The link the exchanges go over, open; the one before is closed. Null: none.
    void SetLink(std::unique_ptr<UnitLink> link);
    // Closes the link and lets it go; every exchange fails until the next one.
    void CloseLink();
    bool HasLink() const { return m_link != nullptr; }
    // The serial port of a USB Unit's link (the boot loader talks over it); null otherwise.
    CW32Comms* SerialPort() const { return m_link ? m_link->SerialPort() : nullptr; }

    // Transport operations, through the link; they fail without one.
    bool Write(const quint8* pData, int nLength);
    void Flush(int nTimeout);
    bool Purge();
    bool ReadByte(quint8& byte, int& nRemainingMs);
    bool ReadBytes(quint8* pBuffer, int nCount, int& nRemainingMs);
    // Up to nCount bytes with no gap longer than nGapMs between two of them; how many came.
    int ReadRun(quint8* pBuffer, int nCount, int nGapMs);

    // One exchange over a kQ47FrameSize buffer: the request payload from offset 8 goes out with
    // its header; on true the buffer holds the reply frame. nTimeout 0 reads no reply.
    bool SendCommand(quint16 wType, quint8* pFrame, quint16 wRequestSize, quint16 wReplySize,
                     int nTimeout, int nAttempts);

    // Link and identity (firmware version x 100).
    bool Identify(quint32* pSerial = nullptr, quint16* pFirmware = nullptr, int nTimeout = 2,
                  int nAttempts = 3);
    bool PcLink(bool bBegin);
    bool WaitForUnit(int nTimeLimitMs);
    bool ReadIdentity(quint8* pRecord);
    bool WriteIdentity(const quint8* pRecord);
    bool ReadUnitSettings(quint8* pRecord);
    bool WriteUnitSettings(const quint8* pRecord);
    // The clock from `when` (null: the local time now), seconds not sent.
    bool SetTime(int nTimeFormat, int nDateFormat, const QDateTime& when = {});

    // Users. A record read whose first 32-bit is 0 means no such user.
    bool EraseUsers();
    bool ReadUserById(quint32 dwId, quint8* pRecord);
    bool ReadUser(int nSlot, quint8* pRecord);
    bool WriteUser(int nSlot, const quint8* pRecord);

    // Measurement protocols.
    bool EraseProtocols();
    bool ReadProtocolById(quint32 dwId, quint8* pRecord);
    bool ReadProtocol(int nSlot, quint8* pRecord);
    bool WriteProtocol(int nSlot, const quint8* pRecord);

    // Test results (the first stored record numbered at least dwNumber; 0 in the reply's first
    // 32-bit when there is none) and the sample work list.
    bool EraseResults();
    bool ReadResult(quint32 dwNumber, quint8* pRecord);
    bool ReadResultSlot(int nSlot, quint8* pRecord);
    bool ResultsRequest0404(quint16 wValue);
    bool EraseWorklist();
    bool WriteWorklist(const quint8* pRecord);

    // Barcode pass-through: the Unit's outcome code (0 processed) on true.
    bool SendBarcode(const QString& strText, quint8& outcome);
    static QString BarcodeOutcomeText(int nOutcome);
    bool ReadRecord0601(quint8* pRecord16);
    bool ReadRecord0602(quint8 byIndex, quint8* pRecord17);

    // System requests; nTimeout 0 sends without a reply.
    bool SystemRequest(quint8 bySub, quint8 b, quint16 c, quint32 d, quint32* pResult, int nTimeout,
                       int nAttempts);
    bool FirmwareChecksum(quint32& dwChecksum);
    bool ReaderRequest(quint8 byCode, quint16 wIndex, quint32 dwValue, quint32& dwResult);
    bool WifiModule(quint32& dwResult, quint8 b = 0, quint32 d = 0);
    bool EnterLoader();
    // Restarts the Unit, waits nWaitMs, then waits up to 20 s for it to answer again.
    bool RestartUnit(int nWaitMs);
    bool WaitForReader(int nTimeLimitMs);
    bool ReadReaderConfig(quint32 (&adwWords)[kQ47ReaderConfigWords]);
    bool ReadVersions(SQ47Versions& versions);
    // The Wi-Fi module's configuration through a USB Unit: nLength bytes of pData go out; on
    // true the reply's data (at most nBufferSize bytes) is in pData and its length in nLength.
    bool WifiConfig(quint8 byStep, quint32 dwValue, quint8* pData, int& nLength, int nBufferSize,
                    int nUnitWaitSeconds, quint32* pReplyValue = nullptr);

    // Streams and images.
    bool Screenshot(QImage& image, CW32Progress* pProgress = nullptr, int nBar = 0);
    // One reader image step; true when the Unit accepted it.
    bool ReaderImage(quint8 byStep, quint16 wOffset, const quint8* pData, int nLength);
    bool ProgramReader(const QByteArray& image);
    // One Wi-Fi image step; *pReply gets the Unit's answer byte (step 0: 0 = nothing needed).
    bool WifiImage(quint8 byStep, quint32 a, quint32 b, const quint8* pData, int nLength,
                   quint8* pReply = nullptr);
    // Programs one region: begin, its 512-byte blocks (all-0xFF blocks skipped), end with the
    // 32 check bytes of the region.
    bool WifiImageRegion(int nRegion, quint32 dwAddress, const QByteArray& data,
                         const quint8* pCheck);

    static quint32 RecordId(const quint8* pRecord) { return Q47Get32(pRecord); }

private:
    bool Exchange(quint16 wType, const quint8* pRequest, int nRequest, quint8* pReply, int nReply,
                  int nTimeout = 2, int nAttempts = 3);
    bool ReadByNumber(quint16 wType, quint32 dwNumber, quint8* pRecord, int nSize);
    bool ReadBySlot(quint16 wType, int nSlot, quint8* pRecord, int nSize);
    bool WriteSlot(quint16 wType, int nSlot, const quint8* pRecord, int nSize);
    bool DecodeScreen(QImage& image, const quint8* pPalette, CW32Progress* pProgress, int nBar);

    std::unique_ptr<UnitLink> m_link;
};
