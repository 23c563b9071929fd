#pragma once
// A Unit on the network as a link: what the protocol writes is kept until the exchange ends,
// then goes out as one POST whose response body is the reply read back byte by byte.
#include "unit/link/UnitLink.h"
#include "unit/link/W32Wifi.h"

#include <QByteArray>
#include <QString>

class WifiLink : public UnitLink {
public:
    // Takes the Unit's address ("a.b.c.d" or "host:port"); contacts nothing.
    bool Open(const QString& address);

    bool Write(const quint8* pData, int nLength) override;
    void Flush(int nTimeout) override;
    bool Purge() override;
    bool ReadByte(quint8& byte, int& nRemainingMs) override;
    bool ReadBytes(quint8* pBuffer, int nCount, int& nRemainingMs) override;
    int ReadRun(quint8* pBuffer, int nCount, int nGapMs) override;
    void Close() override;

private:
    CW32Wifi m_wifi;
    QByteArray m_tx;
    QByteArray m_rx;
};
