/*
 * Forwards each transport call to the owned UnitLink, failing or doing nothing when there is none,
 * and builds the command exchange on top. SendCommand frames a request in a private copy, resends
 * it up to nAttempts times, and accepts a reply only when it is complete and its size and data
 * checksum match. Exchange wraps SendCommand with a zeroed frame and copies the request and reply
 * payloads in and out. ReadByNumber, ReadBySlot and WriteSlot put a 32-bit record number or 16-bit
 * slot ahead of the payload, and the command methods in the other files reach the wire through
 * these.
 */
#include "unit/protocol/Q47Comms.h"

#include "platform/W32Trace.h"
#include "platform/W32Wait.h"

#include <cstring>

CQ47Comms::CQ47Comms() = default;

CQ47Comms::~CQ47Comms() {
    CloseLink();
}

void CQ47Comms::SetLink(std::unique_ptr<UnitLink> link) {
    // The old link is closed before the new one is stored, so two links are never open together.
    CloseLink();
    m_link = std::move(link);
}

void CQ47Comms::CloseLink() {
    if (m_link) m_link->Close();
    m_link.reset();
}

// With no link every transport call fails, and the reads report nothing received.
bool CQ47Comms::Write(const quint8* pData, int nLength) {
    return m_link && m_link->Write(pData, nLength);
}

void CQ47Comms::Flush(int nTimeout) {
    if (m_link) m_link->Flush(nTimeout);
}

bool CQ47Comms::Purge() {
    return m_link && m_link->Purge();
}

bool CQ47Comms::ReadByte(quint8& byte, int& nRemainingMs) {
    return m_link && m_link->ReadByte(byte, nRemainingMs);
}

bool CQ47Comms::ReadBytes(quint8* pBuffer, int nCount, int& nRemainingMs) {
    return m_link && m_link->ReadBytes(pBuffer, nCount, nRemainingMs);
}

int CQ47Comms::ReadRun(quint8* pBuffer, int nCount, int nGapMs) {
    // Returning 0 without a link makes SendCommand treat the frame as incomplete and resend.
    return m_link ? m_link->ReadRun(pBuffer, nCount, nGapMs) : 0;
}

bool CQ47Comms::SendCommand(quint16 wType, quint8* pFrame, quint16 wRequestSize, quint16 wReplySize,
                            int nTimeout, int nAttempts) {
    // Sizes above kQ47MaxPayload are refused before any copy or read uses them.
    if (!pFrame || wRequestSize > kQ47MaxPayload || wReplySize > kQ47MaxPayload) return false;
    // The request stays here, so every attempt sends the same bytes whatever the reply did to
    // the caller's buffer.
    quint8 tx[kQ47FrameSize];
    const int nSend = kQ47HeaderSize + wRequestSize;
    memcpy(tx, pFrame, nSend);
    // Sync, type and size overwrite whatever the caller left in the header bytes. The header sum
    // is taken last, over the five bytes from the type offset, after the data sum is written.
    Q47Put16(tx, kQ47Sync);
    Q47Put16(tx + kQ47OffType, wType);
    Q47Put16(tx + kQ47OffSize, wRequestSize);
    tx[kQ47OffDsum] = Q47Checksum(tx + kQ47HeaderSize, wRequestSize);
    tx[kQ47OffHsum] = Q47Checksum(tx + kQ47OffType, 5);

    const int nExpected = kQ47HeaderSize + wReplySize;
    for (int nAttempt = 1; nAttempt <= nAttempts; ++nAttempt) {
        // Each attempt drops stale input first, so a late reply to an earlier attempt cannot be
        // taken for this one.
        Purge();
        Write(tx, nSend);
        Flush(nTimeout);
        // With nTimeout 0 the first send counts as success and no reply is read.
        if (nTimeout == 0) return true;

        // The timeout is in seconds and becomes a millisecond budget shared by the whole hunt for
        // the first byte. For example, 2 gives 2000 ms.
        int nBudget = nTimeout * 1000;
        int nReceived = 0;
        quint8 byte = 0;
        // Bytes before kQ47SyncFirst are thrown away until one arrives or the budget runs out.
        while (nReceived == 0 && ReadByte(byte, nBudget))
            if (byte == kQ47SyncFirst) pFrame[nReceived++] = byte; // hunting for a frame
        // The rest follows, each byte within its budget of the one before.
        if (nReceived == 1) nReceived += ReadRun(pFrame + 1, nExpected - 1, kQ47ByteBudgetMs);
        // Short frames skip the checks and go straight to the resend trace.
        if (nReceived == nExpected) {
            const quint8 sum = Q47Checksum(pFrame + kQ47HeaderSize, nExpected - kQ47HeaderSize);
            const quint16 wReplyType = Q47Get16(pFrame + kQ47OffType);
            const quint16 wSize = Q47Get16(pFrame + kQ47OffSize);
            // A reply type whose high byte is 0xFF is the Unit refusing the command. It fails at
            // once with no resend, and its low byte is traced.
            if ((wReplyType & 0xFF00) == 0xFF00) {
                W32Trace(lcComms, "CQ47Comms::SendCommand (TYPE error=%d)\n", wReplyType & 0xFF);
                return false;
            }
            // A size or data-sum mismatch is traced and resent. Only a reply that passes both
            // returns true.
            if (wSize != wReplySize)
                W32Trace(lcComms, "CQ47Comms::SendCommand (SIZE error:%d!=%d)\n", wSize,
                         wReplySize);
            else if (sum != pFrame[kQ47OffDsum])
                W32Trace(lcComms, "CQ47Comms::SendCommand (DSUM error:%04X!=%04X)\n", sum,
                         pFrame[kQ47OffDsum]);
            else
                return true;
        }
        W32Trace(lcComms, "CQ47Comms::SendCommand (Resend = %d : %d/%d)\n", nAttempt, nReceived,
                 nExpected);
        // A quit request stops the resends early.
        if (W32QuitRequested()) break;
    }
    return false;
}

bool CQ47Comms::Exchange(quint16 wType, const quint8* pRequest, int nRequest, quint8* pReply,
                         int nReply, int nTimeout, int nAttempts) {
    // The frame is zeroed, so request bytes past nRequest go out as zeros.
    quint8 frame[kQ47FrameSize] = {};
    if (nRequest > 0) memcpy(frame + kQ47HeaderSize, pRequest, nRequest);
    if (!SendCommand(wType, frame, static_cast<quint16>(nRequest), static_cast<quint16>(nReply),
                     nTimeout, nAttempts))
        return false;
    // The reply is copied only when one was read, from the payload offset, nReply bytes.
    if (pReply && nReply > 0 && nTimeout > 0) memcpy(pReply, frame + kQ47HeaderSize, nReply);
    return true;
}

bool CQ47Comms::ReadByNumber(quint16 wType, quint32 dwNumber, quint8* pRecord, int nSize) {
    // The record number goes out as the 4-byte request.
    quint8 request[4];
    Q47Put32(request, dwNumber);
    return Exchange(wType, request, sizeof request, pRecord, nSize);
}

bool CQ47Comms::ReadBySlot(quint16 wType, int nSlot, quint8* pRecord, int nSize) {
    quint8 request[2];
    Q47Put16(request, static_cast<quint16>(nSlot));
    return Exchange(wType, request, sizeof request, pRecord, nSize);
}

bool CQ47Comms::WriteSlot(quint16 wType, int nSlot, const quint8* pRecord, int nSize) {
    // The buffer holds a slot plus one protocol record, so nSize must not exceed kQ47ProtocolSize.
    quint8 request[2 + kQ47ProtocolSize];
    Q47Put16(request, static_cast<quint16>(nSlot));
    memcpy(request + 2, pRecord, nSize);
    return Exchange(wType, request, 2 + nSize, nullptr, 0);
}
