/*
 * Finds good request frames in a byte stream. SkipToSync drops the bytes before a sync pair; Next
 * then checks the header, TYPE/SIZE and the payload sum, and each refusal drops one byte and hunts
 * again.
 */
#include "Q47SimFrameParser.h"

#include "Q47SimCommandTable.h"

using namespace Q47Sim;

bool CQ47SimFrameParser::SkipToSync() {
    int nStart = 0;
    while (nStart < m_buffer.size()) {
        // A lone 0x5A as the last byte is kept, since its 0xA5 may still be on the way.
        if (static_cast<quint8>(m_buffer[nStart]) == kSync0 &&
            (nStart + 1 == m_buffer.size() || static_cast<quint8>(m_buffer[nStart + 1]) == kSync1))
            break;
        ++nStart;
    }
    m_buffer.remove(0, nStart);
    return m_buffer.size() >= 2;
}

void CQ47SimFrameParser::Reject() {
    ++m_nRejected;
    m_buffer.remove(0, 1);
}

std::optional<SQ47SimFrame> CQ47SimFrameParser::Next() {
    while (SkipToSync()) {
        if (m_buffer.size() < kHeaderSize) return std::nullopt;
        const quint16 wType = GetU16(m_buffer, 2);
        const int nSize = GetU16(m_buffer, 4);
        // The header is judged before the payload is awaited, so a corrupt SIZE cannot stall the
        // stream waiting for bytes that never come.
        if (Checksum(m_buffer.constData() + 2, 5) != GetU8(m_buffer, 7) ||
            !IsKnownRequest(wType, nSize)) {
            Reject();
            continue;
        }
        if (m_buffer.size() < kHeaderSize + nSize) return std::nullopt;
        const QByteArray payload = m_buffer.mid(kHeaderSize, nSize);
        if (Checksum(payload) != GetU8(m_buffer, 6)) {
            Reject();
            continue;
        }
        m_buffer.remove(0, kHeaderSize + nSize);
        return SQ47SimFrame{wType, payload};
    }
    return std::nullopt;
}

void CQ47SimFrameParser::DropPartial() {
    if (m_buffer.size() >= kHeaderSize) ++m_nRejected;
    m_buffer.clear();
}
