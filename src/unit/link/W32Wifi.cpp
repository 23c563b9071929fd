#include "unit/link/W32Wifi.h"

#include "platform/W32Trace.h"
#include "platform/W32Wait.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>

CW32Wifi::CW32Wifi() = default;

CW32Wifi::~CW32Wifi() {
    CloseServer();
    delete m_pManager;
}

bool CW32Wifi::OpenServer(const QString& strAddress) {
    CloseServer();
    QString strHost = strAddress.trimmed();
    int nPort = 80;
    const qsizetype nColon = strHost.lastIndexOf(':');
    if (nColon >= 0) {
        bool bOk = false;
        nPort = strHost.mid(nColon + 1).toInt(&bOk);
        if (!bOk || nPort < 1 || nPort > 65535) return false;
        strHost.truncate(nColon);
    }
    QUrl server;
    server.setScheme(QStringLiteral("http"));
    server.setHost(strHost, QUrl::StrictMode);
    server.setPort(nPort);
    if (strHost.isEmpty() || !server.isValid()) return false;
    if (!m_pManager) {
        m_pManager = new QNetworkAccessManager;
        // A Unit sits on the local network: straight to it, never through a proxy.
        m_pManager->setProxy(QNetworkProxy::NoProxy);
    }
    m_server = server;
    return true;
}

void CW32Wifi::CloseServer() {
    m_server = QUrl();
    if (m_pManager) m_pManager->clearConnectionCache();
}

QNetworkRequest CW32Wifi::MakeRequest(const QString& strPath) const {
    QUrl url = m_server;
    const qsizetype nQuery = strPath.indexOf('?');
    url.setPath(strPath.left(nQuery));
    if (nQuery >= 0) url.setQuery(strPath.mid(nQuery + 1));
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
    request.setHeader(QNetworkRequest::UserAgentHeader, kUserAgent);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return request;
}

bool CW32Wifi::PostData(const QByteArray* pRequest, QByteArray* pResponse, const QString& strPath,
                        int nTimeout) {
    if (pResponse) pResponse->clear();
    if (!IsOpen()) return false;
    const QNetworkRequest request = MakeRequest(strPath);
    const QByteArray body = pRequest ? *pRequest : QByteArray();
    const int nReceiveMs = qMax(nTimeout, 0) * 1000 + 2000;
    for (int nTry = 1;; ++nTry) {
        const Outcome outcome = PostOnce(request, body, nReceiveMs, pResponse);
        if (outcome != Outcome::NotConnected || nTry >= kConnectRetries || W32QuitRequested())
            return outcome == Outcome::Ok;
    }
}

// One POST: up to the connect time-out until the request is out, then up to nReceiveMs
// between any two signs of the response.
CW32Wifi::Outcome CW32Wifi::PostOnce(const QNetworkRequest& request, const QByteArray& body,
                                     int nReceiveMs, QByteArray* pResponse) {
    QNetworkReply* pReply = m_pManager->post(request, body);
    CW32Waiter waiter;
    bool bSent = false, bDone = false;
    qint64 llDeadline = W32Millis() + kConnectTimeoutMs + kSendTimeoutMs;
    // Each sign of life moves the deadline later; a wait that ends on the old one goes on.
    auto onActivity = [&] { llDeadline = W32Millis() + nReceiveMs; };
    QObject::connect(pReply, &QNetworkReply::requestSent, [&] {
        bSent = true;
        onActivity();
        waiter.Wake(); // the receive limit may end before the connect limit
    });
    QObject::connect(pReply, &QNetworkReply::metaDataChanged, onActivity);
    QObject::connect(pReply, &QNetworkReply::readyRead, onActivity);
    QObject::connect(pReply, &QNetworkReply::finished, [&] {
        bDone = true;
        waiter.Wake();
    });
    while (!bDone) {
        const qint64 llLeft = llDeadline - W32Millis();
        if (llLeft <= 0 || W32QuitRequested()) {
            pReply->abort();
            break;
        }
        waiter.Wait(static_cast<int>(llLeft));
    }
    const QVariant status = pReply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    Outcome outcome = Outcome::Failed;
    if (!status.isValid() || pReply->error() == QNetworkReply::OperationCanceledError) {
        W32Trace(lcWifi, "CW32Wifi::PostData(): Failed %d\n", static_cast<int>(pReply->error()));
        if (!bSent) outcome = Outcome::NotConnected;
    } else if (status.toInt() != 200) {
        W32Trace(lcWifi, "CW32Wifi::PostData() Response Code %d\n", status.toInt());
    } else if (pReply->error() != QNetworkReply::NoError) {
        W32Trace(lcWifi, "CW32Wifi::PostData(): Failed %d\n", static_cast<int>(pReply->error()));
    } else {
        if (pResponse) *pResponse = pReply->readAll();
        outcome = Outcome::Ok;
    }
    delete pReply;
    return outcome;
}

quint32 CW32Wifi::ParseIPv4(const QString& strText, bool bSwap) {
    const QStringList parts = strText.trimmed().split('.');
    if (parts.size() != 4) return 0;
    quint32 dwValue = 0;
    for (int i = 0; i < 4; ++i) {
        const QString& strPart = parts[i];
        if (strPart.isEmpty() || strPart.size() > 3) return 0;
        if (!std::all_of(strPart.begin(), strPart.end(),
                         [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return 0;
        const uint nByte = strPart.toUInt();
        if (nByte > 255) return 0;
        const int nShift = bSwap ? 8 * (3 - i) : 8 * i;
        dwValue |= nByte << nShift;
    }
    return dwValue;
}
