/*
 * Turns one JSON description of a Unit into an SQ47SimUnitPlan. BuildUnit makes a fresh
 * SQ47SimUnit and runs four steps in order: transport and faults, identity and firmware numbers,
 * options, then the stores. It stops at the first step that sets an error text. Absent keys and
 * numbers that are not whole fall back to defaults, and hex records that FromHex leaves empty are
 * replaced by built defaults. Users, protocols and results come from the description when given as
 * arrays, otherwise from a seeded generator.
 */
#include "Q47SimBuild.h"

#include "Q47SimFrame.h"
#include "Q47SimGenerate.h"
#include "Q47SimRecords.h"
#include "Q47SimScreen.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <limits>

namespace Q47Sim {

namespace {
// Reader configuration used word for word only when the description gives no readerConfig or an
// empty one.
const quint32 s_adwReaderConfig[kReaderConfigWords] = {0x0103, 2200, 2350, 2400, 180,   60,
                                                       15,     1,    0,    0,    0x5A5A};

// Reads a whole JSON number. A missing key, a string such as "5" or a fraction such as 5.5 all
// give llDefault, since toInteger returns the default for anything but an integral double.
qint64 Int(const QJsonObject& o, const char* pszKey, qint64 llDefault) {
    const QJsonValue v = o.value(QLatin1String(pszKey));
    return v.isDouble() ? v.toInteger(llDefault) : llDefault;
}

// Zeroed identity record: revision at 0, model at 1, serial at 3, build date at 7 to 9, OEM at 15,
// text at 16; bytes 10 to 14 stay zero.
QByteArray DefaultIdentity(quint32 dwSerial, int nOem) {
    QByteArray r(kIdentitySize, '\0');
    PutU8(r, 0, 2);       // hardware revision
    PutU16(r, 1, 0x0047); // model
    PutU32(r, 3, dwSerial);
    PutU8(r, 7, 21); // built: year - 2000, month, day
    PutU8(r, 8, 6);
    PutU8(r, 9, 14);
    PutU8(r, 15, static_cast<quint8>(nOem));
    PutText(r, 16, 16, "PQ47-LUM");
    return r;
}

QByteArray DefaultSettings(const QString& strName) {
    QByteArray r(kSettingsSize, '\0');
    PutU8(r, 0, 1); // record version
    PutText(r, 1, 31, strName.toLatin1());
    PutU8(r, 32, 80); // backlight %, sleep minutes, beeper, language: the Unit's own
    PutU8(r, 33, 5);
    PutU8(r, 34, 1);
    PutU8(r, 35, 0);
    return r;
}

QByteArray DefaultWifi() {
    QByteArray c(kWifiConfigSize, '\0');
    PutText(c, 0, 16, "PQ47-WIFI");
    PutText(c, 20, 12, "2.1.0");
    PutU32(c, 106, 2048);
    return c;
}

// SlotList listed in the description ("slot" optional) or a generated count.
template <typename Build>
bool FillSlots(const QJsonArray& items, QVector<QByteArray>& slotList, Build build,
               QString* pstrError) {
    for (int i = 0; i < items.size(); ++i) {
        const QJsonObject item = items[i].toObject();
        // An item without "slot" goes to its own position, so [{}, {}] fills slots 0 and 1, and in
        // [{}, {"slot": 0}] the later item wins slot 0. One slot outside the list's size fails the
        // whole build.
        const int nSlot = static_cast<int>(Int(item, "slot", i));
        if (nSlot < 0 || nSlot >= slotList.size()) {
            *pstrError = QStringLiteral("slot %1 is out of range").arg(nSlot);
            return false;
        }
        slotList[nSlot] = build(item);
    }
    return true;
}

bool SetTransport(const QJsonObject& d, SQ47SimUnitPlan* pPlan, QString* pstrError) {
    const QString strHttp = d.value("http").toString();
    // USB defaults to on only when no HTTP address is given, so a description with an HTTP address
    // and no "usb" key gets HTTP alone.
    pPlan->m_bUsb = d.value("usb").toBool(strHttp.isEmpty());
    if (!strHttp.isEmpty()) {
        const int nColon = static_cast<int>(strHttp.lastIndexOf(':'));
        bool bOk = true;
        pPlan->m_strHttpAddress = nColon < 0 ? strHttp : strHttp.left(nColon);
        const uint uPort = nColon < 0 ? 80 : strHttp.mid(nColon + 1).toUInt(&bOk);
        if (!bOk || uPort > 65535) {
            *pstrError = QStringLiteral("bad HTTP address %1").arg(strHttp);
            return false;
        }
        pPlan->m_wHttpPort = static_cast<quint16>(uPort);
    }
    pPlan->m_nPaceBaud = static_cast<int>(Int(d, "pace", 0));
    for (const auto& fault : d.value("faults").toArray())
        if (!pPlan->m_faults.Add(fault, pstrError)) return false;
    return true;
}

bool SetIdentity(const QJsonObject& d, SQ47SimUnit& unit, QString* pstrError) {
    const qint64 llSerial = Int(d, "serial", 123);
    // The JSON number is 64-bit, so both ends are checked before narrowing to 32 bits.
    if (llSerial < 0 || llSerial > 0xFFFFFFFFLL) {
        *pstrError = QStringLiteral("serial number out of range");
        return false;
    }
    unit.m_dwSerial = static_cast<quint32>(llSerial);
    unit.m_strBridge =
        d.value("bridgeName").toString(QStringLiteral("KA-ROVA/") + unit.SerialText());
    // The bridge name is what the device later passes to the pseudo-terminal's Open with the USB
    // directory. Empty, ".", ".." and names with whitespace or NUL are refused.
    if (unit.m_strBridge.isEmpty() || unit.m_strBridge == "." || unit.m_strBridge == ".." ||
        unit.m_strBridge.contains(QRegularExpression(QStringLiteral("[\\s\\x00]")))) {
        *pstrError = QStringLiteral("bad bridge name \"%1\"").arg(unit.m_strBridge);
        return false;
    }
    unit.m_identity = FromHex(d.value("identityHex"), kIdentitySize);
    if (unit.m_identity.isEmpty())
        unit.m_identity = DefaultIdentity(unit.m_dwSerial, static_cast<int>(Int(d, "oem", 0)));
    unit.m_settings = FromHex(d.value("settingsHex"), kSettingsSize);
    if (unit.m_settings.isEmpty())
        unit.m_settings =
            DefaultSettings(d.value("name").toString(QStringLiteral("Unit ") + unit.SerialText()));
    unit.m_dwFirmware = static_cast<quint32>(Int(d, "firmware", 106));
    unit.m_dwFirmwareChecksum = static_cast<quint32>(Int(d, "firmwareChecksum", 0));
    unit.m_dwReader = static_cast<quint32>(Int(d, "reader", 103));
    unit.m_dwReaderChecksum = static_cast<quint32>(Int(d, "readerChecksum", 0));
    unit.m_dwUpdateFirmware = static_cast<quint32>(Int(d, "updateFirmware", 106));
    unit.m_dwUpdateReader = static_cast<quint32>(Int(d, "updateReader", 103));
    unit.m_bWifiNeedsUpdate = d.value("wifiUpdate").toBool(false);
    for (const auto& fault : d.value("loaderFaults").toArray())
        unit.m_loaderFaults << fault.toString();
    // No array or an empty one gives the whole default table. A shorter array is padded with
    // zeros, so [5, 6] gives 5, 6, 0, 0 and so on, and entries past kReaderConfigWords are
    // ignored.
    const QJsonArray config = d.value("readerConfig").toArray();
    for (int i = 0; i < kReaderConfigWords; ++i)
        unit.m_adwReaderConfig[i] = i < config.size()
                                        ? static_cast<quint32>(config[i].toInteger())
                                        : (config.isEmpty() ? s_adwReaderConfig[i] : 0);
    return true;
}

bool SetOptions(const QJsonObject& d, SQ47SimUnit& unit, QString* pstrError) {
    unit.m_bWifiModule = d.value("wifiModule").toBool(true);
    unit.m_wifiConfig = FromHex(d.value("wifiHex"), kWifiConfigSize);
    if (unit.m_wifiConfig.isEmpty()) unit.m_wifiConfig = DefaultWifi();
    ApplyWifi(unit.m_wifiConfig, d.value("wifi").toObject());
    const QString strBarcode = d.value("barcode").toString("expected");
    if (strBarcode == "expected")
        unit.m_eBarcode = EQ47SimBarcodeMode::Expected;
    else if (strBarcode == "none")
        unit.m_eBarcode = EQ47SimBarcodeMode::None;
    else if (strBarcode == "nomatch")
        unit.m_eBarcode = EQ47SimBarcodeMode::NoMatch;
    else {
        *pstrError = QStringLiteral("barcode mode must be expected, none or nomatch");
        return false;
    }
    unit.m_nBarcodeMaxLength = static_cast<int>(Int(d, "barcodeMaxLength", 50));
    unit.m_nTimeFormat = static_cast<int>(Int(d, "timeFormat", 0));
    unit.m_nDateFormat = static_cast<int>(Int(d, "dateFormat", 0));
    unit.m_palette = DefaultPalette();
    // The default screen depends on the serial, which SetIdentity must have set before this runs.
    unit.m_screen = DefaultScreen(unit.m_dwSerial);
    return true;
}

bool SetStores(const QJsonObject& d, SQ47SimUnit& unit, QString* pstrError) {
    CQ47SimGenerator generator(static_cast<quint32>(Int(d, "seed", 1)), unit.Clock());
    // nKinetic goes to the result generator, and any positive value also sets the protocol
    // generator's flag.
    const int nKinetic = static_cast<int>(Int(d, "kinetic", 2));
    const QJsonArray users = d.value("users").isArray()
                                 ? d.value("users").toArray()
                                 : generator.Users(static_cast<int>(Int(d, "users", 5)));
    const QJsonArray protocols =
        d.value("protocols").isArray()
            ? d.value("protocols").toArray()
            : generator.Protocols(static_cast<int>(Int(d, "protocols", 4)), nKinetic > 0);
    // Users and protocols are stored before results, and generated results are drawn from these
    // same arrays.
    if (!FillSlots(users, unit.m_users, BuildUser, pstrError) ||
        !FillSlots(protocols, unit.m_protocols, BuildProtocol, pstrError))
        return false;
    const QJsonArray results =
        d.value("results").isArray()
            ? d.value("results").toArray()
            : generator.Results(static_cast<int>(Int(d, "results", 12)), nKinetic,
                                static_cast<qint32>(Int(d, "firstNumber", 1)), users, protocols);
    // A result without "number" or "hex" takes nNext, the number after the last record stored.
    // With firstNumber 1, results [{}, {"number": 10}, {}] are stored as 1, 10 and 11.
    qint32 nNext = static_cast<qint32>(Int(d, "firstNumber", 1));
    for (const auto& value : results) {
        // A listed result without a number follows the one before it.
        QJsonObject result = value.toObject();
        if (!result.contains("number") && !result.contains("hex")) result.insert("number", nNext);
        // BuildResult may give several records for one result. Each record's number is read from
        // its first four bytes and must be positive and not yet stored.
        for (const QByteArray& record : BuildResult(result)) {
            const qint32 nNumber = static_cast<qint32>(GetU32(record, 0));
            if (nNumber <= 0 || unit.m_results.count(nNumber)) {
                *pstrError =
                    QStringLiteral("result number %1 is not positive or not unique").arg(nNumber);
                return false;
            }
            unit.m_results[nNumber] = record;
            // Stops at the largest qint32 so nNext never overflows.
            if (nNumber < std::numeric_limits<qint32>::max()) nNext = nNumber + 1;
        }
    }
    for (const auto& entry : d.value("worklist").toArray())
        unit.m_worklist.append(BuildWorklist(entry.toObject()));
    return true;
}
} // namespace

bool BuildUnit(const QJsonObject& d, SQ47SimUnitPlan* pPlan, QString* pstrError) {
    // Each call replaces any earlier Unit in the plan; on failure the plan keeps the partly filled
    // Unit.
    pPlan->m_pUnit = std::make_unique<SQ47SimUnit>();
    SQ47SimUnit& unit = *pPlan->m_pUnit;
    // The && chain keeps this order and stops at the first false; SetOptions reads the serial that
    // SetIdentity sets.
    return SetTransport(d, pPlan, pstrError) && SetIdentity(d, unit, pstrError) &&
           SetOptions(d, unit, pstrError) && SetStores(d, unit, pstrError);
}

} // namespace Q47Sim
