#pragma once
#include <QByteArray>
#include <QMap>
#include <QString>
#include <memory>

class QTcpSocket;

// The application's side of the wire, written here from the frame layout alone so the tests do
// not trust the simulator's own codec.
namespace SimPeer {
QByteArray Frame(quint16 wType, const QByteArray& payload = {});
QByteArray U32(quint32 dwValue);
QByteArray U16(quint16 wValue);
quint32 GetU32(const QByteArray& data, int nOffset);
quint16 GetU16(const QByteArray& data, int nOffset);
// True when the bytes are one frame whose HSUM and DSUM hold.
bool IsGoodFrame(const QByteArray& frame);
} // namespace SimPeer

// A serial client on the simulator's pseudo-terminal, in raw mode.
class CPtyPeer {
public:
    explicit CPtyPeer(const QString& strPath);
    ~CPtyPeer();
    bool IsOpen() const { return m_fd >= 0; }
    void Write(const QByteArray& bytes);
    // Reads until nCount bytes have come or nTimeoutMs has passed since the last byte.
    QByteArray Read(int nCount, int nTimeoutMs = 2000);
    // Whatever is there right now, waiting at most nTimeoutMs for the first byte.
    QByteArray ReadSome(int nTimeoutMs);
    QByteArray Exchange(const QByteArray& frame, int nReplyPayload, int nTimeoutMs = 2000) {
        Write(frame);
        return Read(8 + nReplyPayload, nTimeoutMs);
    }

private:
    int m_fd = -1;
};

// One keep-alive HTTP connection, requests written by hand.
class CHttpPeer {
public:
    CHttpPeer(const QString& strHost, quint16 wPort);
    ~CHttpPeer();
    bool IsConnected() const;
    struct SResponse {
        int m_nStatus = 0; // 0: no response (connection closed or time-out)
        QMap<QByteArray, QByteArray> m_headers;
        QByteArray m_body;
    };
    SResponse Post(const QByteArray& body, const QByteArray& target = "/post?timeout=2",
                   const QByteArray& method = "POST",
                   const QByteArray& type = "application/octet-stream", int nTimeoutMs = 3000);

private:
    std::unique_ptr<QTcpSocket> m_pSocket;
    QByteArray m_buffer;
};
