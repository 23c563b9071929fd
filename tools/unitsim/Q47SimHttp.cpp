/*
 * Accepts TCP connections on a loopback address and hands each socket to a connection object of
 * its own that talks to the device.
 */
#include "Q47SimHttp.h"

#include "Q47SimHttpConnection.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

CQ47SimHttp::CQ47SimHttp(CQ47SimDevice* pDevice) : m_pDevice(pDevice) {}

CQ47SimHttp::~CQ47SimHttp() {
    Close();
}

bool CQ47SimHttp::Listen(const QString& strAddress, quint16 wPort, QString* pstrError) {
    const QHostAddress address(strAddress);
    // Any non-loopback address fails before a server is created.
    if (address.isNull() || !address.isLoopback()) {
        *pstrError = QStringLiteral("%1 is not a loopback address").arg(strAddress);
        return false;
    }
    m_pServer = new QTcpServer(this);
    if (!m_pServer->listen(address, wPort)) {
        *pstrError = QStringLiteral("cannot listen on %1:%2: %3")
                         .arg(strAddress)
                         .arg(wPort)
                         .arg(m_pServer->errorString());
        return false;
    }
    // Reads the port back from the server, so a request for port 0 records the port the system
    // picked.
    m_strAddress = QStringLiteral("%1:%2").arg(strAddress).arg(m_pServer->serverPort());
    connect(m_pServer, &QTcpServer::newConnection, this, &CQ47SimHttp::OnConnection);
    return true;
}

void CQ47SimHttp::Close() {
    if (m_pServer) m_pServer->close();
}

void CQ47SimHttp::OnConnection() {
    // Drains every pending socket, since one signal can stand for several connections.
    while (QTcpSocket* pSocket = m_pServer->nextPendingConnection())
        new CQ47SimHttpConnection(m_pDevice, pSocket); // lives as long as the socket
}
