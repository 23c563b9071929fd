#pragma once
// Programs a firmware image into a microcontroller through the boot loader the chip provides,
// over the serial port: NXP LPC (text commands, UU-encoded data), Analog Devices ADuC (binary
// packets), Silicon Labs EFM8 (boot-loader frames) and Silicon Labs parts over C2 through the
// C2BUS adapter. The image it programs is its own base object.
#include "firmware/W32IntelHex.h"

#include <QByteArray>
#include <QList>
#include <QString>

class CW32Comms;
class CW32Progress;

enum W32DeviceFamily {
    W32_LPC_CORTEX_M = 0,
    W32_LPC_ARM7 = 1,
    W32_ADUC_8052 = 2,
    W32_ADUC_ARM7 = 3,
    W32_EFM8_UART = 4,
    W32_C2_ADAPTER = 5
};

struct SW32Device {
    QString m_strName;
    int m_nFamily = 0;
    QList<int> m_rates;
    int m_nClock = 0;           // crystal in kHz for LPC parts, the oscillator otherwise
    QByteArray m_identity;      // LPC part number in decimal, ADuC identity text
    quint32 m_dwIdentity = 0;   // EFM8 and C2 parts: the device number
    quint32 m_dwBuffer = 0;     // LPC: target RAM that takes the written blocks
    int m_nBlock = 0;           // programming block in bytes
    int m_nFlash = 0;           // flash (and image) size in bytes
    int m_nSectors = 0;         // LPC flash sectors
    int m_nLineWaitMs = 0;      // LPC: time to wait for anything after a data line
    int m_nUnlockRegister = -1; // C2: register of the unlock sequence, -1 for none
    QByteArray m_unlock;        // C2: the unlock bytes

    bool IsLpc() const { return m_nFamily == W32_LPC_CORTEX_M || m_nFamily == W32_LPC_ARM7; }
    int SectorSize(int sector) const;
};

// The sixteen microcontrollers the loader knows, in table order.
const QList<SW32Device>& W32Devices();

class CW32Download : public CW32IntelHex {
public:
    CW32Download();

    // Rows 0 to 15; also clears the image. Another number changes nothing.
    void SelectDevice(int row);
    bool SelectDeviceByName(const QString& name);
    const SW32Device& Device() const { return *m_pDevice; }
    void SetOptions(quint32 dwValue, bool bUseResetLines, bool bPrompt, bool bInvertReset,
                    bool bInvertBoot, bool bSwapLines);
    // Status texts go to this line of the report (as well as to the trace).
    void SetStatus(CW32Progress* report, int line);

    bool LoadFirmwareFile(const QString& path);
    bool LoadFirmwareResource(int id);

    // Null on success, else the failure text. The port must be open at the boot loader's rate.
    QString Download(CW32Comms& port, int nCrystalKHz, bool bSecure);
    // Honoured after the block in progress.
    void Abort();
    bool AbortRequested() const { return m_bAbort; }

    // Sends a text command ("\n" sent as CR LF), skips the target's echo and waits for the
    // expected text as a whole answer line; limit is the wait for each character.
    bool SendText(CW32Comms& port, const QByteArray& command, const QByteArray& expected,
                  int nLimitMs);
    // Drives the reset (RTS) and boot (DTR) lines; a port without modem lines is no failure.
    void EnterBootLoader(CW32Comms& port, bool bBoot);

    static QString InitiateFailure();
    static QString DeviceMismatch();
    static QString DownloadFailure();
    // Names the stage the download was in, and how to run it again.
    QString Aborted() const;

private:
    bool AfterLoad(bool bLoaded);
    // A quit request (Ctrl+C in pq47ctl) stops a download as an abort does.
    bool Stopping() const;
    QString BlockFailure() const;
    void UpdateStatus(const QString& text);
    void SetProgressRange(int n);
    void SetProgressPos(int pos);
    void SetLines(CW32Comms& port, bool bReset, bool bBoot, int nWaitMs);

    QString LpcDialogue(CW32Comms& port, int nCrystalKHz);
    QString LpcBlocks(CW32Comms& port);
    bool WriteBlock(CW32Comms& port, int nBlock, int nSize);
    bool SendDataLines(CW32Comms& port, quint32 dwAddress, int nLines);
    quint8 ImageByte(qint64 address) const;

    QString AducDialogue(CW32Comms& port, bool bArm7, bool bSecure);
    QString AducIdentify(CW32Comms& port, bool bArm7);
    QString AducWrite(CW32Comms& port, bool bArm7);
    bool AducPacket(CW32Comms& port, const QByteArray& data);
    bool AducBaudrate(CW32Comms& port, int nBaudrate);

    QString Efm8Dialogue(CW32Comms& port);
    QString Efm8Write(CW32Comms& port);
    bool Efm8Frame(CW32Comms& port, const QByteArray& command);

    QString C2Dialogue(CW32Comms& port, bool bSecure);
    QString C2Pass(CW32Comms& port, quint8 command);
    quint32 C2Command(CW32Comms& port, quint8 command, quint32 dwArgument,
                      const QByteArray& data = {});

    const SW32Device* m_pDevice = nullptr;
    CW32Progress* m_pStatus = nullptr;
    int m_nStatusLine = 0;
    quint32 m_dwOptions = 0;
    bool m_bUseResetLines = true;
    bool m_bPrompt = false;
    bool m_bInvertReset = false;
    bool m_bInvertBoot = false;
    bool m_bSwapLines = false;
    bool m_bAbort = false;
    QString m_strStage; // the last status before an abort
};
