#pragma once
#include <QObject>
#include <QString>

class CQ47SimDevice;
class QTcpServer;
class QTcpSocket;

// The Unit's Wi-Fi side: HTTP/1.1 with keep-alive, one command frame per POST /post?timeout=N,
// the reply frame (or screen stream) as the response body.
class CQ47SimHttp : public QObject {
    Q_OBJECT
public:
    explicit CQ47SimHttp(CQ47SimDevice* pDevice);
    ~CQ47SimHttp() override;

    // Loopback addresses only: a stand-in Unit has no business on a real network.
    bool Listen(const QString& strAddress, quint16 wPort, QString* pstrError);
    void Close();
    QString Address() const { return m_strAddress; }

private:
    void OnConnection();

    CQ47SimDevice* m_pDevice;
    QTcpServer* m_pServer = nullptr;
    QString m_strAddress;
};
