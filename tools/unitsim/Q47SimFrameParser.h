#pragma once
#include "Q47SimFrame.h"

#include <optional>

// Receiver side of a Unit: hunts for SYNC, takes a frame only when HSUM, TYPE/SIZE and DSUM are
// all right, and otherwise slides one byte on and hunts again, so a good frame glued behind a
// broken one is still found.
class CQ47SimFrameParser {
public:
    void Feed(const QByteArray& bytes) { m_buffer += bytes; }
    // The next good frame, or nothing until more bytes arrive.
    std::optional<SQ47SimFrame> Next();
    // A device drops a frame that stopped half way; called after a quiet gap.
    void DropPartial();
    bool HasPartial() const { return !m_buffer.isEmpty(); }
    // Forgets every byte held (the Unit restarted).
    void Clear() { m_buffer.clear(); }
    // Frames seen (synced header) but refused for a bad check or an unknown TYPE/SIZE.
    int Rejected() const { return m_nRejected; }

private:
    bool SkipToSync();
    void Reject();

    QByteArray m_buffer;
    int m_nRejected = 0;
};
