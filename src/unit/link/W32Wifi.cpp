/*
 * Turns a Unit's address into a server for the HTTP client and runs each command exchange as one
 * POST. OpenServer splits off an optional port and checks the host through QUrl before handing
 * host and port to the client. CloseServer clears both. PostData encodes the target once and
 * repeats PostOnce only while the request never went out. PostOnce turns the client's result and
 * the status into an outcome and copies the body only on success. ParseIPv4 stands apart from the
 * link.
 */
#include "unit/link/W32Wifi.h"

#include "platform/W32Trace.h"
#include "platform/W32Wait.h"

#include <algorithm>

CW32Wifi::CW32Wifi() = default;

CW32Wifi::~CW32Wifi() {
    CloseServer();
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
    // The earlier CloseServer already left the link closed, so an empty host or one StrictMode
    // rejects returns false with nothing open.
    if (strHost.isEmpty() || !server.isValid()) return false;
    m_client.SetServer(server.host(), static_cast<quint16>(nPort));
    m_server = server;
    return true;
}

void CW32Wifi::CloseServer() {
    m_server = QUrl();
    m_client.Close();
}

// The path and query as they go on the request line: percent-encoded, so no text of the
// caller's can end the line or add a header.
QByteArray CW32Wifi::MakeTarget(const QString& strPath) {
    const qsizetype nQuery = strPath.indexOf('?');
    QUrl url;
    // With no '?', left(-1) keeps the whole path. For "/post?timeout=5", "/post" becomes the path
    // and "timeout=5" the query.
    url.setPath(strPath.left(nQuery));
    if (nQuery >= 0) url.setQuery(strPath.mid(nQuery + 1));
    QByteArray target = url.toEncoded();
    // A relative path such as "post" would not form a valid request target, so it is sent as
    // "/post".
    if (!target.startsWith('/')) target.prepend('/');
    return target;
}

bool CW32Wifi::PostData(const QByteArray* pRequest, QByteArray* pResponse, const QString& strPath,
                        int nTimeout) {
    // Cleared first, so every false return leaves the caller's buffer empty.
    if (pResponse) pResponse->clear();
    if (!IsOpen()) return false;
    const QByteArray target = MakeTarget(strPath);
    const QByteArray body = pRequest ? *pRequest : QByteArray();
    // The Unit's own time-out plus two seconds: nTimeout 5 gives 7000 ms, and a negative nTimeout
    // counts as 0, giving 2000 ms.
    const int nReceiveMs = qMax(nTimeout, 0) * 1000 + 2000;
    for (int nTry = 1;; ++nTry) {
        const Outcome outcome = PostOnce(target, body, nReceiveMs, pResponse);
        // Only NotConnected is retried, because only then did the request never reach the Unit. A
        // quit request or kConnectRetries tries end the loop.
        if (outcome != Outcome::NotConnected || nTry >= kConnectRetries || W32QuitRequested())
            return outcome == Outcome::Ok;
    }
}

// One POST: up to the connect and send time-outs until the request is out, then up to
// nReceiveMs between any two signs of the response.
CW32Wifi::Outcome CW32Wifi::PostOnce(const QByteArray& target, const QByteArray& body,
                                     int nReceiveMs, QByteArray* pResponse) {
    static const CW32HttpClient::Headers headers{
        {"Content-Type", "application/octet-stream"},
        {"User-Agent", kUserAgent},
    };
    CW32HttpResponse response;
    const CW32HttpClient::Result result = m_client.Post(
        target, headers, body, kConnectTimeoutMs + kSendTimeoutMs, nReceiveMs, &response);
    // This check comes before the result check, so a non-200 head is traced with its code and
    // counts as Failed even when the exchange completed.
    if (response.HasHead() && response.Status() != 200) {
        W32Trace(lcWifi, "CW32Wifi::PostData() Response Code %d\n", response.Status());
        return Outcome::Failed;
    }
    if (result != CW32HttpClient::Result::Answered) {
        W32Trace(lcWifi, "CW32Wifi::PostData(): Failed %d\n",
                 static_cast<int>(m_client.LastError()));
        // NotSent becomes NotConnected, which is the one outcome PostData tries again.
        return result == CW32HttpClient::Result::NotSent ? Outcome::NotConnected : Outcome::Failed;
    }
    if (pResponse) *pResponse = response.Body();
    return Outcome::Ok;
}

quint32 CW32Wifi::ParseIPv4(const QString& strText, bool bSwap) {
    const QStringList parts = strText.trimmed().split('.');
    if (parts.size() != 4) return 0;
    quint32 dwValue = 0;
    for (int i = 0; i < 4; ++i) {
        const QString& strPart = parts[i];
        // Each part must be one to three digits, so signs, spaces and "0001" are refused before
        // toUInt.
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
