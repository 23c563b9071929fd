#pragma once
#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QPointer>

class CQ47SimDevice;
class QTcpSocket;

// One client connection; requests on it are served strictly one after the other.
class CQ47SimHttpConnection : public QObject {
    Q_OBJECT
public:
    CQ47SimHttpConnection(CQ47SimDevice* pDevice, QTcpSocket* pSocket);

private:
    struct SRequest {
        QByteArray m_method, m_target, m_version;
        QMap<QByteArray, QByteArray> m_headers; // names in lower case
        QByteArray m_body;
    };

    void OnReadable();
    bool TakeRequest(SRequest* pRequest, int* pnStatus);
    void Serve(const SRequest& request);
    void Respond(int nStatus, const QByteArray& body);
    static bool TimeoutOf(const QByteArray& target, int* pnTimeout);

    CQ47SimDevice* m_pDevice;
    QPointer<QTcpSocket> m_pSocket;
    QByteArray m_buffer;
    bool m_bBusy = false;
    bool m_bClose = false;
};
