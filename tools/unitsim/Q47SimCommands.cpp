/*
 * Emulates the Unit's firmware. Handle switches on the frame's TYPE and calls a small handler that
 * reads or changes the SQ47SimUnit and returns a reply: a frame, nothing, or a raw stream.
 * Refusals are frames typed 0xFF00 plus an error number, with a zero-filled payload of the
 * command's reply size. The image and barcode handlers instead report failure in an ordinary reply
 * byte. Handlers read fixed payload offsets without checking the payload length.
 */
#include "Q47SimCommands.h"

#include "Q47SimCommandTable.h"
#include "Q47SimScreen.h"

#include <algorithm>
#include <iterator>

namespace Q47Sim {

namespace {
// Error numbers of a refusal: a slot or value out of range, a request the Unit cannot serve now.
constexpr quint8 kErrRange = 2;
constexpr quint8 kErrState = 3;

SQ47SimReply Ok(quint16 wType, const QByteArray& payload = {}) {
    return {SQ47SimReply::Frame, wType, payload};
}

// READ_USER refused with kErrRange becomes type 0xFF02 with 63 zero bytes; PC_LINK, whose reply
// size is 0, gets an empty payload.
SQ47SimReply Refuse(quint16 wType, quint8 byError) {
    const SQ47SimCommandInfo* pInfo = FindCommand(wType);
    const int nSize = pInfo && pInfo->m_nReplySize > 0 ? pInfo->m_nReplySize : 0;
    return {SQ47SimReply::Frame, static_cast<quint16>(0xFF00 | byError), QByteArray(nSize, '\0')};
}

QByteArray U32(quint32 dwValue) {
    QByteArray payload(4, '\0');
    PutU32(payload, 0, dwValue);
    return payload;
}

// ---- link control and identity ----

SQ47SimReply Identify(SQ47SimUnit& unit, const SQ47SimFrame&) {
    QByteArray payload(8, '\0');
    PutU16(payload, 0, 0x0047); // model code
    PutU32(payload, 2, unit.m_dwSerial);
    PutU16(payload, 6, static_cast<quint16>(unit.m_dwFirmware));
    return Ok(kIdentify, payload);
}

SQ47SimReply PcLink(SQ47SimUnit& unit, const SQ47SimFrame& f) {
    const quint8 byBegin = GetU8(f.m_payload, 0);
    // 0 ends the link and 1 begins it; anything else is refused without changing state.
    if (byBegin > 1) return Refuse(kPcLink, kErrRange);
    unit.m_bLinkOn = byBegin == 1;
    ++(byBegin ? unit.m_nLinkBegins : unit.m_nLinkEnds);
    return Ok(kPcLink);
}

SQ47SimReply SetTime(SQ47SimUnit& unit, const SQ47SimFrame& f) {
    const QByteArray& p = f.m_payload;
    // Hour at byte 0, minute 1, day 2, month 3, year minus 2000 at 4. Format bytes 5 and 6 are
    // signed, so 0xFF reads as -1. An impossible date or time is refused, as is a time format
    // outside -1..1 or a date format outside -1..2.
    const QDate date(2000 + GetU8(p, 4), GetU8(p, 3), GetU8(p, 2));
    const QTime time(GetU8(p, 0), GetU8(p, 1));
    const int nTime = static_cast<qint8>(GetU8(p, 5));
    const int nDate = static_cast<qint8>(GetU8(p, 6));
    if (!date.isValid() || !time.isValid() || nTime < -1 || nTime > 1 || nDate < -1 || nDate > 2)
        return Refuse(kSetTime, kErrRange);
    unit.m_clockBase = QDateTime(date, time);
    unit.m_llClockSetAtMs = QDateTime::currentMSecsSinceEpoch();
    unit.m_bClockSet = true;
    unit.m_nTimeFormat = nTime;
    unit.m_nDateFormat = nDate;
    return Ok(kSetTime);
}

// ---- users and protocols ----

template <typename SlotList> int FindByUid(const SlotList& slotList, quint32 dwUid) {
    if (dwUid == 0) return -1;
    for (int i = 0; i < slotList.size(); ++i)
        if (GetU32(slotList[i], 0) == dwUid) return i;
    return -1;
}

SQ47SimReply ReadById(const QVector<QByteArray>& slotList, const SQ47SimFrame& f, int nSize) {
    const int nSlot = FindByUid(slotList, GetU32(f.m_payload, 0));
    // An unknown id is answered with an all-zero record of the command's size, not a refusal.
    return Ok(f.m_wType, nSlot < 0 ? QByteArray(nSize, '\0') : slotList[nSlot]);
}

SQ47SimReply ReadSlot(const QVector<QByteArray>& slotList, const SQ47SimFrame& f) {
    const int nSlot = GetU16(f.m_payload, 0);
    return nSlot < slotList.size() ? Ok(f.m_wType, slotList[nSlot]) : Refuse(f.m_wType, kErrRange);
}

SQ47SimReply WriteSlot(QVector<QByteArray>& slotList, const SQ47SimFrame& f) {
    const int nSlot = GetU16(f.m_payload, 0);
    if (nSlot >= slotList.size()) return Refuse(f.m_wType, kErrRange);
    // The record is what follows the 2-byte slot number: 63 bytes for a user (65 - 2) and 767 for
    // a protocol (769 - 2).
    slotList[nSlot] = f.m_payload.mid(2);
    return Ok(f.m_wType);
}

SQ47SimReply Erase(QVector<QByteArray>& slotList, quint16 wType) {
    for (auto& slot : slotList)
        slot.fill('\0');
    return Ok(wType);
}

// ---- results and work list ----

SQ47SimReply ReadResult(SQ47SimUnit& unit, const SQ47SimFrame& f) {
    const qint32 nFrom = static_cast<qint32>(GetU32(f.m_payload, 0));
    // Returns the first stored result numbered at or above the request, or a zero record when
    // there is none.
    const auto it = unit.m_results.lower_bound(nFrom);
    if (it == unit.m_results.end()) return Ok(kReadResult, QByteArray(kResultSize, '\0'));
    // Handing over a test hands over its continuations with it.
    qint32 nLast = it->first;
    // Following records whose byte 4 is at least kKineticBase count as handed over too. With 5,
    // then 6 and 7 so marked, then 8 not, a request for 5 returns 5 and raises the mark to 7, so a
    // later erase keeps 8.
    for (auto next = std::next(it);
         next != unit.m_results.end() && GetU8(next->second, 4) >= kKineticBase; ++next)
        nLast = next->first;
    unit.m_nHandedOver = qMax(unit.m_nHandedOver, nLast);
    return Ok(kReadResult, it->second);
}

SQ47SimReply ReadResultSlot(SQ47SimUnit& unit, const SQ47SimFrame& f) {
    const int nSlot = GetU16(f.m_payload, 0);
    // Slots are positions in number order; past the end gives a zero record rather than a refusal.
    if (nSlot >= static_cast<int>(unit.m_results.size()))
        return Ok(kReadResultSlot, QByteArray(kResultSize, '\0'));
    return Ok(kReadResultSlot, std::next(unit.m_results.begin(), nSlot)->second);
}

SQ47SimReply EraseResults(SQ47SimUnit& unit, const SQ47SimFrame&) {
    // Only what was handed over goes; a test stored since then stays for the next upload.
    const auto end = unit.m_results.upper_bound(unit.m_nHandedOver);
    unit.m_nResultsErased += static_cast<int>(std::distance(unit.m_results.begin(), end));
    unit.m_results.erase(unit.m_results.begin(), end);
    return Ok(kEraseResults);
}

SQ47SimReply EraseWorklist(SQ47SimUnit& unit, const SQ47SimFrame&) {
    unit.m_worklist.clear();
    return Ok(kEraseWorklist);
}

SQ47SimReply WriteWorklist(SQ47SimUnit& unit, const SQ47SimFrame& f) {
    constexpr int kMaxWorklist = 1000;
    // At 1000 stored entries each further write is refused with kErrState.
    if (unit.m_worklist.size() >= kMaxWorklist) return Refuse(kWriteWorklist, kErrState);
    unit.m_worklist.append(f.m_payload);
    return Ok(kWriteWorklist);
}

// ---- barcode ----

SQ47SimReply Barcode(SQ47SimUnit& unit, const SQ47SimFrame& f) {
    const QByteArray text = GetText(f.m_payload, 1, 51);
    unit.m_barcodes.append(QString::fromLatin1(text));
    quint8 byOutcome = 0;
    // Outcome 0 accepts. Mode None gives 1 before any length check, then text over the limit gives
    // 3, then mode NoMatch gives 2. With limit 50, a 51-byte code in mode Expected gets 3.
    if (unit.m_eBarcode == EQ47SimBarcodeMode::None)
        byOutcome = 1;
    else if (text.size() > unit.m_nBarcodeMaxLength)
        byOutcome = 3;
    else if (unit.m_eBarcode == EQ47SimBarcodeMode::NoMatch)
        byOutcome = 2;
    return Ok(kBarcode, QByteArray(1, static_cast<char>(byOutcome)));
}

// ---- system requests and relays ----

SQ47SimReply Reader(SQ47SimUnit& unit, const SQ47SimFrame& f) {
    // Code at byte 1, index at 2, value at 4. Codes 0, 1 and 3 read version, checksum and word 0;
    // 80 writes word 0. Codes 82 and 81 read and write word index + 1, so index 0..9 reaches words
    // 1..10. Writes echo the value.
    const quint8 byCode = GetU8(f.m_payload, 1);
    const int nIndex = GetU16(f.m_payload, 2);
    const quint32 dwValue = GetU32(f.m_payload, 4);
    switch (byCode) {
    case 0:
        return Ok(kSystem, U32(unit.m_dwReader));
    case 1:
        return Ok(kSystem, U32(unit.m_dwReaderChecksum));
    case 3:
        return Ok(kSystem, U32(unit.m_adwReaderConfig[0]));
    case 82:
        return nIndex < 10 ? Ok(kSystem, U32(unit.m_adwReaderConfig[nIndex + 1]))
                           : Refuse(kSystem, kErrRange);
    case 80:
        unit.m_adwReaderConfig[0] = dwValue;
        return Ok(kSystem, U32(dwValue));
    case 81:
        if (nIndex >= 10) return Refuse(kSystem, kErrRange);
        unit.m_adwReaderConfig[nIndex + 1] = dwValue;
        return Ok(kSystem, U32(dwValue));
    default:
        return Refuse(kSystem, kErrRange);
    }
}

SQ47SimReply System(SQ47SimUnit& unit, const SQ47SimFrame& f) {
    // Sub-command in byte 0. Restart and loader entry only count and send no reply frame; the
    // screenshot answers with a raw stream.
    switch (GetU8(f.m_payload, 0)) {
    case kSysFirmwareChecksum:
        return Ok(kSystem, U32(unit.m_dwFirmwareChecksum));
    case kSysReaderRequest:
        return Reader(unit, f);
    case kSysWifiModule:
        return Ok(kSystem, U32(unit.m_bWifiModule ? 1 : 0));
    case kSysRestart:
        ++unit.m_nRestarts;
        return {SQ47SimReply::None, kSystem, {}};
    case kSysEnterLoader:
        ++unit.m_nLoaderEntries;
        return {SQ47SimReply::None, kSystem, {}};
    case kSysScreenshot:
        ++unit.m_nScreenshots;
        return {SQ47SimReply::Stream, kSystem, EncodeScreenStream(unit.m_palette, unit.m_screen)};
    default:
        return Refuse(kSystem, kErrRange);
    }
}

// Steps 0, 1, 2, the image (3), the image again to verify (4), and 0 to finish; anything out of
// order is refused, and the reader runs its new image only after a verified finish.
SQ47SimReply ReaderImage(SQ47SimUnit& unit, const SQ47SimFrame& f) {
    const quint8 byStep = GetU8(f.m_payload, 0);
    const int nOffset = GetU16(f.m_payload, 1);
    const int nLength = GetU8(f.m_payload, 3);
    const QByteArray refused(1, '\0');
    // Failure is an ordinary reply with byte 0 and success is byte 1; failure leaves the step
    // state untouched.
    if (byStep > 4 || nLength > kReaderBlock) return Ok(kReaderImage, refused);
    const int nLast = unit.m_nReaderStep;
    if (byStep <= 2) {
        // Step 0 is always accepted and restarts the sequence; steps 1 and 2 need the step just
        // before.
        const bool bInOrder = byStep == 0 ? true : nLast == byStep - 1;
        if (!bInOrder) return Ok(kReaderImage, refused);
        // A verified run ends on step 0 right after step 4 with the whole image sent. The update
        // reader version takes over, the checksum becomes the staged image's byte sum, and all
        // configuration words are cleared.
        if (byStep == 0 && nLast == 4 && unit.m_bReaderVerified &&
            unit.m_nReaderNext == kReaderImageSize) {
            unit.m_dwReader = unit.m_dwUpdateReader;
            quint32 dwSum = 0;
            for (char c : unit.m_readerStaged)
                dwSum += static_cast<quint8>(c);
            unit.m_dwReaderChecksum = dwSum;
            std::fill(std::begin(unit.m_adwReaderConfig), std::end(unit.m_adwReaderConfig), 0);
            ++unit.m_nReaderPrograms;
        }
        if (byStep == 2) {
            // Step 2 prepares a blank staged image of 0xFF bytes and clears any earlier verify
            // failure.
            unit.m_readerStaged = QByteArray(kReaderImageSize, '\xFF');
            unit.m_bReaderVerified = true;
        }
        unit.m_nReaderStep = byStep;
        return Ok(kReaderImage, QByteArray(1, '\1'));
    }
    // Steps 3 and 4 each carry the whole image, block after block from offset 0.
    const bool bStart =
        nLast == byStep - 1 && (byStep == 3 || unit.m_nReaderNext == kReaderImageSize);
    const int nWant = bStart ? 0 : unit.m_nReaderNext;
    if ((!bStart && nLast != byStep) || nOffset != nWant || nOffset + nLength > kReaderImageSize)
        return Ok(kReaderImage, refused);
    const QByteArray data = f.m_payload.mid(4, nLength);
    if (byStep == 3)
        unit.m_readerStaged.replace(nOffset, nLength, data);
    else if (unit.m_readerStaged.mid(nOffset, nLength) != data)
        unit.m_bReaderVerified = false;
    unit.m_nReaderStep = byStep;
    unit.m_nReaderNext = nOffset + nLength;
    ++unit.m_nReaderImageBlocks;
    return Ok(kReaderImage, QByteArray(1, '\1'));
}

SQ47SimReply WifiImage(SQ47SimUnit& unit, const SQ47SimFrame& f) {
    const quint8 byStep = GetU8(f.m_payload, 0);
    // Steps are not checked for order; with no module or nothing to update, every step answers 0.
    const bool bNeeds = unit.m_bWifiModule && unit.m_bWifiNeedsUpdate;
    if (byStep == 0 || byStep > 5 || !bNeeds) // step 0: whether the module needs anything
        return Ok(kWifiImage, QByteArray(1, byStep == 0 && bNeeds ? '\1' : '\0'));
    if (byStep == 3) ++unit.m_nWifiImageBlocks;
    if (byStep == 4) ++unit.m_nWifiRegions;
    if (byStep == 5) {
        unit.m_bWifiNeedsUpdate = false;
        ++unit.m_nWifiPrograms;
    }
    return Ok(kWifiImage, QByteArray(1, '\1'));
}

SQ47SimReply WifiConfig(SQ47SimUnit& unit, const SQ47SimFrame& f) {
    const quint8 byStep = GetU8(f.m_payload, 0);
    // Step 4 reads and step 5 writes the configuration, with the length at byte 5 and data from
    // byte 7. A failure is a 519-byte all-zero reply.
    const int nLength = GetU16(f.m_payload, 5);
    QByteArray reply(519, '\0');
    if (!unit.m_bWifiModule || (byStep != 4 && byStep != 5) ||
        (byStep == 5 && nLength > kWifiConfigSize))
        return Ok(kWifiConfig, reply); // status 0: failed
    if (byStep == 5) unit.m_wifiConfig.replace(0, nLength, f.m_payload.mid(7, nLength));
    // A successful reply carries status 1, the four bytes at offset 1 echoed back, the record
    // size, and the whole record from byte 7.
    PutU8(reply, 0, 1);
    PutU32(reply, 1, GetU32(f.m_payload, 1));
    PutU16(reply, 5, kWifiConfigSize);
    reply.replace(7, kWifiConfigSize, unit.m_wifiConfig);
    return Ok(kWifiConfig, reply);
}
} // namespace

SQ47SimReply Handle(SQ47SimUnit& unit, const SQ47SimFrame& f) {
    switch (f.m_wType) {
    case kIdentify:
        return Identify(unit, f);
    case kPcLink:
        return PcLink(unit, f);
    case kReadIdentity:
        return Ok(f.m_wType, unit.m_identity);
    case kWriteIdentity:
        unit.m_identity = f.m_payload;
        return Ok(f.m_wType);
    case kReadUnitSettings:
        return Ok(f.m_wType, unit.m_settings);
    case kWriteUnitSettings:
        unit.m_settings = f.m_payload;
        return Ok(f.m_wType);
    case kSetTime:
        return SetTime(unit, f);
    case kEraseUsers:
        return Erase(unit.m_users, f.m_wType);
    case kReadUserById:
        return ReadById(unit.m_users, f, kUserSize);
    case kReadUser:
        return ReadSlot(unit.m_users, f);
    case kWriteUser:
        return WriteSlot(unit.m_users, f);
    case kEraseProtocols:
        return Erase(unit.m_protocols, f.m_wType);
    case kReadProtocolById:
        return ReadById(unit.m_protocols, f, kProtocolSize);
    case kReadProtocol:
        return ReadSlot(unit.m_protocols, f);
    case kWriteProtocol:
        return WriteSlot(unit.m_protocols, f);
    case kEraseResults:
        return EraseResults(unit, f);
    case kReadResult:
        return ReadResult(unit, f);
    case kReadResultSlot:
        return ReadResultSlot(unit, f);
    case kResultControl:
        return Ok(f.m_wType);
    case kEraseWorklist:
        return EraseWorklist(unit, f);
    case kWriteWorklist:
        return WriteWorklist(unit, f);
    case kBarcode:
        return Barcode(unit, f);
    case kRead16:
        return Ok(f.m_wType, QByteArray(16, '\0'));
    case kRead17:
        return Ok(f.m_wType, QByteArray(17, '\0'));
    case kSystem:
        return System(unit, f);
    case kReaderImage:
        return ReaderImage(unit, f);
    case kWifiImage:
        return WifiImage(unit, f);
    case kWifiConfig:
        return WifiConfig(unit, f);
    // An unknown TYPE gets no answer at all.
    default:
        return {SQ47SimReply::None, f.m_wType, {}};
    }
}

} // namespace Q47Sim
