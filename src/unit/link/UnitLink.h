#pragma once
// What the frame protocol needs of the wire to a Unit: bytes out, the exchange's end (a serial
// port sends at its own pace, the Wi-Fi link posts what was written and takes the whole reply),
// bytes in with a budget of time, and the ending of the link.
#include <QtGlobal>

class CW32Comms;

class UnitLink {
public:
    virtual ~UnitLink() = default;

    virtual bool Write(const quint8* pData, int nLength) = 0;
    // The written request is complete; nTimeout is the Unit's time to answer, in seconds.
    virtual void Flush(int nTimeout) = 0;
    // Discards everything received and not yet read.
    virtual bool Purge() = 0;
    // nRemainingMs is the budget, spent as time passes. False on time-out or a lost link.
    virtual bool ReadByte(quint8& byte, int& nRemainingMs) = 0;
    virtual bool ReadBytes(quint8* pBuffer, int nCount, int& nRemainingMs) = 0;
    // Up to nCount bytes with no gap longer than nGapMs between two of them; how many came.
    virtual int ReadRun(quint8* pBuffer, int nCount, int nGapMs) = 0;
    virtual void Close() = 0;

    // The serial port under the link, for the boot loader; null when there is none.
    virtual CW32Comms* SerialPort() { return nullptr; }
};
