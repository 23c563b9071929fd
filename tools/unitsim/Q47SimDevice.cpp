#include "Q47SimDevice.h"

#include "Q47SimCommandTable.h"
#include "Q47SimCommands.h"
#include "Q47SimHttp.h"
#include "Q47SimPty.h"

CQ47SimDevice::CQ47SimDevice(std::unique_ptr<SQ47SimUnit> pUnit, CQ47SimFaults faults,
                             int nPaceBaud, QObject* pParent)
    : QObject(pParent), m_pUnit(std::move(pUnit)), m_faults(std::move(faults)),
      m_nPaceBaud(nPaceBaud) {}

CQ47SimDevice::~CQ47SimDevice() {
    Stop();
}

bool CQ47SimDevice::StartPty(const QString& strUsbDir, QString* pstrError) {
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
    outcome.m_nDelayMs = plan.m_nDelayMs;
    outcome.m_bHttp500 = plan.m_bHttp500;
    switch (reply.m_eKind) {
    case SQ47SimReply::None:
        outcome.m_bAnswer = false;
        return outcome;
    case SQ47SimReply::Stream: {
        QByteArray stream = reply.m_payload;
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
