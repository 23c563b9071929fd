/*
 * Routes the byte traffic of the CQ47Comms base to one open device: a USB bridge's serial port
 * through the base class, or a Wifi unit through m_wifi. Over Wifi, Write only collects bytes in
 * m_tx, and Flush posts them and fills m_rx with the reply. The reads then take bytes from m_rx
 * without waiting, so Wifi callers must Flush between writing and reading. Unit lists join USB
 * bridges with the non-USB records of a units table, and a name already listed is not added again.
 */
#include "unit/link/Q47CommsRouter.h"

#include "db/W32DatabaseTable.h"
#include "platform/AppValues.h"
#include "platform/W32Prompt.h"
#include "unit/link/W32CP2102.h"

#include <algorithm>

namespace {
// The Address field is split on ';' and padded or cut to exactly this many parts, so parts[0]
// always exists.
constexpr int kAddressParts = 5; // IP address, subnet mask, gateway, router SSID, password
}

CQ47CommsRouter::~CQ47CommsRouter() {
    CloseDevice();
}

bool CQ47CommsRouter::ListUsbUnits(QStringList& list, bool bShowMessage) {
    CW32CP2102 bridges(CW32CP2102::kProduct);
    bridges.EnumerateUnits(list, kUnitPrefix, true);
    // The message is shown only when no unit was found and the caller asks for it.
    if (list.isEmpty() && bShowMessage) ShowNoUnitsMessage();
    return !list.isEmpty();
}

void CQ47CommsRouter::ShowNoUnitsMessage() {
    W32Message("There are no " + CAppValues::Get().m_strUnitName +
               " units connected to the computer's USB ports.\n\nPlease ensure that the unit is "
               "connected and that the USB Driver has been installed.");
}

bool CQ47CommsRouter::BuildUnitList(QList<CQ47CommsDevice>& list, const CW32DatabaseTable* pUnits) {
    QStringList usb;
    ListUsbUnits(usb, false);
    // USB units go in first, so AppendWifiUnits skips any record whose name is already listed.
    for (const QString& strName : usb)
        list.append({CQ47CommsDevice::kUsb, strName, {}});
    if (pUnits) AppendWifiUnits(list, *pUnits);
    // The list is not cleared first, so entries the caller already had also count toward the
    // result.
    return !list.isEmpty();
}

void CQ47CommsRouter::AppendWifiUnits(QList<CQ47CommsDevice>& list,
                                      const CW32DatabaseTable& units) {
    for (int nRecord = 0; nRecord < units.GetRecordCount(); ++nRecord) {
        const int nKind = units.GetNumber(nRecord, QStringLiteral("Connectivity"));
        // Only USB records are skipped, and every other connectivity kind is listed with its kind,
        // though OpenDevice opens only kUsb and kWifi.
        if (nKind == CQ47CommsDevice::kUsb) continue;
        CQ47CommsDevice device;
        device.m_nKind = nKind;
        // The serial number is zero-padded to six digits, so serial 42 becomes "KA-ROVA/000042".
        device.m_strName = QString::asprintf(
            "KA-ROVA/%06d", W32ToInt(units.GetValue(nRecord, QStringLiteral("SerialNumber"))));
        QStringList parts = units.GetValue(nRecord, QStringLiteral("Address")).split(';');
        parts.resize(kAddressParts);
        device.m_strAddress = parts[0].trimmed();
        // A Unit plugged in by USB is reached over USB.
        const bool bListed = std::any_of(list.begin(), list.end(), [&](const CQ47CommsDevice& d) {
            return d.m_strName == device.m_strName;
        });
        if (!bListed) list.append(device);
    }
}

bool CQ47CommsRouter::OpenDevice(const CQ47CommsDevice& device) {
    // The previous device is closed even when opening fails, and then the kind stays kNone.
    CloseDevice();
    if (device.m_nKind == CQ47CommsDevice::kUsb) {
        const QString strPort = CW32CP2102::FindPort(device.m_strName, CW32CP2102::kProduct);
        if (strPort.isEmpty() || !SetupComm(strPort, kBaudrate, kOutQueue, kInQueue)) return false;
    } else if (device.m_nKind == CQ47CommsDevice::kWifi) {
        if (!m_wifi.OpenServer(device.m_strAddress)) return false;
    } else {
        return false;
    }
    m_device = device;
    return true;
}

void CQ47CommsRouter::CloseDevice() {
    // With kind kNone neither transport is touched, but the buffers are still emptied.
    if (m_device.m_nKind == CQ47CommsDevice::kUsb) Close();
    if (m_device.m_nKind == CQ47CommsDevice::kWifi) m_wifi.CloseServer();
    m_tx.clear();
    m_rx.clear();
    m_device.m_nKind = CQ47CommsDevice::kNone;
}

bool CQ47CommsRouter::Write(const quint8* pData, int nLength) {
    switch (m_device.m_nKind) {
    case CQ47CommsDevice::kUsb:
        return CQ47Comms::Write(pData, nLength);
    case CQ47CommsDevice::kWifi:
        // Over Wifi, bytes only collect until Flush sends them, so the write always succeeds.
        m_tx.append(reinterpret_cast<const char*>(pData), nLength);
        return true;
    default:
        return false;
    }
}

void CQ47CommsRouter::Flush(int nTimeout) {
    if (m_device.m_nKind == CQ47CommsDevice::kUsb) CQ47Comms::Flush(nTimeout);
    // On USB, the base class flushes and the function returns here.
    if (m_device.m_nKind != CQ47CommsDevice::kWifi) return;
    // m_rx is emptied before the post so that only this reply is left to read. m_tx is emptied
    // afterwards whatever PostData returns.
    m_rx.clear();
    m_wifi.PostData(&m_tx, &m_rx, QString::asprintf("/post?timeout=%d", nTimeout), nTimeout);
    m_tx.clear();
}

bool CQ47CommsRouter::Purge() {
    switch (m_device.m_nKind) {
    case CQ47CommsDevice::kUsb:
        return CQ47Comms::Purge();
    case CQ47CommsDevice::kWifi:
        // Only the unread reply is dropped. Bytes waiting in m_tx stay for the next Flush.
        m_rx.clear();
        return true;
    default:
        return false;
    }
}

bool CQ47CommsRouter::ReadByte(quint8& byte, int& nRemainingMs) {
    switch (m_device.m_nKind) {
    case CQ47CommsDevice::kUsb:
        return CQ47Comms::ReadByte(byte, nRemainingMs);
    case CQ47CommsDevice::kWifi:
        // The whole reply is already here: no waiting.
        if (m_rx.isEmpty()) return false;
        byte = static_cast<quint8>(m_rx.at(0));
        m_rx.remove(0, 1);
        return true;
    default:
        return false;
    }
}

bool CQ47CommsRouter::ReadBytes(quint8* pBuffer, int nCount, int& nRemainingMs) {
    switch (m_device.m_nKind) {
    case CQ47CommsDevice::kUsb:
        return CQ47Comms::ReadBytes(pBuffer, nCount, nRemainingMs);
    case CQ47CommsDevice::kWifi:
        // This read is all or nothing: with fewer than nCount bytes left it returns false and
        // takes none. A count of 0 succeeds.
        if (nCount < 0 || m_rx.size() < nCount) return false;
        memcpy(pBuffer, m_rx.constData(), nCount);
        m_rx.remove(0, nCount);
        return true;
    default:
        return false;
    }
}

int CQ47CommsRouter::ReadRun(quint8* pBuffer, int nCount, int nGapMs) {
    switch (m_device.m_nKind) {
    case CQ47CommsDevice::kUsb:
        return CQ47Comms::ReadRun(pBuffer, nCount, nGapMs);
    case CQ47CommsDevice::kWifi: {
        // The whole reply is already here.
        const int nTaken = static_cast<int>(qMin<qsizetype>(qMax(nCount, 0), m_rx.size()));
        memcpy(pBuffer, m_rx.constData(), nTaken);
        m_rx.remove(0, nTaken);
        return nTaken;
    }
    default:
        return 0;
    }
}
