#pragma once
// A tiny HTTP/1.1 server on loopback, in the test's own event loop: it records each request and
// answers as the test says (status, body, the body in pieces, a delay, a dropped connection).
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>

class QTcpServer;
class QTcpSocket;

struct SHttpRequest {
    QString m_strMethod;
    QString m_strPath;                // with the query
    QMap<QString, QString> m_headers; // names in lower case
    QByteArray m_body;
    int m_nConnection = 0; // which connection carried it, from 1
};

struct SHttpAnswer {
    int m_nStatus = 200;
    QByteArray m_body;
    int m_nDelayMs = 0;    // before anything is sent
    int m_nPieces = 1;     // the body in this many pieces...
    int m_nGapMs = 0;      // ...this far apart
    bool m_bClose = false; // close the connection instead of answering
};

class CHttpPeer {
public:
    CHttpPeer();
    ~CHttpPeer();
    CHttpPeer(const CHttpPeer&) = delete;
    CHttpPeer& operator=(const CHttpPeer&) = delete;

    // "127.0.0.1:port"
    QString Address() const;
    int Connections() const { return m_nConnections; }

    std::function<SHttpAnswer(const SHttpRequest&)> m_answer;
    QList<SHttpRequest> m_requests;

private:
    void OnConnection();
    void OnData(QTcpSocket* pSocket, int nConnection);
    void Answer(QTcpSocket* pSocket, const SHttpAnswer& answer);

    QTcpServer* m_pServer = nullptr;
    int m_nConnections = 0;
    QMap<QTcpSocket*, QByteArray> m_buffers;
};
