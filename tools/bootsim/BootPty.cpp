/*
 * Connects the engine to a raw pseudo-terminal and paces both directions like a UART. Each
 * incoming byte is stamped with the time a UART would finish it and handed to m_receive once that
 * time has passed. Outgoing bytes are buffered and written as their time comes. Timers and the
 * terminal's readable and writable signals drive the flow, and with no pace rate bytes pass at
 * once.
 */
#include "BootPty.h"

#include <unistd.h>

CBootPty::CBootPty(int nPaceBaud, QObject* pParent) : QObject(pParent), m_nPaceBaud(nPaceBaud) {
    m_clock.start();
    for (QTimer* timer : {&m_inTimer, &m_outTimer}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    connect(&m_inTimer, &QTimer::timeout, this, &CBootPty::Deliver);
    connect(&m_outTimer, &QTimer::timeout, this, &CBootPty::Pump);
    connect(&m_pty, &CRawPty::Readable, this, &CBootPty::OnReadable);
    connect(&m_pty, &CRawPty::Writable, this, &CBootPty::Pump);
}

bool CBootPty::Open(QString* pstrError) {
    return m_pty.Open(B0, pstrError);
}

void CBootPty::OnReadable() {
    char buffer[4096];
    const double dByteUs = ByteUs();
    for (;;) {
        const ssize_t n = ::read(m_pty.Master(), buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            // The count includes the dropped byte, and a drop position of 0 never matches because
            // counting starts at 1.
            if (++m_llReceived == m_llDropAt) continue;
            // A byte lands one byte time after the later of now and the previous byte's landing.
            // At 115200 baud that is 86 µs per byte, for ten bits.
            m_llInFreeUs = qMax(m_llInFreeUs, NowUs()) + qint64(dByteUs);
            m_in.emplace_back(m_llInFreeUs, quint8(buffer[i]));
        }
    }
    Deliver();
}

void CBootPty::Deliver() {
    const qint64 now = NowUs();
    while (!m_in.empty() && m_in.front().first <= now) {
        const quint8 byte = m_in.front().second;
        m_in.pop_front();
        if (m_receive) m_receive(byte);
    }
    if (!m_in.empty())
        m_inTimer.start(int(qMax<qint64>(1, (m_in.front().first - now + 999) / 1000)));
}

void CBootPty::Send(const QByteArray& bytes) {
    if (m_out.size() == m_llOutSent) {
        // When all earlier output has been written, a new batch starts at the later of now and the
        // time the old batch finishes at pace.
        m_llOutStartUs = qMax(NowUs(), m_llOutStartUs + qint64(m_out.size() * ByteUs()));
        m_out.clear();
        m_llOutSent = 0;
    }
    m_out += bytes;
    Pump();
}

void CBootPty::Pump() {
    const double dByteUs = ByteUs();
    qint64 due = m_out.size();
    // The bytes due are the whole bytes that the elapsed time since the batch start would carry.
    if (dByteUs > 0) due = qMin<qint64>(due, qint64((NowUs() - m_llOutStartUs) / dByteUs));
    if (due > m_llOutSent) {
        const ssize_t n =
            ::write(m_pty.Master(), m_out.constData() + m_llOutSent, size_t(due - m_llOutSent));
        if (n > 0) m_llOutSent += n, m_llWritten += n;
        // The Writable signal calls Pump again once there is room.
        if (m_llOutSent < due) { // the reader is behind: wait for room
            m_pty.WaitWritable();
            return;
        }
    }
    if (m_llOutSent < m_out.size()) {
        const qint64 next = m_llOutStartUs + qint64((m_llOutSent + 1) * dByteUs);
        m_outTimer.start(int(qMax<qint64>(1, (next - NowUs() + 999) / 1000)));
    }
}
