/*
 * Turns each non-USB row of the Units table into a router endpoint, named from its serial number
 * and addressed by the first entry of its semicolon-separated Address.
 */
#include "unit/ops/UnitEndpoints.h"

#include "db/W32DatabaseTable.h"

namespace {
constexpr int kAddressParts = 5; // IP address, subnet mask, gateway, router SSID, password
}

QList<CQ47CommsDevice> UnitWifiEndpoints(const CW32DatabaseTable& units) {
    QList<CQ47CommsDevice> endpoints;
    for (int nRecord = 0; nRecord < units.GetRecordCount(); ++nRecord) {
        const int nKind = units.GetNumber(nRecord, QStringLiteral("Connectivity"));
        // Any Connectivity value other than USB, including an unknown one, yields an endpoint.
        if (nKind == CQ47CommsDevice::kUsb) continue;
        CQ47CommsDevice device;
        device.m_nKind = nKind;
        // The serial is zero-padded to six digits, so 1234 becomes 001234.
        device.m_strName = QString::asprintf(
            "KA-ROVA/%06d", W32ToInt(units.GetValue(nRecord, QStringLiteral("SerialNumber"))));
        QStringList parts = units.GetValue(nRecord, QStringLiteral("Address")).split(';');
        // Pads a short list with empty entries or cuts a long one to the five address fields.
        parts.resize(kAddressParts);
        device.m_strAddress = parts[0].trimmed();
        endpoints.append(device);
    }
    return endpoints;
}
