#pragma once
// The Units that can be reached now, and the routing of the command exchange to the open one:
// USB Units through the serial port, Wi-Fi Units through one HTTP POST per exchange.
#include "unit/link/W32Wifi.h"
#include "unit/protocol/Q47Comms.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class CW32DatabaseTable;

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

    // Appends the USB Units whose ports are present, then the Units rows marked for Wi-Fi that
    // are not already listed (pUnits may be null). True when the list is not empty.
    static bool BuildUnitList(QList<CQ47CommsDevice>& list, const CW32DatabaseTable* pUnits);
    static bool ListUsbUnits(QStringList& list, bool bShowMessage);
    static void ShowNoUnitsMessage();

    bool OpenDevice(const CQ47CommsDevice& device);
    void CloseDevice();
    const CQ47CommsDevice& OpenedDevice() const { return m_device; }

    bool Write(const quint8* pData, int nLength) override;
    void Flush(int nTimeout) override;
    bool Purge() override;
    bool ReadByte(quint8& byte, int& nRemainingMs) override;
    bool ReadBytes(quint8* pBuffer, int nCount, int& nRemainingMs) override;
    int ReadRun(quint8* pBuffer, int nCount, int nGapMs) override;

private:
    static void AppendWifiUnits(QList<CQ47CommsDevice>& list, const CW32DatabaseTable& units);

    CQ47CommsDevice m_device;
    CW32Wifi m_wifi;
    QByteArray m_tx;
    QByteArray m_rx;
};
