// System requests, the reader processor, the Wi-Fi module's configuration, barcodes and the
// small records of store 0x06.
#include "platform/AppValues.h"
#include "platform/W32Wait.h"
#include "unit/protocol/Q47Comms.h"

#include <cstring>

namespace {
// Timeouts in seconds.
constexpr int kChecksumTimeout = 5;
constexpr int kReaderTimeout = 12;
constexpr int kReaderAttempts = 2;
// Milliseconds allowed for the Unit to answer after a restart.
constexpr int kRestartWaitMs = 20000;
constexpr int kRetryPaceMs = 1000;
constexpr int kWifiConfigRequest = 520;
constexpr int kWifiConfigReply = 519;

// Keeps a polling loop to one try a second when tries fail (or answer "not yet") at once.
bool Pace(qint64 llTry, qint64 llStart, int nLimitMs) {
    const qint64 llNow = W32Millis();
    const qint64 llRest = qMin(kRetryPaceMs - (llNow - llTry), nLimitMs - (llNow - llStart));
    return llRest <= 0 || W32Wait(static_cast<int>(llRest));
}
} // namespace

bool CQ47Comms::SystemRequest(quint8 bySub, quint8 b, quint16 c, quint32 d, quint32* pResult,
                              int nTimeout, int nAttempts) {
    // Request layout: sub-command, b, 16-bit c at offset 2, 32-bit d at offset 4.
    quint8 request[8] = {bySub, b};
    Q47Put16(request + 2, c);
    Q47Put32(request + 4, d);
    quint8 reply[4] = {};
    // nTimeout 0 asks for no reply payload, so pResult is left untouched.
    const int nReply = nTimeout > 0 ? 4 : 0;
    if (!Exchange(kQ47System, request, sizeof request, reply, nReply, nTimeout, nAttempts))
        return false;
    if (pResult && nReply) *pResult = Q47Get32(reply);
    return true;
}

bool CQ47Comms::FirmwareChecksum(quint32& dwChecksum) {
    return SystemRequest(kQ47SubFirmwareChecksum, 0, 0, 0, &dwChecksum, kChecksumTimeout, 3);
}

bool CQ47Comms::ReaderRequest(quint8 byCode, quint16 wIndex, quint32 dwValue, quint32& dwResult) {
    // Reader requests get 12 seconds and two attempts.
    return SystemRequest(kQ47SubReaderRequest, byCode, wIndex, dwValue, &dwResult, kReaderTimeout,
                         kReaderAttempts);
}

bool CQ47Comms::WifiModule(quint32& dwResult, quint8 b, quint32 d) {
    // A single attempt, so a failure is reported without resending.
    return SystemRequest(kQ47SubWifiModule, b, 0, d, &dwResult, 2, 1);
}

bool CQ47Comms::EnterLoader() {
    const bool bOk = SystemRequest(kQ47SubEnterLoader, 0, 0, 0, nullptr, 0, 3);
    // The pause happens whether or not the request went out.
    W32Wait(1000);
    return bOk;
}

bool CQ47Comms::RestartUnit(int nWaitMs) {
    // The restart request expects no reply and its result is ignored; success is decided by
    // WaitForUnit.
    SystemRequest(kQ47SubRestart, 0, 0, 0, nullptr, 0, 3);
    if (!W32Wait(nWaitMs)) return false;
    return WaitForUnit(kRestartWaitMs);
}

// A version of 0 counts as the reader not ready yet, the same as a failed request. After the loop,
// one more read decides.
bool CQ47Comms::WaitForReader(int nTimeLimitMs) {
    const qint64 llStart = W32Millis();
    quint32 dwVersion = 0;
    for (;;) {
        const qint64 llTry = W32Millis();
        if (ReaderRequest(kQ47ReaderVersion, 0, 0, dwVersion) && dwVersion != 0) break;
        if (W32Millis() - llStart >= nTimeLimitMs) break;
        if (!Pace(llTry, llStart, nTimeLimitMs)) return false;
    }
    dwVersion = 0;
    return ReaderRequest(kQ47ReaderVersion, 0, 0, dwVersion) && dwVersion != 0;
}

bool CQ47Comms::ReadReaderConfig(quint32 (&adwWords)[kQ47ReaderConfigWords]) {
    // Word 0 comes from its own request and must be non-zero. Index c then fills word c + 1, so
    // with N words the indexes run from 0 to N-2.
    if (!ReaderRequest(kQ47ReaderConfig0, 0, 0, adwWords[0]) || adwWords[0] == 0) return false;
    for (int c = 0; c + 1 < kQ47ReaderConfigWords; ++c)
        if (!ReaderRequest(kQ47ReaderConfigWord, static_cast<quint16>(c), 0, adwWords[c + 1]))
            return false;
    return true;
}

bool CQ47Comms::ReadVersions(SQ47Versions& versions) {
    // Stops at the first failure. Fields after it keep the values they had.
    return Identify(&versions.m_dwSerial, &versions.m_wFirmware) &&
           FirmwareChecksum(versions.m_dwFirmwareChecksum) &&
           ReaderRequest(kQ47ReaderVersion, 0, 0, versions.m_dwReaderVersion) &&
           ReaderRequest(kQ47ReaderChecksum, 0, 0, versions.m_dwReaderChecksum);
}

bool CQ47Comms::WifiConfig(quint8 byStep, quint32 dwValue, quint8* pData, int& nLength,
                           int nBufferSize, int nUnitWaitSeconds, quint32* pReplyValue) {
    quint8 request[kWifiConfigRequest] = {byStep};
    // Request layout: step, 32-bit value at 1, 16-bit length at 5, data from 7 clamped to
    // kQ47WifiBlockSize, and the Unit's wait in seconds in the last byte.
    const int nSend = qBound(0, nLength, kQ47WifiBlockSize);
    Q47Put32(request + 1, dwValue);
    Q47Put16(request + 5, static_cast<quint16>(nSend));
    if (pData && nSend > 0) memcpy(request + 7, pData, nSend);
    request[519] = static_cast<quint8>(nUnitWaitSeconds);
    quint8 reply[kWifiConfigReply];
    if (!Exchange(kQ47WifiConfig, request, sizeof request, reply, sizeof reply,
                  nUnitWaitSeconds + 2, 3))
        return false;
    const int nReplyLength = Q47Get16(reply + 5);
    // A zero status byte, or a reply length over the caller's buffer or over one block, fails with
    // pData and nLength unchanged.
    if (reply[0] == 0 || nReplyLength > nBufferSize || nReplyLength > kQ47WifiBlockSize)
        return false;
    if (pData && nReplyLength > 0) memcpy(pData, reply + 7, nReplyLength);
    nLength = nReplyLength;
    if (pReplyValue) *pReplyValue = Q47Get32(reply + 1);
    return true;
}

bool CQ47Comms::SendBarcode(const QString& strText, quint8& outcome) {
    // The zeroed buffer supplies the terminator, since at most kQ47BarcodeMaxLength text bytes go
    // in after byte 0.
    quint8 request[2 + kQ47BarcodeMaxLength] = {}; // byte 0, then the text, NUL-terminated
    const QByteArray text = strText.left(kQ47BarcodeMaxLength).toLatin1();
    memcpy(request + 1, text.constData(), text.size());
    quint8 reply = 0;
    if (!Exchange(kQ47Barcode, request, sizeof request, &reply, 1)) return false;
    // The outcome is only written when the exchange succeeded.
    outcome = reply;
    return true;
}

QString CQ47Comms::BarcodeOutcomeText(int nOutcome) {
    const QString& strUnit = CAppValues::Get().m_strUnitName;
    switch (nOutcome) {
    case 0:
        return QStringLiteral("Successfully processed");
    case 1:
        return "The " + strUnit + " Unit was not expecting any barcode input data";
    case 2:
        return "No matching data was found on the " + strUnit + " Unit";
    case 3:
        return QStringLiteral("The barcode data was too long");
    default:
        return QString("Unknown barcode outcome %1").arg(nOutcome);
    }
}

bool CQ47Comms::ReadRecord0601(quint8* pRecord16) {
    // Fixed reply sizes of 16 and 17 bytes, the second selected by a one-byte index.
    return Exchange(kQ47Record0601, nullptr, 0, pRecord16, 16);
}

bool CQ47Comms::ReadRecord0602(quint8 byIndex, quint8* pRecord17) {
    return Exchange(kQ47Record0602, &byIndex, 1, pRecord17, 17);
}
