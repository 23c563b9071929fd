#pragma once
// The far end of a real pseudo-terminal, driven from the test's own event loop: it collects the
// request frames the code under test writes to the slave and answers them as the test says,
// at once, later, or in pieces. The code under test waits on a thread of its own (OffThread)
// while the test's loop turns, so the peer answers meanwhile.
#include "RawPty.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

class CPtyPeer {
public:
    CPtyPeer();
    CPtyPeer(const CPtyPeer&) = delete;
    CPtyPeer& operator=(const CPtyPeer&) = delete;

    QString SlavePath() const { return m_pty.SlavePath(); }
    bool IsValid() const { return m_pty.Master() >= 0; }

    // Called for every whole request frame (hunting 5A A5, length from SIZE).
    std::function<void(const QByteArray& frame)> m_onRequest;

    void Send(const QByteArray& bytes);
    void SendAfter(int nMs, const QByteArray& bytes);
    // Bytes in pieces of nChunk, nGapMs apart.
    void SendPaced(const QByteArray& bytes, int nChunk, int nGapMs);
    // Hangs up, as an unplugged bridge does.
    void HangUp();

    QList<QByteArray> m_requests; // whole frames, in order
    QByteArray m_raw;             // everything received

private:
    void OnReadable();
    void TakeFrames();

    CRawPty m_pty;
    QByteArray m_pending;
};

// A frame as a Unit sends it (independent of the code under test).
QByteArray TestFrame(quint16 wType, const QByteArray& payload);
// A frame with a header that says otherwise than its payload.
QByteArray TestFrameRaw(quint16 wType, quint16 wSize, quint8 byDsum, const QByteArray& payload);
QByteArray Hex(const char* text);
