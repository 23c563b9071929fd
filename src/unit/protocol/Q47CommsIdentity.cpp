// Link control, the Unit's identity and its settings.
#include "platform/W32Wait.h"
#include "unit/protocol/Q47Comms.h"

namespace {
// One second per ping with a single attempt, so a Unit that does not answer costs about a second
// per try.
constexpr int kPingTimeout = 1;
constexpr int kPingPaceMs = 1000;
} // namespace

bool CQ47Comms::Identify(quint32* pSerial, quint16* pFirmware, int nTimeout, int nAttempts) {
    quint8 reply[8];
    // The 8-byte reply carries the serial from offset 2 and the firmware level from offset 6.
    if (!Exchange(kQ47Identify, nullptr, 0, reply, sizeof reply, nTimeout, nAttempts)) return false;
    if (pSerial) *pSerial = Q47Get32(reply + 2);
    if (pFirmware) *pFirmware = Q47Get16(reply + 6);
    return true;
}

bool CQ47Comms::PcLink(bool bBegin) {
    const quint8 request = bBegin ? 1 : 0;
    const bool bOk = Exchange(kQ47PcLink, &request, 1, nullptr, 0);
    // The pause happens even when ending the link failed.
    if (!bBegin) W32Wait(1000); // the Unit leaves its link screen
    return bOk;
}

// Pings with short, single-attempt Identify calls until one answers or nTimeLimitMs passes. A full
// Identify with the default timeout and attempts then gives the result, so reaching the limit does
// not by itself mean failure.
bool CQ47Comms::WaitForUnit(int nTimeLimitMs) {
    const qint64 llStart = W32Millis();
    for (;;) {
        const qint64 llPing = W32Millis();
        if (Identify(nullptr, nullptr, kPingTimeout, 1)) break;
        const qint64 llNow = W32Millis();
        if (llNow - llStart >= nTimeLimitMs) break;
        // A link that fails at once (refused connection, lost port) is still pinged once a
        // second rather than as fast as it fails.
        const qint64 llRest =
            qMin(kPingPaceMs - (llNow - llPing), nTimeLimitMs - (llNow - llStart));
        // A failed wait ends the loop at once with false, without the final Identify.
        if (llRest > 0 && !W32Wait(static_cast<int>(llRest))) return false;
    }
    return Identify();
}

bool CQ47Comms::ReadIdentity(quint8* pRecord) {
    return Exchange(kQ47ReadIdentity, nullptr, 0, pRecord, kQ47IdentitySize);
}

bool CQ47Comms::WriteIdentity(const quint8* pRecord) {
    return Exchange(kQ47WriteIdentity, pRecord, kQ47IdentitySize, nullptr, 0);
}

bool CQ47Comms::ReadUnitSettings(quint8* pRecord) {
    return Exchange(kQ47ReadUnitSettings, nullptr, 0, pRecord, kQ47UnitSettingsSize);
}

bool CQ47Comms::WriteUnitSettings(const quint8* pRecord) {
    return Exchange(kQ47WriteUnitSettings, pRecord, kQ47UnitSettingsSize, nullptr, 0);
}

bool CQ47Comms::SetTime(int nTimeFormat, int nDateFormat, const QDateTime& when) {
    const QDateTime now = when.isValid() ? when : QDateTime::currentDateTime();
    // Seconds are not sent, and the year goes in one byte as its offset from 2000. The two format
    // codes are passed through unchanged.
    const quint8 request[7] = {static_cast<quint8>(now.time().hour()),
                               static_cast<quint8>(now.time().minute()),
                               static_cast<quint8>(now.date().day()),
                               static_cast<quint8>(now.date().month()),
                               static_cast<quint8>(now.date().year() - 2000),
                               static_cast<quint8>(nTimeFormat),
                               static_cast<quint8>(nDateFormat)};
    return Exchange(kQ47SetTime, request, sizeof request, nullptr, 0);
}
