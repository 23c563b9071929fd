// The Unit's measurement protocols.
#include "unit/protocol/Q47Comms.h"

// Uses the default exchange of a 2-second timeout and 3 attempts, with no reply payload.
bool CQ47Comms::EraseProtocols() {
    return Exchange(kQ47EraseProtocols, nullptr, 0, nullptr, 0);
}

bool CQ47Comms::ReadProtocolById(quint32 dwId, quint8* pRecord) {
    // Records are kQ47ProtocolSize bytes, looked up by a 32-bit id or a 16-bit slot.
    return ReadByNumber(kQ47ReadProtocolById, dwId, pRecord, kQ47ProtocolSize);
}

bool CQ47Comms::ReadProtocol(int nSlot, quint8* pRecord) {
    return ReadBySlot(kQ47ReadProtocol, nSlot, pRecord, kQ47ProtocolSize);
}

bool CQ47Comms::WriteProtocol(int nSlot, const quint8* pRecord) {
    return WriteSlot(kQ47WriteProtocol, nSlot, pRecord, kQ47ProtocolSize);
}
