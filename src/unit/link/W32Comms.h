#pragma once
// The serial port of a Unit: a thin synchronous wrapper over one serial device (a USB bridge's
// /dev/ttyUSBn, or a pseudo-terminal). Opened 8-N-1 raw with reads that return at once; waits
// for data are plain blocking waits of the calling thread that end on a quit request.
#include "unit/link/UnitLink.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Functions of EscapeFunction, numbered as the Windows escape codes the loaders were written for.
enum class W32Escape {
    SetXoff = 1,
    SetXon,
    SetRts,
    ClrRts,
    SetDtr,
    ClrDtr,
    ResetDev,
    SetBreak,
    ClrBreak
};
// Lines of GetModemLine.
enum class W32ModemLine { Dsr = 0, Cts = 1, Rlsd = 2, Ring = 3 };

class CW32Comms : public UnitLink {
public:
    CW32Comms();
    ~CW32Comms() override;
    CW32Comms(const CW32Comms&) = delete;
    CW32Comms& operator=(const CW32Comms&) = delete;

    // Opens the device exclusively (empty path: the first present Unit bridge). Queue sizes must
    // be positive; the input queue caps what is held between reads.
    bool SetupComm(const QString& strDevice, int nBaudrate, int nOutQueue, int nInQueue);
    bool IsOpen() const { return m_hFile >= 0; }
    void Close() override;
    const QString& DevicePath() const { return m_strDevice; }

    bool SetBaudrate(int nBaudrate, int nDataBits);
    // Each argument -1 leaves the setting as it is. RTS and DTR control: 0 off, 1 on,
    // 2 handshake, 3 toggle (taken as on).
    bool SetFlowControl(int nCtsFlow, int nRtsControl, int nDsrFlow, int nDtrControl);
    bool SetXonXoff(int nOutX, int nInX);

    int BytesAvailable() const;
    // Waits until nCount bytes are there and reads them; nRemainingMs is the budget, spent as
    // time passes (0 after a time-out). False on time-out, a lost device or a quit request.
    bool ReadBytes(quint8* pBuffer, int nCount, int& nRemainingMs) override;
    bool ReadByte(quint8& byte, int& nRemainingMs) override;
    quint8 ReadByteValue(int nTimeLimitMs);
    // Reads up to nCount bytes that follow one another with no gap longer than nGapMs; returns
    // how many came. While they flow it sleeps for the time the missing ones take on the wire,
    // so a frame costs a few wake-ups rather than one per burst.
    int ReadRun(quint8* pBuffer, int nCount, int nGapMs) override;
    bool Write(const quint8* pData, int nLength) override;
    bool WriteByte(quint8 byte);
    // Discards everything received and not yet read.
    bool Purge() override;
    // bAbort: discards unsent output; otherwise waits until the output has been sent.
    bool Flush(bool bAbort);
    // The end of an exchange: the port sends at its own pace, so it waits for the output.
    void Flush(int nTimeout) override;
    CW32Comms* SerialPort() override { return this; }

    bool SetBreak();
    bool ClearBreak();
    bool EscapeFunction(W32Escape function);
    bool GetModemLine(W32ModemLine line);

private:
    bool Configure(int nBaudrate);
    bool SetModemLines(int nBits, bool bOn);
    int TakeBytes(quint8* pBuffer, int nCount);
    void Drain();
    bool WaitForData(int nMs);

    int m_hFile = -1;
    QString m_strDevice;
    int m_nInQueue = 0;
    int m_nByteUs = 0; // a byte's time on the wire at the port's rate
    QByteArray m_rx;   // received bytes taken from the device and not yet read
    bool m_bLost = false;
};
