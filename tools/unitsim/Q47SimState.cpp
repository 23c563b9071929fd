/*
 * Turns a device's Unit into one JSON object for outside inspection. StateOf gathers the
 * connection paths, the fault state and the record sections, leaving the decoding of records to
 * the Decode functions it calls. The helpers here shape the lists: slot tables drop empty slots,
 * and results pair each result record with its kinetic continuations. They also turn the clock,
 * the software counters and the command log into nested objects.
 */
#include "Q47SimState.h"

#include "Q47SimCommandTable.h"
#include "Q47SimDevice.h"
#include "Q47SimFrame.h"
#include "Q47SimRecords.h"

#include <QJsonArray>

namespace Q47Sim {

namespace {
// Works for any fixed-slot table by taking its decoder as a parameter. Each kept object gets its
// table index as "slot", so positions stay known after empty slots are dropped.
template <typename Decode> QJsonArray SlotList(const QVector<QByteArray>& slotList, Decode decode) {
    QJsonArray out;
    for (int i = 0; i < slotList.size(); ++i) {
        // A slot counts as empty only when every byte is zero. The word test at offset 0 avoids
        // counting bytes in slots that are plainly in use.
        if (GetU32(slotList[i], 0) == 0 && slotList[i].count('\0') == slotList[i].size())
            continue; // an empty slot
        QJsonObject o = decode(slotList[i]);
        o.insert("slot", i);
        out.append(o);
    }
    return out;
}

// m_results is ordered by record number, so each continuation comes right after the result it
// belongs to.
QJsonArray Results(const SQ47SimUnit& unit) {
    QJsonArray out;
    int nMissing = 0; // readings still to come in continuation records
    for (const auto& [nNumber, record] : unit.m_results) {
        // A type byte at offset 4 of kKineticBase or more marks a continuation. It is decoded with
        // however many readings are still owed, capped at 30. A result of 75 readings gives
        // continuations of 30, 30 and 15. A continuation with no result before it gets 0.
        if (GetU8(record, 4) >= kKineticBase) {
            const int nHere = qMin(nMissing, kReadingsPerContinuation);
            out.append(DecodeContinuation(record, nHere));
            nMissing -= nHere;
        } else {
            out.append(DecodeResult(record));
            // The result's word at offset 5 is the number of readings its continuations carry.
            nMissing = GetU16(record, 5);
        }
    }
    return out;
}

QJsonObject Clock(const SQ47SimUnit& unit) {
    const QDateTime now = unit.Clock();
    // "setTo" is an empty string until the clock has been set. "now" always comes from Clock(),
    // which runs on from the base.
    return {{"set", unit.m_bClockSet},
            {"setTo", unit.m_bClockSet ? unit.m_clockBase.toString("yyMMddhhmm") : QString()},
            {"now", now.toString("yyMMddhhmm")},
            {"iso", now.toString(Qt::ISODate)},
            {"timeFormat", unit.m_nTimeFormat},
            {"dateFormat", unit.m_nDateFormat}};
}

QJsonArray Log(const SQ47SimUnit& unit) {
    QJsonArray out;
    for (const auto& entry : unit.m_log) {
        QJsonObject o{{"type", entry.m_wType},
                      {"typeHex", TypeHex(entry.m_wType)},
                      {"name", CommandName(entry.m_wType)},
                      {"size", entry.m_nSize},
                      {"via", entry.m_strVia},
                      {"head", QString::fromLatin1(HexOf(entry.m_head))}};
        // Only arguments of 1, 2 or 4 bytes are shown as a number, read from the start of the
        // logged head. The 4-byte value goes through qint64 so that values of 2^31 or more stay
        // positive in JSON.
        if (entry.m_nSize == 1 || entry.m_nSize == 2 || entry.m_nSize == 4)
            o.insert("value", entry.m_nSize == 4   ? static_cast<qint64>(GetU32(entry.m_head, 0))
                              : entry.m_nSize == 2 ? GetU16(entry.m_head, 0)
                                                   : GetU8(entry.m_head, 0));
        if (entry.m_nSub >= 0) o.insert("sub", entry.m_nSub);
        if (entry.m_nTimeout >= 0) o.insert("timeout", entry.m_nTimeout);
        if (!entry.m_strFault.isEmpty()) o.insert("fault", entry.m_strFault);
        out.append(o);
    }
    return out;
}

QJsonObject Software(const SQ47SimUnit& unit) {
    QJsonArray config;
    for (quint32 dwWord : unit.m_adwReaderConfig)
        config.append(static_cast<qint64>(dwWord));
    // Every 32-bit value is widened to qint64 for the same reason, since QJsonValue has no
    // unsigned 32-bit constructor.
    return {{"firmware", static_cast<qint64>(unit.m_dwFirmware)},
            {"firmwareChecksum", static_cast<qint64>(unit.m_dwFirmwareChecksum)},
            {"reader", static_cast<qint64>(unit.m_dwReader)},
            {"readerChecksum", static_cast<qint64>(unit.m_dwReaderChecksum)},
            {"readerConfig", config},
            {"loaderEntries", unit.m_nLoaderEntries},
            {"restarts", unit.m_nRestarts},
            {"readerImageBlocks", unit.m_nReaderImageBlocks},
            {"wifiImageBlocks", unit.m_nWifiImageBlocks},
            {"wifiRegions", unit.m_nWifiRegions},
            {"wifiNeedsUpdate", unit.m_bWifiNeedsUpdate},
            {"mainPrograms", unit.m_nMainPrograms},
            {"readerPrograms", unit.m_nReaderPrograms},
            {"wifiPrograms", unit.m_nWifiPrograms},
            {"unplugged", unit.m_bUnplugged}};
}

QString BarcodeMode(EQ47SimBarcodeMode eMode) {
    switch (eMode) {
    case EQ47SimBarcodeMode::None:
        return "none";
    case EQ47SimBarcodeMode::NoMatch:
        return "nomatch";
    // Expected, and any other value, reports "expected".
    default:
        return "expected";
    }
}
} // namespace

QJsonObject StateOf(const CQ47SimDevice& device) {
    const SQ47SimUnit& unit = device.Unit();
    // The decoded Wi-Fi record gets the "module" flag added, because that flag is kept outside the
    // record bytes.
    QJsonObject wifi = DecodeWifi(unit.m_wifiConfig);
    wifi.insert("module", unit.m_bWifiModule);
    QJsonArray worklist;
    for (const auto& entry : unit.m_worklist)
        worklist.append(DecodeWorklist(entry));
    return {{"serial", static_cast<qint64>(unit.m_dwSerial)},
            {"serialText", unit.SerialText()},
            {"bridge", unit.m_strBridge},
            {"usb", device.PtyPath()},
            {"link", device.LinkPath()},
            {"http", device.HttpAddress()},
            {"identity", DecodeIdentity(unit.m_identity)},
            {"settings", DecodeSettings(unit.m_settings)},
            {"users", SlotList(unit.m_users, DecodeUser)},
            {"protocols", SlotList(unit.m_protocols, DecodeProtocol)},
            {"results", Results(unit)},
            {"worklist", worklist},
            {"clock", Clock(unit)},
            {"wifi", wifi},
            {"software", Software(unit)},
            {"barcode", QJsonObject{{"mode", BarcodeMode(unit.m_eBarcode)},
                                    {"received", QJsonArray::fromStringList(unit.m_barcodes)}}},
            {"pcLink", QJsonObject{{"on", unit.m_bLinkOn},
                                   {"begins", unit.m_nLinkBegins},
                                   {"ends", unit.m_nLinkEnds}}},
            {"resultsErased", unit.m_nResultsErased},
            {"screenshots", unit.m_nScreenshots},
            {"rejected", unit.m_nRejected},
            {"silent", device.Faults().IsSilent()},
            {"faults", QJsonArray::fromStringList(device.Faults().Texts())},
            {"log", Log(unit)}};
}

} // namespace Q47Sim
