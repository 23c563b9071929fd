// The Unit's user list (50 slots).
#include "unit/protocol/Q47Comms.h"

bool CQ47Comms::EraseUsers() {
    return Exchange(kQ47EraseUsers, nullptr, 0, nullptr, 0);
}

bool CQ47Comms::ReadUserById(quint32 dwId, quint8* pRecord) {
    return ReadByNumber(kQ47ReadUserById, dwId, pRecord, kQ47UserSize);
}

bool CQ47Comms::ReadUser(int nSlot, quint8* pRecord) {
    return ReadBySlot(kQ47ReadUser, nSlot, pRecord, kQ47UserSize);
}

bool CQ47Comms::WriteUser(int nSlot, const quint8* pRecord) {
    return WriteSlot(kQ47WriteUser, nSlot, pRecord, kQ47UserSize);
}
