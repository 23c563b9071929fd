/*
 * Finds the Units that can be reached and opens one for the inherited protocol. USB Units come
 * from the CP2102 bridge enumeration and are listed before the Wi-Fi endpoints, and a Wi-Fi
 * endpoint whose name is already listed is dropped. OpenDevice closes whatever is open, builds the
 * link for the device's kind and hands it to SetLink. It records the device only when that
 * succeeds.
 */
#include "unit/protocol/Q47CommsRouter.h"

#include "platform/AppValues.h"
#include "platform/W32Prompt.h"
#include "unit/link/W32CP2102.h"
#include "unit/link/W32Comms.h"
#include "unit/link/WifiLink.h"

#include <algorithm>

CQ47CommsRouter::~CQ47CommsRouter() {
    CloseDevice();
}

bool CQ47CommsRouter::ListUsbUnits(QStringList& list, bool bShowMessage) {
    CW32CP2102 bridges(CW32CP2102::kProduct);
    bridges.EnumerateUnits(list, kUnitPrefix, true);
    // The message appears only when asked for and nothing was found.
    if (list.isEmpty() && bShowMessage) ShowNoUnitsMessage();
    return !list.isEmpty();
}

void CQ47CommsRouter::ShowNoUnitsMessage() {
    W32Message("There are no " + CAppValues::Get().m_strUnitName +
               " units connected to the computer's USB ports.\n\nPlease ensure that the unit is "
               "connected and that the USB Driver has been installed.");
}

bool CQ47CommsRouter::BuildUnitList(QList<CQ47CommsDevice>& list,
                                    const QList<CQ47CommsDevice>& wifiDevices) {
    QStringList usb;
    ListUsbUnits(usb, false);
    for (const QString& strName : usb)
        list.append({CQ47CommsDevice::kUsb, strName, {}});
    // Earlier Wi-Fi entries take part in the name check too, so of two endpoints with the same
    // name only the first is kept.
    for (const CQ47CommsDevice& device : wifiDevices) {
        // A Unit plugged in by USB is reached over USB.
        const bool bListed = std::any_of(list.begin(), list.end(), [&](const CQ47CommsDevice& d) {
            return d.m_strName == device.m_strName;
        });
        if (!bListed) list.append(device);
    }
    return !list.isEmpty();
}

bool CQ47CommsRouter::OpenDevice(const CQ47CommsDevice& device) {
    // After any failure below, the previous device is closed and the kind reads kNone.
    CloseDevice();
    if (device.m_nKind == CQ47CommsDevice::kUsb) {
        const QString strPort = CW32CP2102::FindPort(device.m_strName, CW32CP2102::kProduct);
        auto port = std::make_unique<CW32Comms>();
        // An empty port name, meaning no bridge with that name was found, fails before any setup.
        if (strPort.isEmpty() || !port->SetupComm(strPort, kBaudrate, kOutQueue, kInQueue))
            return false;
        SetLink(std::move(port));
    } else if (device.m_nKind == CQ47CommsDevice::kWifi) {
        auto wifi = std::make_unique<WifiLink>();
        if (!wifi->Open(device.m_strAddress)) return false;
        SetLink(std::move(wifi));
    } else {
        return false;
    }
    m_device = device;
    return true;
}

void CQ47CommsRouter::CloseDevice() {
    CloseLink();
    // Only the kind is reset; the name and address of the last device stay.
    m_device.m_nKind = CQ47CommsDevice::kNone;
}
