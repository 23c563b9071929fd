/*
 * Builds and checks frames of the unit's serial protocol, and drives the two ways a test talks to
 * the simulator: a raw pseudo-terminal and a keep-alive HTTP connection. A frame is the two sync
 * bytes 5A A5, a little-endian 16-bit type and payload length, a DSUM byte over the payload, an
 * HSUM byte over the type, length and DSUM, then the payload, so its size is 8 plus the length.
 * CPtyPeer reads and writes a nonblocking descriptor with poll-based waits. CHttpPeer writes each
 * request by hand and keeps unread bytes in m_buffer for the next response.
 */
#include "SimPeer.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace SimPeer {

// Adds every byte modulo 256 on top of the seed 0x55; an empty input gives 0x55, and the bytes 01
// 02 give 0x58.
static quint8 Sum(const QByteArray& bytes) {
    unsigned nSum = 0x55;
    for (char ch : bytes)
        nSum += static_cast<quint8>(ch);
    return static_cast<quint8>(nSum);
}

// Little-endian: 0x12345678 becomes 78 56 34 12.
QByteArray U32(quint32 dwValue) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>(dwValue >> (8 * i));
    return b;
}

QByteArray U16(quint16 wValue) {
    return U32(wValue).left(2);
}

// Reads four bytes little-endian from nOffset; nOffset + 3 must lie inside data.
quint32 GetU32(const QByteArray& data, int nOffset) {
    quint32 dwValue = 0;
    for (int i = 3; i >= 0; --i)
        dwValue = (dwValue << 8) | static_cast<quint8>(data.at(nOffset + i));
    return dwValue;
}

quint16 GetU16(const QByteArray& data, int nOffset) {
    return static_cast<quint16>(static_cast<quint8>(data.at(nOffset)) |
                                (static_cast<quint8>(data.at(nOffset + 1)) << 8));
}

// header holds the five bytes from offset 2 to 6 that the HSUM covers, so the DSUM must be
// appended before the HSUM is computed.
QByteArray Frame(quint16 wType, const QByteArray& payload) {
    QByteArray header = U16(wType) + U16(static_cast<quint16>(payload.size()));
    header += static_cast<char>(Sum(payload));
    return QByteArray("\x5A\xA5", 2) + header + static_cast<char>(Sum(header)) + payload;
}

// The length field must match the real size, so a frame with trailing or missing bytes fails;
// f.mid(8) is empty when there is no payload.
bool IsGoodFrame(const QByteArray& f) {
    return f.size() >= 8 && f.startsWith(QByteArray("\x5A\xA5", 2)) &&
           f.size() == 8 + GetU16(f, 4) && static_cast<quint8>(f[7]) == Sum(f.mid(2, 5)) &&
           static_cast<quint8>(f[6]) == Sum(f.mid(8));
}

} // namespace SimPeer

CPtyPeer::CPtyPeer(const QString& strPath) {
    // O_NONBLOCK keeps read from blocking after poll; if open fails, m_fd stays negative and every
    // other method does nothing.
    m_fd = ::open(strPath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0) return;
    termios tio{};
    tcgetattr(m_fd, &tio);
    // Raw mode turns off line editing and byte translation so frames pass unchanged; the flush
    // drops anything already queued.
    cfmakeraw(&tio);
    tcsetattr(m_fd, TCSANOW, &tio);
    tcflush(m_fd, TCIOFLUSH);
}

CPtyPeer::~CPtyPeer() {
    if (m_fd >= 0) ::close(m_fd);
}

void CPtyPeer::Write(const QByteArray& bytes) {
    // A short or failed write closes the descriptor, after which IsOpen is false and reads return
    // empty.
    if (m_fd >= 0 && ::write(m_fd, bytes.constData(), bytes.size()) != bytes.size())
        ::close(std::exchange(m_fd, -1));
}

QByteArray CPtyPeer::ReadSome(int nTimeoutMs) {
    QByteArray bytes;
    pollfd pfd{m_fd, POLLIN, 0};
    // Returns empty on timeout, a closed descriptor, end of file or a read error; one call takes
    // at most 4096 bytes.
    if (m_fd >= 0 && ::poll(&pfd, 1, nTimeoutMs) > 0) {
        char buffer[4096];
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0) bytes.append(buffer, static_cast<int>(n));
    }
    return bytes;
}

QByteArray CPtyPeer::Read(int nCount, int nTimeoutMs) {
    QByteArray bytes;
    // Each wait restarts the timeout, and whole chunks are appended, so the result can exceed
    // nCount when the other side sends more.
    while (bytes.size() < nCount) {
        const QByteArray some = ReadSome(nTimeoutMs);
        if (some.isEmpty()) break;
        bytes += some;
    }
    return bytes;
}

CHttpPeer::CHttpPeer(const QString& strHost, quint16 wPort)
    : m_pSocket(std::make_unique<QTcpSocket>()) {
    m_pSocket->connectToHost(strHost, wPort);
    // A failure to connect within 3 s is not reported here; callers check IsConnected.
    m_pSocket->waitForConnected(3000);
}

CHttpPeer::~CHttpPeer() = default;

bool CHttpPeer::IsConnected() const {
    return m_pSocket->state() == QAbstractSocket::ConnectedState;
}

CHttpPeer::SResponse CHttpPeer::Post(const QByteArray& body, const QByteArray& target,
                                     const QByteArray& method, const QByteArray& type,
                                     int nTimeoutMs) {
    m_pSocket->write(method + ' ' + target + " HTTP/1.1\r\nHost: unit\r\ncontent-type:" + type +
                     "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    SResponse response;
    const QDeadlineTimer deadline(nTimeoutMs);
    while (!deadline.hasExpired()) {
        const qsizetype nEnd = m_buffer.indexOf("\r\n\r\n");
        if (nEnd >= 0) {
            const QList<QByteArray> lines = m_buffer.left(nEnd).split('\n');
            for (int i = 1; i < lines.size(); ++i) {
                const qsizetype nColon = lines[i].indexOf(':');
                response.m_headers.insert(lines[i].left(nColon).trimmed().toLower(),
                                          lines[i].mid(nColon + 1).trimmed());
            }
            // Without content-length the body is taken as empty.
            const int nLength = response.m_headers.value("content-length").toInt();
            if (m_buffer.size() >= nEnd + 4 + nLength) {
                response.m_nStatus = lines[0].split(' ').value(1).toInt();
                response.m_body = m_buffer.mid(nEnd + 4, nLength);
                // Bytes past this response stay in m_buffer for the next call. E.g. "HTTP/1.1 200
                // OK\r\nContent-Length: 3\r\n\r\nabc" gives status 200, body "abc" and an empty
                // buffer.
                m_buffer.remove(0, nEnd + 4 + nLength);
                return response;
            }
        }
        // Gives up once the peer has closed and nothing is left to read; the wait is at least 1
        // ms, never 0 or the -1 that means wait forever.
        if (!IsConnected() && m_pSocket->bytesAvailable() == 0) break;
        m_pSocket->waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
        m_buffer += m_pSocket->readAll();
    }
    // A default SResponse, status 0, stands for timeout or a closed connection.
    return {};
}
