/*
 * Implements the part of a firmware download that is shared by every device family: device
 * selection, options, status reporting and abort, the modem-line sequence that resets the target
 * into or out of its boot loader, and a line-based text exchange. Download is the entry point. It
 * enters the boot loader, hands over to the family's dialogue, and turns any failure seen while
 * stopping into the Aborted text. Status texts go both to the optional report line and to the
 * trace.
 */
#include "firmware/W32Download.h"

#include "platform/W32Progress.h"
#include "platform/W32Prompt.h"
#include "platform/W32Trace.h"
#include "platform/W32Wait.h"
#include "unit/link/W32Comms.h"

CW32Download::CW32Download() {
    // Starts on table row 0 so that a device is selected before any load or download.
    SelectDevice(0);
}

QString CW32Download::InitiateFailure() {
    return QStringLiteral("Failed to initiate firmware download.\n\nPlease repeat the download "
                          "mode selection sequence, and try again.");
}

QString CW32Download::DeviceMismatch() {
    return QStringLiteral("Microcontroller device type mismatch.\n\nPlease select the correct "
                          "Device type, and try again.");
}

QString CW32Download::DownloadFailure() {
    return QStringLiteral("Download failed. Please try again. If the problem persists, it may be "
                          "that the firmware file is invalid or damaged");
}

QString CW32Download::Aborted() const {
    return QStringLiteral(
               "Download aborted by user at \"%1\"\n\nReset the microcontroller into its "
               "boot loader and run the download again.")
        .arg(m_strStage);
}

void CW32Download::SelectDevice(int row) {
    if (row < 0 || row >= W32Devices().size()) return;
    m_pDevice = &W32Devices()[row];
    Clear();
}

bool CW32Download::SelectDeviceByName(const QString& name) {
    const QList<SW32Device>& devices = W32Devices();
    for (int row = 0; row < devices.size(); ++row) {
        if (devices[row].m_strName.compare(name, Qt::CaseInsensitive) != 0) continue;
        SelectDevice(row);
        return true;
    }
    return false;
}

void CW32Download::SetOptions(quint32 dwValue, bool bUseResetLines, bool bPrompt, bool bInvertReset,
                              bool bInvertBoot, bool bSwapLines) {
    m_dwOptions = dwValue;
    m_bUseResetLines = bUseResetLines;
    m_bPrompt = bPrompt;
    m_bInvertReset = bInvertReset;
    m_bInvertBoot = bInvertBoot;
    m_bSwapLines = bSwapLines;
}

void CW32Download::SetStatus(CW32Progress* report, int line) {
    m_pStatus = report;
    m_nStatusLine = line;
}

bool CW32Download::LoadFirmwareFile(const QString& path) {
    UpdateStatus(QStringLiteral("Reading HEX image file..."));
    return AfterLoad(LoadHexFile(path, m_pDevice->m_nFlash));
}

bool CW32Download::LoadFirmwareResource(int id) {
    UpdateStatus(QStringLiteral("Reading HEX image file..."));
    return AfterLoad(LoadHexResource(id, m_pDevice->m_nFlash));
}

// The LPC boot loader starts the program only when its vector words add up to 0.
bool CW32Download::AfterLoad(bool bLoaded) {
    if (!bLoaded) {
        W32Message(ErrorText(), W32Icon::Stop);
        return false;
    }
    if (m_pDevice->m_nFamily == W32_LPC_CORTEX_M) SetVectorChecksum(28);
    if (m_pDevice->m_nFamily == W32_LPC_ARM7) SetVectorChecksum(20);
    return true;
}

void CW32Download::UpdateStatus(const QString& text) {
    // Once an abort is requested the stage is frozen, so Aborted names the step that was in
    // progress rather than "Aborting..." or any later text.
    if (!m_bAbort) m_strStage = text;
    if (m_pStatus) m_pStatus->SetLine(m_nStatusLine, text);
    W32Trace(lcFirmware, "CW32Download::UpdateStatus() -> %s\n", qUtf8Printable(text));
}

void CW32Download::SetProgressRange(int n) {
    if (m_pProgress) m_pProgress->SetRange(m_nProgressBar, n);
}

void CW32Download::SetProgressPos(int pos) {
    if (m_pProgress) m_pProgress->SetPos(m_nProgressBar, pos);
}

void CW32Download::Abort() {
    // A second Abort does nothing and leaves the status as it is.
    if (m_bAbort) return;
    m_bAbort = true;
    UpdateStatus(QStringLiteral("Aborting..."));
}

bool CW32Download::Stopping() const {
    return m_bAbort || W32QuitRequested();
}

// A block cut short by a quit request failed because the user stopped it.
QString CW32Download::BlockFailure() const {
    return W32QuitRequested() ? Aborted() : DownloadFailure();
}

QString CW32Download::Download(CW32Comms& port, int nCrystalKHz, bool bSecure) {
    // A crystal of zero means the device table's default clock.
    if (nCrystalKHz == 0) nCrystalKHz = m_pDevice->m_nClock;
    // Each download starts un-aborted, so an Abort left over from an earlier run does not carry
    // over.
    m_bAbort = false;
    UpdateStatus(QStringLiteral("Initiating download..."));
    if (!port.IsOpen()) return QStringLiteral("Port not open");
    SetProgressRange(1);
    EnterBootLoader(port, true);
    port.Purge();
    QString result;
    switch (m_pDevice->m_nFamily) {
    case W32_LPC_CORTEX_M:
    case W32_LPC_ARM7:
        result = LpcDialogue(port, nCrystalKHz);
        break;
    case W32_ADUC_8052:
    case W32_ADUC_ARM7:
        result = AducDialogue(port, m_pDevice->m_nFamily == W32_ADUC_ARM7, bSecure);
        break;
    case W32_EFM8_UART:
        result = Efm8Dialogue(port);
        break;
    case W32_C2_ADAPTER:
        result = C2Dialogue(port, bSecure);
        break;
    default:
        result = DeviceMismatch();
    }
    // A dialogue cut short by a stop request says where it stopped, whatever the part.
    if (!result.isNull() && Stopping()) result = Aborted();
    if (!result.isNull()) {
        UpdateStatus(QStringLiteral("Downloading failed!"));
        return result;
    }
    UpdateStatus(QStringLiteral("Downloading successful."));
    // The lines are pulsed again with boot released only after a success; after a failure the
    // target is left as it is.
    EnterBootLoader(port, false);
    return result;
}

void CW32Download::SetLines(CW32Comms& port, bool bReset, bool bBoot, int nWaitMs) {
    // Inversion is applied first, then the swap picks the wire. For example, reset asserted with
    // reset inverted drives RTS low, or drives DTR low instead when the lines are swapped.
    bReset ^= m_bInvertReset;
    bBoot ^= m_bInvertBoot;
    const bool bRts = m_bSwapLines ? bBoot : bReset;
    const bool bDtr = m_bSwapLines ? bReset : bBoot;
    // A pseudo-terminal has no modem lines; the call then changes nothing and that is fine.
    port.SetFlowControl(-1, bRts ? 1 : 0, -1, bDtr ? 1 : 0);
    port.Flush(false);
    W32Wait(nWaitMs);
}

void CW32Download::EnterBootLoader(CW32Comms& port, bool bBoot) {
    if (m_bUseResetLines) {
        // Both lines are released, then reset is asserted, then boot is set as requested while
        // reset is held, with 10 ms per step.
        SetLines(port, false, false, 10);
        SetLines(port, true, false, 10);
        SetLines(port, true, bBoot, 10);
    }
    // The prompt comes while the target is held in reset, and only when entering the boot loader.
    if (m_bPrompt && bBoot) W32Message(QStringLiteral("Click Ok when ready..."));
    if (m_bUseResetLines) {
        // Input gathered during the reset is dropped. Reset is then released with boot still set,
        // and boot is held for 500 ms before it is released as well.
        port.Purge();
        SetLines(port, false, bBoot, 500);
        SetLines(port, false, false, 10);
    }
}

// The answer counts only as a whole line: "0" must not be taken from an error code such as
// "10", nor "OK" from a longer word.
bool CW32Download::SendText(CW32Comms& port, const QByteArray& command, const QByteArray& expected,
                            int nLimitMs) {
    QByteArray wire = command;
    wire.replace("\n", "\r\n");
    port.Purge();
    if (!port.Write(reinterpret_cast<const quint8*>(wire.constData()), int(wire.size())))
        return false;
    port.Flush(false);
    // echo counts how much of the sent text has come back; the first byte that differs ends echo
    // matching for the rest of the answer.
    qsizetype echo = 0;
    QByteArray line;
    while (nLimitMs != 0) {
        const quint8 byte = port.ReadByteValue(nLimitMs);
        // A zero byte ends the reading.
        if (byte == 0) break;
        if (echo < wire.size() && byte == quint8(wire[echo])) {
            ++echo;
            continue;
        }
        echo = wire.size();
        if (byte != '\r' && byte != '\n') {
            line.append(char(byte));
            continue;
        }
        // Each CR or LF closes a line, and empty lines are compared and cleared without effect.
        // When expecting "0", the answer "10" does not match.
        if (!expected.isEmpty() && line == expected) return true;
        line.clear();
    }
    // With no expected text the call succeeds once reading stops, whatever arrived; with expected
    // text, running out of input means failure.
    return expected.isEmpty();
}
