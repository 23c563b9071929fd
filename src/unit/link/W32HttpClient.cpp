/*
 * Sends one HTTP/1.1 POST at a time over a QTcpSocket and parses the answer with CW32HttpResponse.
 * Post formats the request, reuses a kept-alive connection or connects, and then waits on a
 * CW32Waiter until m_bEnded is set. The socket's signals call Write, OnWritten, OnReadable and
 * OnClosed, and these end the exchange through End, which sets m_bEnded and wakes the waiter.
 * Finish then decides whether the connection is kept. The response parser's Feed appends bytes,
 * and Advance takes the status line, the fields, then a body by Content-Length, by chunks or up to
 * the close, within limits on head, line and body size. Malformed input moves it to Bad, and Feed
 * then keeps returning Bad.
 */
#include "unit/link/W32HttpClient.h"

#include "platform/W32Wait.h"

#include <QNetworkProxy>
#include <QTcpSocket>
#include <QUrl>
#include <algorithm>

namespace {
// Limits a chunk-size line, including its extensions and line end.
constexpr qsizetype kMaxChunkLine = 1024;

bool IsTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c != 0 && QByteArrayView("!#$%&'*+-.^_`|~").contains(c));
}

// An empty name is not a token, so a field such as ": value" is refused.
bool IsToken(QByteArrayView text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

// Field values and reason phrases: no control characters but the tab.
bool IsFieldText(QByteArrayView text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        const uchar u = static_cast<uchar>(c);
        return (u < 0x20 && c != '\t') || u == 0x7F;
    });
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

QByteArray TrimOws(const QByteArray& text) {
    // Only spaces and tabs are trimmed; other control characters stay, and IsFieldText then
    // refuses them.
    qsizetype nFrom = 0, nTo = text.size();
    while (nFrom < nTo && (text[nFrom] == ' ' || text[nFrom] == '\t'))
        ++nFrom;
    while (nTo > nFrom && (text[nTo - 1] == ' ' || text[nTo - 1] == '\t'))
        --nTo;
    return text.mid(nFrom, nTo - nFrom);
}

// The elements of a comma-separated header list, trimmed and in lower case; empty ones dropped.
QList<QByteArray> ListOf(const QByteArray& value) {
    QList<QByteArray> items;
    for (const QByteArray& item : value.split(',')) {
        // "Chunked" and " chunked " both become "chunked", and "a,,b" gives [a, b].
        const QByteArray trimmed = TrimOws(item).toLower();
        if (!trimmed.isEmpty()) items.append(trimmed);
    }
    return items;
}

// Plain decimal digits only: no sign, no blanks, no list.
bool ParseLength(const QByteArray& text, qint64* pllValue) {
    // At most 15 digits, so the value fits in qint64. Texts such as "+5", " 5" or "5,5" are
    // refused.
    if (text.isEmpty() || text.size() > 15 || !std::all_of(text.begin(), text.end(), IsDigit))
        return false;
    *pllValue = text.toLongLong();
    return true;
}

// Socket errors without a counterpart of their own map to kNetwork.
CW32HttpClient::Error ErrorOf(int nSocketError) {
    switch (nSocketError) {
    case QAbstractSocket::ConnectionRefusedError:
        return CW32HttpClient::kRefused;
    case QAbstractSocket::RemoteHostClosedError:
        return CW32HttpClient::kClosed;
    case QAbstractSocket::HostNotFoundError:
        return CW32HttpClient::kHostNotFound;
    case QAbstractSocket::SocketTimeoutError:
        return CW32HttpClient::kTimeout;
    default:
        return CW32HttpClient::kNetwork;
    }
}
} // namespace

// ---- the response

CW32HttpResponse::State CW32HttpResponse::Feed(const QByteArray& data) {
    // Bytes after a complete response are not parsed; they only mark it as extra, and extra bytes
    // rule out keeping the connection.
    if (m_step == Step::Done) {
        m_bExtra = m_bExtra || !data.isEmpty();
        return GetState();
    }
    if (m_step == Step::Bad) return State::Bad;
    m_in.append(data);
    // Runs until more input is needed or parsing ends, so one Feed can finish a whole response.
    while (Advance()) {
    }
    // Unparsed bytes after Done count as extra. The consumed prefix is dropped, so m_in holds only
    // unparsed bytes and m_nAt restarts at 0.
    m_bExtra = m_step == Step::Done && m_nAt < m_in.size();
    if (m_nAt == m_in.size())
        m_in.resize(0);
    else
        m_in.remove(0, m_nAt);
    m_nAt = 0;
    return GetState();
}

CW32HttpResponse::State CW32HttpResponse::FeedEnd() {
    // A body delimited by the close ends well here; in any other unfinished step the close cut the
    // response short.
    if (m_step == Step::ToClose)
        m_step = Step::Done;
    else if (m_step != Step::Done)
        Fail(); // cut short
    // A finished response then still gives KeepAlive false.
    m_bClose = true;
    return GetState();
}

CW32HttpResponse::State CW32HttpResponse::GetState() const {
    if (m_step == Step::Done) return State::Done;
    return m_step == Step::Bad ? State::Bad : State::Partial;
}

bool CW32HttpResponse::KeepAlive() const {
    // HTTP/1.1 keeps the connection by default, and HTTP/1.0 keeps it only with keep-alive.
    // Connection: close, a close by the peer or extra bytes rule it out.
    return m_step == Step::Done && !m_bExtra && !m_bClose && (m_bHttp11 || m_bKeepAlive);
}

// One step of parsing; false when it needs more bytes or has ended.
bool CW32HttpResponse::Advance() {
    QByteArray line;
    switch (m_step) {
    case Step::StatusLine:
        if (!TakeHeadLine(&line)) return false;
        OnStatusLine(line);
        return true;
    case Step::Header:
        if (!TakeHeadLine(&line)) return false;
        line.isEmpty() ? OnHeadEnd() : OnHeader(line);
        return true;
    case Step::Body:
    case Step::ChunkData:
    case Step::ToClose:
        return TakeBody();
    case Step::ChunkSize:
        if (!TakeLine(&line, kMaxChunkLine)) return false;
        OnChunkSize(line);
        return true;
    case Step::ChunkEnd:
        // After a chunk's data only CRLF or a bare LF may follow; the limit of 2 admits exactly
        // those. The empty line leads back to the next size.
        if (!TakeLine(&line, 2)) return false;
        m_step = line.isEmpty() ? Step::ChunkSize : Step::Bad;
        return true;
    case Step::Trailer:
        if (!TakeHeadLine(&line)) return false;
        // A trailer line without a colon, or starting with one, gives an empty name and is
        // refused.
        if (line.isEmpty())
            m_step = Step::Done;
        else if (!IsToken(line.left(qMax<qsizetype>(line.indexOf(':'), 0))))
            Fail(); // trailer fields are read past, but must be fields
        return true;
    default:
        return false;
    }
}

// A line ended by LF (a CR before it is dropped) of at most nLimit bytes with its end; longer
// lines and a lone CR inside one are malformed.
bool CW32HttpResponse::TakeLine(QByteArray* pLine, qsizetype nLimit) {
    // With no LF yet, holding the limit's worth of bytes already means the line cannot fit, since
    // it still needs its LF. It fails before more arrives: with limit 2, two bytes without LF fail
    // at once.
    const qsizetype nEnd = m_in.indexOf('\n', m_nAt);
    if (nEnd < 0) {
        if (m_in.size() - m_nAt >= nLimit) Fail();
        return false;
    }
    if (nEnd - m_nAt + 1 > nLimit) {
        Fail();
        return false;
    }
    *pLine = m_in.mid(m_nAt, nEnd - m_nAt);
    m_nAt = nEnd + 1;
    // Dropping the CR lets both CRLF and a bare LF end a line.
    if (pLine->endsWith('\r')) pLine->chop(1);
    if (pLine->contains('\r')) {
        Fail();
        return false;
    }
    return true;
}

bool CW32HttpResponse::TakeHeadLine(QByteArray* pLine) {
    const qsizetype nBefore = m_nAt;
    // The limit shrinks as head lines arrive, so kMaxHead bounds the whole head, not each line. An
    // interim response's head counts toward the same total.
    if (!TakeLine(pLine, kMaxHead - m_nHeadBytes)) return false;
    m_nHeadBytes += m_nAt - nBefore;
    return true;
}

// "HTTP/1.x nnn reason"; the reason may be missing.
void CW32HttpResponse::OnStatusLine(const QByteArray& line) {
    // "HTTP/1.1 200 OK" and the 12-byte "HTTP/1.1 200" pass with status 200; "HTTP/2 200" and
    // "HTTP/1.1 600 X" fail.
    const bool bOk = line.size() >= 12 && line.startsWith("HTTP/1.") && IsDigit(line[7]) &&
                     line[8] == ' ' && line[9] >= '1' && line[9] <= '5' && IsDigit(line[10]) &&
                     IsDigit(line[11]) && (line.size() == 12 || line[12] == ' ') &&
                     IsFieldText(QByteArrayView(line).sliced(12));
    if (!bOk) return Fail();
    // Any minor version but 0 counts as 1.1 for keep-alive.
    m_bHttp11 = line[7] != '0';
    m_nStatus = line.mid(9, 3).toInt();
    m_step = Step::Header;
}

void CW32HttpResponse::OnHeader(const QByteArray& line) {
    const qsizetype nColon = line.indexOf(':');
    // A blank before the colon or a folded line (leading blank) is refused.
    if (nColon <= 0 || !IsToken(QByteArrayView(line).first(nColon))) return Fail();
    const QByteArray name = line.left(nColon).toLower();
    const QByteArray value = TrimOws(line.mid(nColon + 1));
    if (!IsFieldText(value)) return Fail();
    // Fields other than these three are checked for form and then ignored.
    if (name == "content-length") {
        qint64 llLength = 0;
        // Repeated Content-Length fields are accepted only when they agree. A value above kMaxBody
        // fails before any body arrives.
        if (!ParseLength(value, &llLength) || llLength > kMaxBody ||
            (m_llLength >= 0 && llLength != m_llLength))
            return Fail();
        m_llLength = llLength;
    } else if (name == "transfer-encoding") {
        const QList<QByteArray> codings = ListOf(value);
        // Only chunked is understood, and only once.
        if (codings != QList<QByteArray>{"chunked"} || m_bChunked) return Fail();
        m_bChunked = true;
    } else if (name == "connection") {
        const QList<QByteArray> options = ListOf(value);
        // These flags only ever turn on, so several Connection fields add up.
        m_bClose = m_bClose || options.contains("close");
        m_bKeepAlive = m_bKeepAlive || options.contains("keep-alive");
    }
}

void CW32HttpResponse::OnHeadEnd() {
    if (m_nStatus < 200) { // an interim response (100 Continue): the real one follows
        // 101 would switch protocols, which this parser cannot follow.
        if (m_nStatus == 101) return Fail();
        // The interim response's fields are cleared so the final response is read from a fresh
        // start.
        m_nStatus = 0;
        m_llLength = -1;
        m_bChunked = m_bClose = m_bKeepAlive = false;
        m_step = Step::StatusLine;
        return;
    }
    // Both a length and chunks: the two could disagree on where the response ends.
    if (m_bChunked && m_llLength >= 0) return Fail();
    m_bHead = true;
    // 204 and 304 never have a body, whatever their fields say.
    if (m_nStatus == 204 || m_nStatus == 304) {
        m_step = Step::Done;
    } else if (m_bChunked) {
        m_step = Step::ChunkSize;
    } else if (m_llLength >= 0) {
        m_llLeft = m_llLength;
        m_step = m_llLeft > 0 ? Step::Body : Step::Done;
    } else {
        // With neither a length nor chunks, the body runs until the peer closes, and FeedEnd then
        // completes it.
        m_step = Step::ToClose;
    }
}

// Hex size, then optional extensions after ';' that are read past.
void CW32HttpResponse::OnChunkSize(const QByteArray& line) {
    qsizetype nDigits = 0;
    while (nDigits < line.size() && IsHexDigit(line[nDigits]))
        ++nDigits;
    const QByteArray rest = TrimOws(line.mid(nDigits));
    // "1a;ext=x" gives a 26-byte chunk; "1a x" and nine hex digits fail. Eight digits at most keep
    // the size within 32 bits.
    if (nDigits == 0 || nDigits > 8 || (!rest.isEmpty() && rest[0] != ';') || !IsFieldText(rest))
        return Fail();
    const qint64 llSize = line.left(nDigits).toLongLong(nullptr, 16);
    // A zero-size chunk ends the data; trailer fields and the empty line follow.
    if (llSize == 0) {
        m_step = Step::Trailer;
    } else if (m_body.size() + llSize > kMaxBody) {
        Fail();
    } else {
        m_llLeft = llSize;
        m_step = Step::ChunkData;
    }
}

bool CW32HttpResponse::TakeBody() {
    const qsizetype nAvail = m_in.size() - m_nAt;
    if (nAvail == 0) return false;
    qsizetype nTake = nAvail;
    if (m_step == Step::ToClose) {
        // The body runs to the close, so everything available is taken, but the first bytes that
        // would pass kMaxBody fail it.
        if (m_body.size() + nAvail > kMaxBody) {
            Fail();
            return false;
        }
    } else {
        // Takes no more than the length or chunk still owed; the rest stays in m_in for the next
        // step.
        nTake = static_cast<qsizetype>(qMin<qint64>(nAvail, m_llLeft));
        m_llLeft -= nTake;
    }
    m_body.append(m_in.constData() + m_nAt, nTake);
    m_nAt += nTake;
    if (m_step != Step::ToClose && m_llLeft == 0)
        m_step = m_step == Step::Body ? Step::Done : Step::ChunkEnd;
    return true;
}

// ---- the client

CW32HttpClient::CW32HttpClient() : m_pSocket(new QTcpSocket) {
    // A Unit sits on the local network: straight to it, never through a proxy.
    m_pSocket->setProxy(QNetworkProxy::NoProxy);
    // A connection made here stays reusable until a close, an error or stray data. The request is
    // written once the connection is up, if an exchange is still waiting.
    QObject::connect(m_pSocket, &QTcpSocket::connected, m_pSocket, [this] {
        m_bReusable = true;
        m_pSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        if (m_pResponse && !m_bEnded) Write();
    });
    QObject::connect(m_pSocket, &QTcpSocket::bytesWritten, m_pSocket, [this] { OnWritten(); });
    QObject::connect(m_pSocket, &QTcpSocket::readyRead, m_pSocket, [this] { OnReadable(); });
    QObject::connect(m_pSocket, &QTcpSocket::errorOccurred, m_pSocket,
                     [this](QAbstractSocket::SocketError eError) { OnClosed(eError); });
    QObject::connect(m_pSocket, &QTcpSocket::disconnected, m_pSocket,
                     [this] { OnClosed(QAbstractSocket::RemoteHostClosedError); });
}

CW32HttpClient::~CW32HttpClient() {
    // Signals are cut before the socket is deleted, so its teardown cannot call back into this
    // object.
    QObject::disconnect(m_pSocket, nullptr, nullptr, nullptr);
    delete m_pSocket;
}

void CW32HttpClient::SetServer(const QString& strHost, quint16 wPort) {
    // A connection to the old server must not carry requests for the new one.
    Close();
    m_strHost = strHost;
    m_wPort = wPort;
    // IPv6 literals go in brackets, and names are converted to their ASCII form, falling back to
    // the raw Latin-1 text if that is empty. Host "unit" with port 8080 gives "unit:8080"; port 80
    // is left out.
    m_host = strHost.contains(':') ? "[" + strHost.toLatin1() + "]" : QUrl::toAce(strHost);
    if (m_host.isEmpty()) m_host = strHost.toLatin1();
    if (wPort != 80) m_host += ":" + QByteArray::number(wPort);
}

void CW32HttpClient::Close() {
    m_bReusable = false;
    m_pSocket->abort();
}

QByteArray CW32HttpClient::Format(const QByteArray& target, const Headers& headers,
                                  const QByteArray& body) const {
    QByteArray request;
    request.reserve(256 + body.size());
    request += "POST " + target + " HTTP/1.1\r\nHost: " + m_host + "\r\n";
    for (const auto& [name, value] : headers)
        request += name + ": " + value + "\r\n";
    // Content-Length is always sent, 0 for an empty body, so the peer knows where the request
    // ends.
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    request += body;
    return request;
}

CW32HttpClient::Result CW32HttpClient::Post(const QByteArray& target, const Headers& headers,
                                            const QByteArray& body, int nSendMs, int nReceiveMs,
                                            CW32HttpResponse* pResponse) {
    pResponse->Reset();
    if (m_pResponse || m_strHost.isEmpty()) { // one exchange at a time
        m_eError = kNetwork;
        return Result::NotSent;
    }
    DropIfStale();
    if (W32QuitRequested()) {
        m_eError = kCancelled;
        return Result::NotSent;
    }
    CW32Waiter waiter;
    m_pResponse = pResponse;
    m_pWaiter = &waiter;
    // Every per-exchange field is set before the write or connect, because the socket's handlers
    // read them.
    m_request = Format(target, headers, body);
    m_bQueued = m_bSent = m_bHeard = m_bEnded = false;
    m_eError = kNoError;
    m_nReceiveMs = nReceiveMs;
    // The send limit counts from here and covers connecting as well as writing; OnWritten replaces
    // it with the receive limit.
    m_llDeadline = W32Millis() + nSendMs;
    if (m_pSocket->state() == QAbstractSocket::ConnectedState)
        Write();
    else
        m_pSocket->connectToHost(m_strHost, m_wPort);
    // The deadline moves once, when the request is out; a wait woken early goes on.
    while (!m_bEnded) {
        // Recomputed each pass because OnWritten may have moved the deadline during the wait.
        const qint64 llLeft = m_llDeadline - W32Millis();
        if (W32QuitRequested())
            End(kCancelled);
        else if (llLeft <= 0)
            End(kTimeout);
        else
            waiter.Wait(static_cast<int>(llLeft));
    }
    return Finish();
}

// A kept-alive connection that the peer closed while idle shows as closed only once its event
// is handled: handle what is pending before the request is trusted to it.
void CW32HttpClient::DropIfStale() {
    // Only a connection still thought reusable needs the events handled. The next test drops it if
    // they closed it or marked it stale.
    if (m_pSocket->state() == QAbstractSocket::ConnectedState && m_bReusable) W32Wait(-1);
    if (m_pSocket->state() != QAbstractSocket::ConnectedState || !m_bReusable) Close();
}

CW32HttpClient::Result CW32HttpClient::Finish() {
    // An error passed to End overrides even a fully parsed response.
    const bool bDone =
        m_eError == kNoError && m_pResponse->GetState() == CW32HttpResponse::State::Done;
    const bool bKeep = bDone && m_pResponse->KeepAlive();
    m_pResponse = nullptr;
    m_pWaiter = nullptr;
    m_request.clear();
    if (!bKeep || !m_bReusable) Close(); // out of step, or the peer ends it
    if (bDone) return Result::Answered;
    // Failed once the request was fully sent or any reply byte was heard; NotSent only when the
    // exchange never got that far.
    return m_bSent || m_bHeard ? Result::Failed : Result::NotSent;
}

void CW32HttpClient::Write() {
    // One write per exchange, whether called from Post or from the connected handler.
    if (m_bQueued) return;
    m_bQueued = true;
    m_pSocket->write(m_request);
    m_pSocket->flush();
    OnWritten();
}

void CW32HttpClient::OnWritten() {
    // Counts as sent only when the socket has nothing left to write; until then each bytesWritten
    // signal checks again.
    if (!m_pResponse || m_bEnded || !m_bQueued || m_bSent || m_pSocket->bytesToWrite() > 0) return;
    m_bSent = true;
    m_llDeadline = W32Millis() + m_nReceiveMs;
    m_pWaiter->Wake(); // the receive limit may end before the send limit
}

void CW32HttpClient::OnReadable() {
    const QByteArray data = m_pSocket->readAll();
    if (!m_pResponse || m_bEnded) {
        if (!data.isEmpty()) m_bReusable = false; // nobody asked: the stream is out of step
        return;
    }
    // Only a non-empty read marks the reply as heard and reaches the parser.
    if (data.isEmpty()) return;
    m_bHeard = true;
    const CW32HttpResponse::State state = m_pResponse->Feed(data);
    if (state == CW32HttpResponse::State::Done) End(kNoError);
    if (state == CW32HttpResponse::State::Bad) End(kProtocol);
}

void CW32HttpClient::OnClosed(int nSocketError) {
    m_bReusable = false;
    if (!m_pResponse || m_bEnded) return;
    if (m_pSocket->bytesAvailable() > 0) OnReadable(); // what came with the close
    if (m_bEnded) return;
    const bool bDone = m_pResponse->FeedEnd() == CW32HttpResponse::State::Done;
    // A close that completes a body delimited by the close counts as success. Otherwise the
    // socket's error names the failure; a disconnect arrives as RemoteHostClosedError and gives
    // kClosed.
    End(bDone ? kNoError : ErrorOf(nSocketError));
}

void CW32HttpClient::End(Error eError) {
    m_bEnded = true;
    m_eError = eError;
    if (m_pWaiter) m_pWaiter->Wake();
}
