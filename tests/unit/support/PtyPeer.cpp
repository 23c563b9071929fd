/*
 * Plays the far end of a pseudo-terminal. Reads drain the master into m_raw and m_pending,
 * TakeFrames cuts whole request frames out of m_pending and passes each to m_onRequest, and Send
 * and its timed variants write answers back. TestFrame and TestFrameRaw build reply frames with
 * their header and data sums.
 */
#include "unit/support/PtyPeer.h"

#include <QTimer>
#include <cerrno>
#include <unistd.h>

CPtyPeer::CPtyPeer() {
    QString strError;
    // If the pty cannot be opened, no handler is connected and IsValid reports false.
    if (!m_pty.Open(B0, &strError)) return;
    QObject::connect(&m_pty, &CRawPty::Readable, &m_pty, [this] { OnReadable(); });
}

void CPtyPeer::HangUp() {
    m_pty.Close();
}

void CPtyPeer::Send(const QByteArray& bytes) {
    qsizetype nDone = 0;
    // Writes until all bytes are out, retrying on EAGAIN or EINTR; any other error, or a closed
    // master, ends it early.
    while (m_pty.Master() >= 0 && nDone < bytes.size()) {
        const ssize_t n = ::write(m_pty.Master(), bytes.constData() + nDone, bytes.size() - nDone);
        if (n > 0)
            nDone += n;
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            break;
    }
}

void CPtyPeer::SendAfter(int nMs, const QByteArray& bytes) {
    // Tied to m_pty, so a pending send is dropped along with the peer.
    QTimer::singleShot(nMs, &m_pty, [this, bytes] { Send(bytes); });
}

void CPtyPeer::SendPaced(const QByteArray& bytes, int nChunk, int nGapMs) {
    // Seven bytes in chunks of 3 go out as 3, 3 and 1, at zero, one gap and two gaps.
    for (qsizetype i = 0; i * nChunk < bytes.size(); ++i)
        SendAfter(static_cast<int>(i) * nGapMs, bytes.mid(i * nChunk, nChunk));
}

void CPtyPeer::OnReadable() {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_pty.Master(), buffer, sizeof buffer);
        if (n <= 0) break;
        m_raw.append(buffer, n);
        m_pending.append(buffer, n);
    }
    TakeFrames();
}

void CPtyPeer::TakeFrames() {
    for (;;) {
        const qsizetype nStart = m_pending.indexOf("\x5A\xA5");
        if (nStart < 0) return;
        m_pending.remove(0, nStart);
        // Bytes before the sync are discarded. The 8-byte header must be complete before SIZE, a
        // little-endian word at bytes 4 and 5, is read; the sums are not checked.
        if (m_pending.size() < 8) return;
        const int nSize =
            static_cast<quint8>(m_pending[4]) | (static_cast<quint8>(m_pending[5]) << 8);
        if (m_pending.size() < 8 + nSize) return;
        const QByteArray frame = m_pending.left(8 + nSize);
        m_pending.remove(0, 8 + nSize);
        m_requests.append(frame);
        if (m_onRequest) m_onRequest(frame);
    }
}

QByteArray TestFrameRaw(quint16 wType, quint16 wSize, quint8 byDsum, const QByteArray& payload) {
    QByteArray frame;
    frame.append(char(0x5A)).append(char(0xA5));
    frame.append(char(wType & 0xFF)).append(char(wType >> 8));
    frame.append(char(wSize & 0xFF)).append(char(wSize >> 8));
    frame.append(char(byDsum));
    // The header sum starts at 0x55 and adds bytes 2 to 6: the type, the size and the data sum.
    quint8 hsum = 0x55;
    for (int i = 2; i < 7; ++i)
        hsum += static_cast<quint8>(frame[i]);
    frame.append(char(hsum));
    return frame + payload;
}

QByteArray TestFrame(quint16 wType, const QByteArray& payload) {
    // Data sum: 0x55 plus every payload byte, mod 256, so an empty payload gives 0x55.
    quint8 dsum = 0x55;
    for (char c : payload)
        dsum += static_cast<quint8>(c);
    return TestFrameRaw(wType, static_cast<quint16>(payload.size()), dsum, payload);
}

QByteArray Hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}
