#pragma once
// The Units that can be reached now, and the opening of one: the serial port of a USB Unit or
// the Wi-Fi link of a network Unit (one HTTP POST per exchange), handed to the protocol.
#include "unit/protocol/Q47Comms.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One reachable Unit. Kinds are the Units table's Connectivity values.
struct CQ47CommsDevice {
    static constexpr int kNone = -1;
    static constexpr int kUsb = 0;
    static constexpr int kWifi = 1;

    int m_nKind = kNone;
    QString m_strName;    // "KA-ROVA/" and six digits
    QString m_strAddress; // Wi-Fi Units only

    bool operator==(const CQ47CommsDevice&) const = default;
};

class CQ47CommsRouter : public CQ47Comms {
public:
    static constexpr const char* kUnitPrefix = "KA-ROVA/";
    static constexpr int kBaudrate = 38400;
    static constexpr int kOutQueue = 1538;
    static constexpr int kInQueue = 32768;

    CQ47CommsRouter() = default;
    ~CQ47CommsRouter() override;

    // Appends the USB Units whose ports are present, then those of the Wi-Fi endpoints that are
    // not already listed. True when the list is not empty.
    static bool BuildUnitList(QList<CQ47CommsDevice>& list,
                              const QList<CQ47CommsDevice>& wifiDevices);
    static bool ListUsbUnits(QStringList& list, bool bShowMessage);
    static void ShowNoUnitsMessage();

    bool OpenDevice(const CQ47CommsDevice& device);
    void CloseDevice();
    const CQ47CommsDevice& OpenedDevice() const { return m_device; }

private:
    CQ47CommsDevice m_device;
};
