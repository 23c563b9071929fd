/*
 * Runs one simulated Unit behind a pseudo-terminal, an HTTP listener or both. Exchange is the
 * single path for a request: it logs it, asks the fault list for a plan, then stays silent, sends
 * a zeroed frame, or runs the command handlers and shapes the reply through the plan. A loader
 * entry over USB swaps in a boot-engine emulation that FeedLoader drives until its program starts.
 * LeaveLoader then records the new firmware and drops the engine.
 */
#include "Q47SimDevice.h"

#include "Q47SimCommandTable.h"
#include "Q47SimCommands.h"
#include "Q47SimHttp.h"
#include "Q47SimPty.h"

#include "BootEngine.h"

#include <QTimer>

CQ47SimDevice::CQ47SimDevice(std::unique_ptr<SQ47SimUnit> pUnit, CQ47SimFaults faults,
                             int nPaceBaud, QObject* pParent)
    : QObject(pParent), m_pUnit(std::move(pUnit)), m_faults(std::move(faults)),
      m_nPaceBaud(nPaceBaud) {}

CQ47SimDevice::~CQ47SimDevice() {
    Stop();
}

void CQ47SimDevice::EnterLoader() {
    CBootFaults faults;
    for (const QString& fault : m_pUnit->m_loaderFaults)
        faults.Add(fault);
    m_pLoader = MakeBootEngine(*FindBootRow(QStringLiteral("LPC1788")), faults);
    // Loader output is dropped while no sink is set or the cable is out.
    m_pLoader->m_send = [this](const QByteArray& bytes) {
        if (m_loaderOut && !Unplugged()) m_loaderOut(bytes);
    };
    // The new program starts once "G 0 T" has been answered.
    m_pLoader->m_onStarted = [this] { QTimer::singleShot(0, this, &CQ47SimDevice::LeaveLoader); };
}

void CQ47SimDevice::LeaveLoader() {
    if (!m_pLoader) return;
    // The new firmware checksum is the byte sum of the loader's flash, and the link drops as the
    // Unit comes back on the update version.
    quint32 dwSum = 0;
    for (char c : m_pLoader->Flash())
        dwSum += static_cast<quint8>(c);
    m_pUnit->m_dwFirmwareChecksum = dwSum;
    m_pUnit->m_dwFirmware = m_pUnit->m_dwUpdateFirmware;
    m_pUnit->m_bLinkOn = false;
    ++m_pUnit->m_nMainPrograms;
    m_pLoader.reset();
}

void CQ47SimDevice::FeedLoader(const QByteArray& bytes) {
    for (char c : bytes)
        if (m_pLoader && !m_pLoader->Started()) m_pLoader->Feed(static_cast<quint8>(c));
}

// The cable out takes the serial device away (the host's port hangs up); plugged in again, the
// Unit starts afresh on a new device under the same bridge name.
void CQ47SimDevice::Unplug(bool bOut) {
    m_pUnit->m_bUnplugged = bOut;
    // Any loader session is lost either way, so a replugged Unit runs its main program.
    m_pLoader.reset();
    if (!m_pPty) return;
    if (bOut) {
        m_pPty->Close();
        return;
    }
    QString strError;
    m_pPty->Open(m_strUsbDir, m_pUnit->m_strBridge, &strError);
}

bool CQ47SimDevice::StartPty(const QString& strUsbDir, QString* pstrError) {
    // The directory is kept so Unplug(false) can reopen under the same bridge name.
    m_strUsbDir = strUsbDir;
    m_pPty = std::make_unique<CQ47SimPty>(this, m_nPaceBaud);
    return m_pPty->Open(strUsbDir, m_pUnit->m_strBridge, pstrError);
}

bool CQ47SimDevice::StartHttp(const QString& strAddress, quint16 wPort, QString* pstrError) {
    m_pHttp = std::make_unique<CQ47SimHttp>(this);
    return m_pHttp->Listen(strAddress, wPort, pstrError);
}

void CQ47SimDevice::Stop() {
    if (m_pPty) m_pPty->Close();
    if (m_pHttp) m_pHttp->Close();
}

QString CQ47SimDevice::PtyPath() const {
    return m_pPty ? m_pPty->SlavePath() : QString();
}
QString CQ47SimDevice::LinkPath() const {
    return m_pPty ? m_pPty->LinkPath() : QString();
}
QString CQ47SimDevice::HttpAddress() const {
    return m_pHttp ? m_pHttp->Address() : QString();
}

SQ47SimOutcome CQ47SimDevice::Exchange(const SQ47SimFrame& request, const QString& strVia,
                                       int nTimeout) {
    SQ47SimLogEntry entry;
    entry.m_wType = request.m_wType;
    entry.m_nSize = static_cast<int>(request.m_payload.size());
    // Only SYSTEM records a sub-command, from byte 0; the log keeps at most the first 8 payload
    // bytes.
    entry.m_nSub = request.m_wType == Q47Sim::kSystem ? Q47Sim::GetU8(request.m_payload, 0) : -1;
    entry.m_strVia = strVia;
    entry.m_head = request.m_payload.left(8);
    entry.m_nTimeout = nTimeout;

    const SQ47SimFaultPlan plan = m_faults.Plan(request.m_wType);
    entry.m_strFault = plan.m_names.join(',');
    m_pUnit->m_log.append(entry);

    SQ47SimOutcome outcome;
    if (plan.m_bSilent) return outcome;
    // A refusal is decided before the command runs, so the Unit's memory stays as it was.
    const SQ47SimReply reply =
        plan.m_nError >= 0
            ? SQ47SimReply{SQ47SimReply::Frame, request.m_wType,
                           QByteArray(qMax(0, Q47Sim::FindCommand(request.m_wType)->m_nReplySize),
                                      '\0')}
            : Q47Sim::Handle(*m_pUnit, request);
    // The loader is entered only over USB and only when the request was not refused, after Handle
    // has counted the entry.
    if (request.m_wType == Q47Sim::kSystem &&
        Q47Sim::GetU8(request.m_payload, 0) == Q47Sim::kSysEnterLoader && plan.m_nError < 0 &&
        strVia == QLatin1String("usb"))
        EnterLoader();
    outcome.m_nDelayMs = plan.m_nDelayMs;
    outcome.m_bHttp500 = plan.m_bHttp500;
    switch (reply.m_eKind) {
    case SQ47SimReply::None:
        outcome.m_bAnswer = false;
        return outcome;
    case SQ47SimReply::Stream: {
        QByteArray stream = reply.m_payload;
        // Cut -1 halves the stream, turning 1000 bytes into 500. A non-negative cut keeps that
        // many bytes, and other values leave it whole. The plan's noise bytes go in front.
        if (plan.m_nCut == -1)
            stream.truncate(static_cast<int>(stream.size() / 2));
        else if (plan.m_nCut >= 0)
            stream.truncate(plan.m_nCut);
        outcome.m_bAnswer = true;
        outcome.m_bytes = CQ47SimFaults::Noise(plan.m_nNoise) + stream;
        return outcome;
    }
    case SQ47SimReply::Frame:
        break;
    }
    outcome.m_bAnswer = true;
    outcome.m_bytes = CQ47SimFaults::Shape(plan, reply.m_wType, reply.m_payload);
    return outcome;
}
