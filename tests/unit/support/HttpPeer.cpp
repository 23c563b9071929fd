/*
 * Serves HTTP/1.1 on loopback from the event loop of the thread that created it. Each connection
 * gets a number and a receive buffer, and OnData cuts complete requests out of that buffer by
 * headers and Content-Length, records them in m_requests and hands each to m_answer. Answer then
 * schedules the reply on timers, so delays, split bodies and aborts all happen while the test's
 * loop turns.
 */
#include "unit/support/HttpPeer.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

CHttpPeer::CHttpPeer() : m_pServer(new QTcpServer) {
    // Port 0 lets the system choose a free port; Address reads it back.
    m_pServer->listen(QHostAddress::LocalHost, 0);
    QObject::connect(m_pServer, &QTcpServer::newConnection, m_pServer, [this] { OnConnection(); });
}

CHttpPeer::~CHttpPeer() {
    delete m_pServer; // closes the server and its sockets
}

QString CHttpPeer::Address() const {
    return QString("127.0.0.1:%1").arg(m_pServer->serverPort());
}

void CHttpPeer::OnConnection() {
    while (QTcpSocket* pSocket = m_pServer->nextPendingConnection()) {
        // Numbering starts at 1 and stays fixed per socket, so all requests on a kept-alive
        // connection share one number.
        const int nConnection = ++m_nConnections;
        QObject::connect(pSocket, &QTcpSocket::readyRead, pSocket,
                         [this, pSocket, nConnection] { OnData(pSocket, nConnection); });
        // The buffer is dropped and the socket is deleted later, since it is still inside its own
        // signal.
        QObject::connect(pSocket, &QTcpSocket::disconnected, pSocket, [this, pSocket] {
            m_buffers.remove(pSocket);
            pSocket->deleteLater();
        });
    }
}

void CHttpPeer::OnData(QTcpSocket* pSocket, int nConnection) {
    QByteArray& buffer = m_buffers[pSocket];
    buffer += pSocket->readAll();
    // Loops because one read may carry several pipelined requests; a partial one stays in the
    // buffer until the next readyRead.
    for (;;) {
        const qsizetype nEnd = buffer.indexOf("\r\n\r\n");
        if (nEnd < 0) return;
        SHttpRequest request;
        request.m_nConnection = nConnection;
        // Lines split on LF keep their CR; the first line and the header values are trimmed of it.
        const QList<QByteArray> lines = buffer.left(nEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.m_strMethod = QString::fromLatin1(first.value(0));
        request.m_strPath = QString::fromLatin1(first.value(1));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype nColon = lines[i].indexOf(':');
            // A line with no colon, or one that starts with a colon, is skipped; a repeated header
            // overwrites the earlier one.
            if (nColon > 0)
                request.m_headers[QString::fromLatin1(lines[i].left(nColon)).toLower()] =
                    QString::fromLatin1(lines[i].mid(nColon + 1).trimmed());
        }
        // A missing Content-Length gives 0, an empty body.
        const int nLength = request.m_headers.value("content-length").toInt();
        if (buffer.size() < nEnd + 4 + nLength) return;
        request.m_body = buffer.mid(nEnd + 4, nLength);
        buffer.remove(0, nEnd + 4 + nLength);
        m_requests.append(request);
        // Without m_answer, every request gets the default answer: 200 with an empty body.
        Answer(pSocket, m_answer ? m_answer(request) : SHttpAnswer());
    }
}

void CHttpPeer::Answer(QTcpSocket* pSocket, const SHttpAnswer& answer) {
    // The timers fire later; QPointer turns each one into a no-op if the socket was deleted
    // meanwhile.
    QPointer<QTcpSocket> socket(pSocket);
    if (answer.m_bClose) {
        QTimer::singleShot(answer.m_nDelayMs, pSocket, [socket] {
            if (socket) socket->abort();
        });
        return;
    }
    const QByteArray head = QString("HTTP/1.1 %1 %2\r\nContent-Type: application/octet-stream\r\n"
                                    "Content-Length: %3\r\nConnection: keep-alive\r\n\r\n")
                                .arg(answer.m_nStatus)
                                .arg(answer.m_nStatus == 200 ? "OK" : "Error")
                                .arg(answer.m_body.size())
                                .toLatin1();
    const int nPieces = qMax(1, answer.m_nPieces);
    // Rounds up: a 10-byte body in 3 pieces is cut into 4, 4 and 2; pieces past the end are empty.
    const qsizetype nPiece = (answer.m_body.size() + nPieces - 1) / nPieces;
    // The head goes out at the delay, and piece i at the delay plus i gaps.
    QTimer::singleShot(answer.m_nDelayMs, pSocket, [socket, head] {
        if (socket) socket->write(head);
    });
    for (int i = 0; i < nPieces; ++i) {
        const QByteArray piece = answer.m_body.mid(i * nPiece, nPiece);
        QTimer::singleShot(answer.m_nDelayMs + i * answer.m_nGapMs, pSocket, [socket, piece] {
            if (socket) {
                socket->write(piece);
                socket->flush();
            }
        });
    }
}
