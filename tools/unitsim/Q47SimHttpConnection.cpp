/*
 * Serves one client socket. Bytes are buffered and cut into complete HTTP requests, and each good
 * POST body is parsed as one frame and passed to the device, whose outcome becomes the response.
 * Requests are served one at a time in arrival order. m_bBusy holds later requests back while a
 * delayed reply is pending, and m_bClose stops reading after a refusal or after a request that
 * asks to close.
 */
#include "Q47SimHttpConnection.h"

#include "Q47SimDevice.h"
#include "Q47SimFrameParser.h"

#include <QTcpSocket>
#include <QTimer>

namespace {
constexpr int kMaxHeader = 8192;
constexpr int kMaxBody = 4096; // the largest frame is 777 bytes

// Any code not listed gets the phrase "Error".
QByteArray Reason(int nStatus) {
    switch (nStatus) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 415:
        return "Unsupported Media Type";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    default:
        return "Error";
    }
}
} // namespace

CQ47SimHttpConnection::CQ47SimHttpConnection(CQ47SimDevice* pDevice, QTcpSocket* pSocket)
    : QObject(pSocket), m_pDevice(pDevice), m_pSocket(pSocket) {
    connect(pSocket, &QTcpSocket::readyRead, this, &CQ47SimHttpConnection::OnReadable);
    connect(pSocket, &QTcpSocket::disconnected, pSocket, &QObject::deleteLater);
}

bool CQ47SimHttpConnection::TimeoutOf(const QByteArray& target, int* pnTimeout) {
    const QByteArray prefix = "/post?timeout=";
    if (!target.startsWith(prefix)) return false;
    const QByteArray digits = target.mid(prefix.size());
    // One to four digits only, so the timeout runs from 0 to 9999 and any further query text is
    // refused.
    if (digits.isEmpty() || digits.size() > 4) return false;
    for (char ch : digits)
        if (ch < '0' || ch > '9') return false;
    *pnTimeout = digits.toInt();
    return true;
}

// Cuts one complete request off the buffer; false while it is incomplete or when it is refused
// (*pnStatus then holds the refusal).
bool CQ47SimHttpConnection::TakeRequest(SRequest* pRequest, int* pnStatus) {
    *pnStatus = 0;
    const int nEnd = static_cast<int>(m_buffer.indexOf("\r\n\r\n"));
    if (nEnd < 0) {
        // The header limit applies only until the blank line arrives.
        if (m_buffer.size() > kMaxHeader) *pnStatus = 431;
        return false;
    }
    const QList<QByteArray> lines = m_buffer.left(nEnd).split('\n');
    const QList<QByteArray> start = lines[0].trimmed().split(' ');
    if (start.size() != 3 || !start[2].startsWith("HTTP/1.")) {
        *pnStatus = 400;
        return false;
    }
    pRequest->m_method = start[0];
    pRequest->m_target = start[1];
    pRequest->m_version = start[2];
    for (int i = 1; i < lines.size(); ++i) {
        const int nColon = static_cast<int>(lines[i].indexOf(':'));
        if (nColon <= 0) {
            *pnStatus = 400;
            return false;
        }
        pRequest->m_headers.insert(lines[i].left(nColon).trimmed().toLower(),
                                   lines[i].mid(nColon + 1).trimmed());
    }
    if (pRequest->m_headers.contains("transfer-encoding")) {
        *pnStatus = 501;
        return false;
    }
    bool bOk = true;
    // A missing Content-Length means an empty body. A value that is not a number gives 400, and a
    // negative value or one over 4096 gives 413.
    const int nLength = pRequest->m_headers.value("content-length", "0").toInt(&bOk);
    if (!bOk || nLength < 0 || nLength > kMaxBody) {
        *pnStatus = bOk ? 413 : 400;
        return false;
    }
    // Nothing is consumed until the whole body is present, so a request split across reads is
    // taken whole on a later call.
    if (m_buffer.size() < nEnd + 4 + nLength) return false;
    pRequest->m_body = m_buffer.mid(nEnd + 4, nLength);
    m_buffer.remove(0, nEnd + 4 + nLength);
    return true;
}

void CQ47SimHttpConnection::OnReadable() {
    if (!m_pSocket) return;
    m_buffer += m_pSocket->readAll();
    // Loops so that every pipelined request already in the buffer is served.
    while (!m_bBusy && !m_bClose && m_pSocket) {
        SRequest request;
        int nStatus = 0;
        if (!TakeRequest(&request, &nStatus)) {
            if (nStatus != 0) {
                m_bClose = true; // the stream cannot be trusted after a malformed request
                Respond(nStatus, {});
            }
            return;
        }
        const QByteArray connection = request.m_headers.value("connection").toLower();
        // Decided before Serve so the response's Connection header matches; HTTP/1.0 closes unless
        // it asks for keep-alive.
        m_bClose = connection == "close" ||
                   (request.m_version == "HTTP/1.0" && connection != "keep-alive");
        Serve(request);
    }
}

void CQ47SimHttpConnection::Serve(const SRequest& request) {
    int nTimeout = 0;
    // Checks run in order: method, then target, then content type.
    if (request.m_method != "POST") return Respond(405, {});
    if (!TimeoutOf(request.m_target, &nTimeout))
        return Respond(request.m_target.startsWith("/post") ? 400 : 404, {});
    const QByteArray type = request.m_headers.value("content-type").split(';').first().trimmed();
    if (type.toLower() != "application/octet-stream") return Respond(415, {});

    // The body must be exactly one good frame; anything else is ignored like line noise.
    CQ47SimFrameParser parser;
    parser.Feed(request.m_body);
    const auto frame = parser.Next();
    // Trailing bytes after the frame also make the body bad, and at least one rejection is
    // counted.
    if (!frame || request.m_body.size() != 8 + frame->m_payload.size()) {
        m_pDevice->CountRejected(qMax(1, parser.Rejected()));
        return Respond(200, {});
    }
    const SQ47SimOutcome outcome = m_pDevice->Exchange(*frame, QStringLiteral("http"), nTimeout);
    // A lasting silence drops the connection with no response, while a single muted request still
    // gets an empty 200.
    if (!outcome.m_bAnswer && m_pDevice->Faults().IsSilent()) {
        m_bClose = true;
        m_pSocket->abort(); // gone from the network
        return;
    }
    const int nStatus = outcome.m_bHttp500 ? 500 : 200;
    const QByteArray body =
        outcome.m_bHttp500 || !outcome.m_bAnswer ? QByteArray() : outcome.m_bytes;
    if (outcome.m_nDelayMs <= 0) return Respond(nStatus, body);
    m_bBusy = true;
    // The timer is tied to this object, so it is dropped if the connection goes away first.
    QTimer::singleShot(outcome.m_nDelayMs, this, [this, nStatus, body] {
        m_bBusy = false;
        Respond(nStatus, body);
        OnReadable(); // a request may have queued up meanwhile
    });
}

void CQ47SimHttpConnection::Respond(int nStatus, const QByteArray& body) {
    if (!m_pSocket) return;
    QByteArray response = "HTTP/1.1 " + QByteArray::number(nStatus) + ' ' + Reason(nStatus) +
                          "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                          QByteArray::number(body.size()) +
                          "\r\nConnection: " + (m_bClose ? "close" : "keep-alive") + "\r\n\r\n";
    // Header and body leave in one write: a client may read the body the moment it has the status.
    m_pSocket->write(response + body);
    m_pSocket->flush();
    // Disconnecting after the write lets the buffered response go out before the connection ends.
    if (m_bClose) m_pSocket->disconnectFromHost();
}
