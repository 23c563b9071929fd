// The Unit's test results and its sample work list.
#include "unit/protocol/Q47Comms.h"

namespace {
// In seconds. Other exchanges default to 2, which erasing a store would outlast.
constexpr int kEraseTimeout = 11; // erasing flash takes the Unit a while
} // namespace

bool CQ47Comms::EraseResults() {
    return Exchange(kQ47EraseResults, nullptr, 0, nullptr, 0, kEraseTimeout);
}

bool CQ47Comms::ReadResult(quint32 dwNumber, quint8* pRecord) {
    // Records are kQ47ResultSize bytes, requested by a 32-bit number or a 16-bit slot.
    return ReadByNumber(kQ47ReadResult, dwNumber, pRecord, kQ47ResultSize);
}

bool CQ47Comms::ReadResultSlot(int nSlot, quint8* pRecord) {
    return ReadBySlot(kQ47ReadResultSlot, nSlot, pRecord, kQ47ResultSize);
}

// Sends the value as two bytes and reads no reply payload.
bool CQ47Comms::ResultsRequest0404(quint16 wValue) {
    quint8 request[2];
    Q47Put16(request, wValue);
    return Exchange(kQ47Results0404, request, sizeof request, nullptr, 0);
}

// Uses the same long timeout as erasing results.
bool CQ47Comms::EraseWorklist() {
    return Exchange(kQ47EraseWorklist, nullptr, 0, nullptr, 0, kEraseTimeout);
}

bool CQ47Comms::WriteWorklist(const quint8* pRecord) {
    return Exchange(kQ47WriteWorklist, pRecord, kQ47WorklistSize, nullptr, 0);
}
