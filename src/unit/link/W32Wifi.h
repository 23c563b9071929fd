#pragma once
// The HTTP link to a Unit on the network: one kept-alive connection to the open Unit, one POST
// per command exchange (request frame in the body, reply frame or stream in the response body).
// A POST waits in the event loop, so windows stay responsive and a quit request ends it.
#include "unit/link/W32HttpClient.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QtGlobal>

class CW32Wifi {
public:
    static constexpr int kConnectTimeoutMs = 2000;
    static constexpr int kConnectRetries = 3;
    static constexpr int kSendTimeoutMs = 2000;
    static constexpr const char* kUserAgent =
        "Mozilla/5.0 (Windows NT 6.1; WOW64; rv:48.0) Gecko/20100101 Firefox/48.0";

    CW32Wifi();
    virtual ~CW32Wifi();
    CW32Wifi(const CW32Wifi&) = delete;
    CW32Wifi& operator=(const CW32Wifi&) = delete;

    // Takes the Unit's address ("a.b.c.d", or "host:port"; port 80 by default). Contacts nothing.
    bool OpenServer(const QString& strAddress);
    void CloseServer();
    bool IsOpen() const { return m_server.isValid(); }

    // POSTs the request bytes (none: an empty body) to strPath; status 200 puts the whole
    // response body into *pResponse. The Unit gets nTimeout + 2 seconds to answer. On failure
    // *pResponse is left empty.
    bool PostData(const QByteArray* pRequest, QByteArray* pResponse, const QString& strPath,
                  int nTimeout);

    // Dotted IPv4 text as four bytes in network order (the first byte lowest); bSwap reverses
    // them. 0 when the text is not an address.
    static quint32 ParseIPv4(const QString& strText, bool bSwap);

private:
    enum class Outcome { Ok, Failed, NotConnected };
    Outcome PostOnce(const QByteArray& target, const QByteArray& body, int nReceiveMs,
                     QByteArray* pResponse);
    static QByteArray MakeTarget(const QString& strPath);

    CW32HttpClient m_client;
    QUrl m_server; // scheme, host and port of the open Unit; invalid when none
};
