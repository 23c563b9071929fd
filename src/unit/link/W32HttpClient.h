#pragma once
// A small HTTP/1.1 client: one request at a time over one kept-alive TCP connection, in the
// caller's thread. A Unit answers one POST per command exchange, so every cross-thread hop of a
// general-purpose HTTP stack would cost more than the exchange itself.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <utility>

class CW32Waiter;
class QTcpSocket;

// Reads one response as its bytes arrive, strictly: anything malformed, unsupported or larger
// than the limits ends in Bad, never in a guess.
class CW32HttpResponse {
public:
    static constexpr qsizetype kMaxHead = 16 * 1024;   // status line, headers and trailers
    static constexpr qsizetype kMaxBody = 1024 * 1024; // a screen stream is well below this
    enum class State { Partial, Done, Bad };

    void Reset() { *this = CW32HttpResponse(); }
    // Takes the next bytes of the connection.
    State Feed(const QByteArray& data);
    // The peer closed the connection: completes a body that runs until the close.
    State FeedEnd();

    State GetState() const;
    // The final status line and headers are in (the status is known).
    bool HasHead() const { return m_bHead; }
    int Status() const { return m_nStatus; }
    const QByteArray& Body() const { return m_body; }
    // Whether the connection may carry the next request.
    bool KeepAlive() const;

private:
    enum class Step {
        StatusLine,
        Header,
        Body,
        ChunkSize,
        ChunkData,
        ChunkEnd,
        Trailer,
        ToClose,
        Done,
        Bad
    };
    bool Advance();
    bool TakeLine(QByteArray* pLine, qsizetype nLimit);
    bool TakeHeadLine(QByteArray* pLine);
    void OnStatusLine(const QByteArray& line);
    void OnHeader(const QByteArray& line);
    void OnHeadEnd();
    void OnChunkSize(const QByteArray& line);
    bool TakeBody();
    void Fail() { m_step = Step::Bad; }

    QByteArray m_in; // received, not yet parsed from m_nAt on
    qsizetype m_nAt = 0;
    qsizetype m_nHeadBytes = 0;
    Step m_step = Step::StatusLine;
    int m_nStatus = 0;
    bool m_bHead = false;
    bool m_bHttp11 = false;
    qint64 m_llLength = -1; // Content-Length; -1 when none
    qint64 m_llLeft = 0;    // bytes still due of the body or of the current chunk
    bool m_bChunked = false;
    bool m_bClose = false;     // "Connection: close"
    bool m_bKeepAlive = false; // "Connection: keep-alive" (HTTP/1.0)
    bool m_bExtra = false;     // bytes after the end of the response
    QByteArray m_body;
};

class CW32HttpClient {
public:
    enum class Result { Answered, Failed, NotSent };
    // Failure codes, numbered as Qt's network errors so that traces read as they always did.
    enum Error {
        kNoError = 0,
        kRefused = 1,
        kClosed = 2,
        kHostNotFound = 3,
        kTimeout = 4,
        kCancelled = 5,
        kNetwork = 99,
        kProtocol = 399,
    };
    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    CW32HttpClient();
    ~CW32HttpClient();
    CW32HttpClient(const CW32HttpClient&) = delete;
    CW32HttpClient& operator=(const CW32HttpClient&) = delete;

    // Where requests go from now on; drops the connection. Contacts nothing.
    void SetServer(const QString& strHost, quint16 wPort);
    void Close();

    // POSTs body to target (path and query, already encoded) with the given headers, plus Host
    // and Content-Length. Connecting and sending may take up to nSendMs; then the whole response
    // must be in within nReceiveMs, however it trickles. Answered: *pResponse holds the response,
    // whatever its status. NotSent: the request never went out, so it may be tried again.
    Result Post(const QByteArray& target, const Headers& headers, const QByteArray& body,
                int nSendMs, int nReceiveMs, CW32HttpResponse* pResponse);
    Error LastError() const { return m_eError; }

private:
    QByteArray Format(const QByteArray& target, const Headers& headers,
                      const QByteArray& body) const;
    void DropIfStale();
    Result Finish();
    void Write();
    void OnWritten();
    void OnReadable();
    void OnClosed(int nSocketError);
    void End(Error eError);

    QTcpSocket* m_pSocket = nullptr;
    QString m_strHost;
    quint16 m_wPort = 0;
    QByteArray m_host;        // the Host header
    bool m_bReusable = false; // the connection is in step for a next request
    // The exchange in progress.
    CW32HttpResponse* m_pResponse = nullptr;
    CW32Waiter* m_pWaiter = nullptr;
    QByteArray m_request;
    bool m_bQueued = false; // handed to the socket
    bool m_bSent = false;   // ...and on its way
    bool m_bHeard = false;  // any byte of the response came
    bool m_bEnded = false;
    Error m_eError = kNoError;
    int m_nReceiveMs = 0;
    qint64 m_llDeadline = 0;
};
