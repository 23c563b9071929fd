#pragma once
// The chip's serial side: a pseudo-terminal in raw mode. Bytes reach the engine, and answers
// leave it, no faster than a UART at the pace rate would carry them (0: at once).
#include "RawPty.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>

class CBootPty : public QObject {
    Q_OBJECT
public:
    explicit CBootPty(int nPaceBaud, QObject* pParent = nullptr);

    bool Open(QString* pstrError);
    QString SlavePath() const { return m_pty.SlavePath(); }
    // Drops the nth byte that arrives (1 = the first), as a noisy line would.
    void DropByte(qint64 n) { m_llDropAt = n; }
    void Send(const QByteArray& bytes);
    // Bytes that reached the chip, and bytes it sent.
    qint64 BytesIn() const { return m_llReceived; }
    qint64 BytesOut() const { return m_llWritten; }

    std::function<void(quint8)> m_receive;

private:
    void OnReadable();
    void Deliver();
    void Pump();
    qint64 NowUs() const { return m_clock.nsecsElapsed() / 1000; }
    double ByteUs() const { return m_nPaceBaud > 0 ? 10.0e6 / m_nPaceBaud : 0.0; }

    int m_nPaceBaud;
    CRawPty m_pty;
    QElapsedTimer m_clock;
    QTimer m_inTimer, m_outTimer;
    std::deque<std::pair<qint64, quint8>> m_in; // arrival time, byte
    qint64 m_llInFreeUs = 0;
    qint64 m_llReceived = 0;
    qint64 m_llDropAt = 0;
    QByteArray m_out;
    qint64 m_llOutStartUs = 0;
    qint64 m_llOutSent = 0;
    qint64 m_llWritten = 0;
};
