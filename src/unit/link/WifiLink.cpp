/*
 * Adapts the byte-stream link interface to one HTTP POST per exchange. Write only appends to m_tx.
 * Flush sends m_tx as the body and fills m_rx with the response. The reads then consume m_rx from
 * the front without waiting, so a read before Flush finds nothing.
 */
#include "unit/link/WifiLink.h"

#include <cstring>

bool WifiLink::Open(const QString& address) {
    Close();
    return m_wifi.OpenServer(address);
}

bool WifiLink::Write(const quint8* pData, int nLength) {
    if (!m_wifi.IsOpen()) return false;
    m_tx.append(reinterpret_cast<const char*>(pData), nLength);
    return true;
}

void WifiLink::Flush(int nTimeout) {
    if (!m_wifi.IsOpen()) return;
    // m_rx is emptied before the POST, so a failed POST leaves nothing to read and the next reads
    // report failure.
    m_rx.clear();
    m_wifi.PostData(&m_tx, &m_rx, QString::asprintf("/post?timeout=%d", nTimeout), nTimeout);
    // The sent bytes are dropped even when the POST failed, so the next exchange starts with an
    // empty body.
    m_tx.clear();
}

bool WifiLink::Purge() {
    if (!m_wifi.IsOpen()) return false;
    m_rx.clear();
    return true;
}

// The whole reply is already here: no waiting.
bool WifiLink::ReadByte(quint8& byte, int& nRemainingMs) {
    Q_UNUSED(nRemainingMs);
    if (!m_wifi.IsOpen() || m_rx.isEmpty()) return false;
    byte = static_cast<quint8>(m_rx.at(0));
    m_rx.remove(0, 1);
    return true;
}

bool WifiLink::ReadBytes(quint8* pBuffer, int nCount, int& nRemainingMs) {
    Q_UNUSED(nRemainingMs);
    if (!m_wifi.IsOpen() || nCount < 0 || m_rx.size() < nCount) return false;
    memcpy(pBuffer, m_rx.constData(), nCount);
    m_rx.remove(0, nCount);
    return true;
}

// The whole reply is already here.
int WifiLink::ReadRun(quint8* pBuffer, int nCount, int nGapMs) {
    Q_UNUSED(nGapMs);
    if (!m_wifi.IsOpen()) return 0;
    // A negative count takes nothing, and a short reply yields fewer bytes: asking 10 of 4 returns
    // 4.
    const int nTaken = static_cast<int>(qMin<qsizetype>(qMax(nCount, 0), m_rx.size()));
    memcpy(pBuffer, m_rx.constData(), nTaken);
    m_rx.remove(0, nTaken);
    return nTaken;
}

void WifiLink::Close() {
    m_wifi.CloseServer();
    m_tx.clear();
    m_rx.clear();
}
