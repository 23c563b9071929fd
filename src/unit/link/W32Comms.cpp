/*
 * Drives one serial device with POSIX calls. SetupComm opens and locks the device, and Configure
 * puts it in raw 8-N-1 mode at the chosen rate. Reads pass through the private buffer m_rx: Drain
 * moves what the non-blocking descriptor holds into m_rx, up to the input queue size, and
 * TakeBytes serves m_rx first and then the descriptor. WaitForData is the only wait for input; it
 * polls in short slices and checks for a quit request between them. Drain sets m_bLost when the
 * device hangs up, which makes the read loops stop early, and Close clears the flag together with
 * the buffer.
 */
#include "unit/link/W32Comms.h"

#include "platform/W32Trace.h"
#include "platform/W32Wait.h"
#include "unit/link/W32CP2102.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {
// A full output queue is retried after at most this long, so a quit request is seen between
// retries.
constexpr int kWriteSliceMs = 50;

// Only the listed rates are accepted. Any other rate returns B0, which Configure and SetBaudrate
// treat as failure.
speed_t SpeedOf(int nBaudrate) {
    static const struct {
        int rate;
        speed_t speed;
    } table[] = {{1200, B1200},      {2400, B2400},       {4800, B4800},       {9600, B9600},
                 {19200, B19200},    {38400, B38400},     {57600, B57600},     {115200, B115200},
                 {230400, B230400},  {460800, B460800},   {500000, B500000},   {576000, B576000},
                 {921600, B921600},  {1000000, B1000000}, {1500000, B1500000}, {2000000, B2000000},
                 {3000000, B3000000}};
    for (const auto& entry : table)
        if (entry.rate == nBaudrate) return entry.speed;
    return B0;
}

// Zero for any size outside 5 to 8, and SetBaudrate refuses it.
tcflag_t SizeBits(int nDataBits) {
    switch (nDataBits) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    case 8:
        return CS8;
    default:
        return 0;
    }
}

// A pseudo-terminal, or a bridge without the lines, refuses modem-line calls: not an error.
bool NoModemLines(int error) {
    return error == ENOTTY || error == EINVAL || error == ENOTSUP || error == ENOSYS;
}

// Whether the device has gone (unplugged bridge, closed pseudo-terminal peer).
bool HungUp(int hFile) {
    // A zero timeout only samples the state; readable data alone is not a hang-up.
    pollfd p{hFile, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}
// A start bit, eight data bits and a stop bit.
int ByteMicroseconds(int nBaudrate) {
    // Ten bit times in microseconds: at 38400 baud, 10000000 / 38400 = 260 µs per byte. A
    // non-positive rate gives 0, which makes ReadRun wait for data instead of sleeping.
    return nBaudrate > 0 ? 10'000'000 / nBaudrate : 0;
}
} // namespace

CW32Comms::CW32Comms() = default;

CW32Comms::~CW32Comms() {
    Close();
}

bool CW32Comms::SetupComm(const QString& strDevice, int nBaudrate, int nOutQueue, int nInQueue) {
    // Any port already open is closed first, so one object holds at most one descriptor.
    Close();
    if (nOutQueue <= 0 || nInQueue <= 0) {
        W32Trace(lcComms, "CW32Comms::SetupComm() failed (%d)\n", EINVAL);
        return false;
    }
    // An empty path means the first present bridge with the Units' product number, the same value
    // as CW32CP2102::kProduct.
    const QString strPath = strDevice.isEmpty() ? CW32CP2102::FindPort({}, 0xEA60) : strDevice;
    if (strPath.isEmpty()) return false;
    const QByteArray path = QFile::encodeName(strPath);
    // Non-blocking, so neither read nor write waits in the kernel; the only waits are the poll
    // calls. O_NOCTTY keeps the port from becoming the controlling terminal.
    const int hFile = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (hFile < 0) return false;
    // Exclusive: a second program (or object) must not share the Unit's port.
    if (::flock(hFile, LOCK_EX | LOCK_NB) != 0 || !::isatty(hFile)) {
        ::close(hFile);
        return false;
    }
    ::ioctl(hFile, TIOCEXCL);
    // The descriptor is stored before Configure because Configure and SetModemLines work on
    // m_hFile; if configuring fails, Close releases it.
    m_hFile = hFile;
    m_strDevice = strPath;
    // This caps how much Drain moves into m_rx.
    m_nInQueue = nInQueue;
    if (!Configure(nBaudrate)) {
        Close();
        return false;
    }
    return true;
}

bool CW32Comms::Configure(int nBaudrate) {
    const speed_t speed = SpeedOf(nBaudrate);
    termios tio{};
    // An unlisted rate fails here, before any setting is changed.
    if (speed == B0 || ::tcgetattr(m_hFile, &tio) != 0) return false;
    ::cfmakeraw(&tio);
    // Sets no parity, one stop bit and no hardware flow. CLOCAL ignores carrier, so a bridge
    // without modem lines still works.
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    tio.c_cc[VMIN] = 0; // reads return at once with what is there
    tio.c_cc[VTIME] = 0;
    tio.c_cc[VSTART] = 0x11;
    tio.c_cc[VSTOP] = 0x13;
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0) return false;
    if (::tcsetattr(m_hFile, TCSANOW, &tio) != 0) return false;
    // Recorded only after the new rate has taken effect; ReadRun uses it for its sleep estimate.
    m_nByteUs = ByteMicroseconds(nBaudrate);
    // Raises DTR and RTS. A pseudo-terminal that refuses these calls still counts as success,
    // through NoModemLines.
    return SetModemLines(TIOCM_DTR | TIOCM_RTS, true);
}

void CW32Comms::Close() {
    if (m_hFile >= 0) {
        // The exclusive mark outlives the descriptor on a pseudo-terminal; clear it.
        ::ioctl(m_hFile, TIOCNXCL);
        ::close(m_hFile);
    }
    // Reset even when nothing was open, so later calls see an empty buffer and no lost mark.
    m_hFile = -1;
    m_strDevice.clear();
    m_rx.clear();
    m_bLost = false;
}

bool CW32Comms::SetModemLines(int nBits, bool bOn) {
    // errno is read right after the failed ioctl. Any error outside NoModemLines's list, such as
    // one from a removed device, is a failure.
    if (::ioctl(m_hFile, bOn ? TIOCMBIS : TIOCMBIC, &nBits) == 0) return true;
    return NoModemLines(errno);
}

bool CW32Comms::SetBaudrate(int nBaudrate, int nDataBits) {
    const speed_t speed = SpeedOf(nBaudrate);
    const tcflag_t size = SizeBits(nDataBits);
    termios tio{};
    if (!IsOpen() || speed == B0 || size == 0 || ::tcgetattr(m_hFile, &tio) != 0) return false;
    // Only the size bits change; parity, stop bits and flow settings stay as they are.
    tio.c_cflag = (tio.c_cflag & ~CSIZE) | size;
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0) return false;
    if (::tcsetattr(m_hFile, TCSANOW, &tio) != 0) return false;
    m_nByteUs = ByteMicroseconds(nBaudrate);
    return true;
}

bool CW32Comms::SetFlowControl(int nCtsFlow, int nRtsControl, int nDsrFlow, int nDtrControl) {
    Q_UNUSED(nDsrFlow); // no DSR output flow control on POSIX serial devices
    termios tio{};
    if (!IsOpen() || ::tcgetattr(m_hFile, &tio) != 0) return false;
    // POSIX ties CTS output flow and RTS handshaking into one switch.
    bool bHardware = tio.c_cflag & CRTSCTS;
    // Example: (-1, 2, -1, -1) turns CRTSCTS on whatever it was. (0, 1, -1, -1) clears it and then
    // raises RTS by hand.
    if (nCtsFlow >= 0) bHardware = nCtsFlow != 0;
    if (nRtsControl == 2) bHardware = true;
    tio.c_cflag = bHardware ? (tio.c_cflag | CRTSCTS) : (tio.c_cflag & ~CRTSCTS);
    if (::tcsetattr(m_hFile, TCSANOW, &tio) != 0) return false;
    bool bOk = true;
    if (nRtsControl >= 0 && nRtsControl != 2)
        bOk = SetModemLines(TIOCM_RTS, nRtsControl != 0) && bOk;
    if (nDtrControl >= 0) bOk = SetModemLines(TIOCM_DTR, nDtrControl != 0) && bOk;
    return bOk;
}

bool CW32Comms::SetXonXoff(int nOutX, int nInX) {
    termios tio{};
    if (!IsOpen() || ::tcgetattr(m_hFile, &tio) != 0) return false;
    tio.c_iflag = nOutX ? (tio.c_iflag | IXON) : (tio.c_iflag & ~IXON);
    tio.c_iflag = nInX ? (tio.c_iflag | IXOFF) : (tio.c_iflag & ~IXOFF);
    return ::tcsetattr(m_hFile, TCSANOW, &tio) == 0;
}

int CW32Comms::BytesAvailable() const {
    if (!IsOpen()) return 0;
    int nQueued = 0;
    if (::ioctl(m_hFile, FIONREAD, &nQueued) != 0) nQueued = 0;
    // Counts both m_rx and the kernel's queue, so a read can be served without waiting once this
    // reaches its count.
    return static_cast<int>(m_rx.size()) + nQueued;
}

// Moves what the device holds into the receive buffer, up to the input queue size.
void CW32Comms::Drain() {
    char buffer[4096];
    // Stops once m_rx holds m_nInQueue bytes; the rest stays in the kernel queue until reads make
    // room.
    while (m_hFile >= 0 && m_rx.size() < m_nInQueue) {
        const qsizetype room = qMin<qsizetype>(sizeof buffer, m_nInQueue - m_rx.size());
        const ssize_t nRead = ::read(m_hFile, buffer, room);
        if (nRead > 0) {
            m_rx.append(buffer, nRead);
            continue;
        }
        if (nRead < 0 && errno == EINTR) continue;
        // A zero read or an error other than EAGAIN ends the loop. Only when poll then reports a
        // hang-up is the device marked lost, so an empty queue is not taken for an unplugged
        // bridge.
        if (!(nRead < 0 && errno == EAGAIN) && HungUp(m_hFile)) m_bLost = true;
        break;
    }
}

int CW32Comms::TakeBytes(quint8* pBuffer, int nCount) {
    // Serves m_rx first. The remainder is read from the descriptor, which returns only what is
    // there, so the count can fall short of nCount.
    const int nHeld = static_cast<int>(qMin<qsizetype>(nCount, m_rx.size()));
    memcpy(pBuffer, m_rx.constData(), nHeld);
    m_rx.remove(0, nHeld);
    int nDone = nHeld;
    while (nDone < nCount) {
        const ssize_t nRead = ::read(m_hFile, pBuffer + nDone, nCount - nDone);
        if (nRead < 0 && errno == EINTR) continue;
        if (nRead <= 0) break;
        nDone += static_cast<int>(nRead);
    }
    return nDone;
}

// A plain blocking wait of the thread that talks over the port, in slices short enough that a
// quit or cancel request ends it at once for a person.
bool CW32Comms::WaitForData(int nMs) {
    constexpr int kSliceMs = 50;
    // A zero or negative nMs still polls once, without waiting.
    const qint64 llDeadline = W32Millis() + qMax(nMs, 0);
    for (;;) {
        if (W32QuitRequested()) return false;
        const int nLeft = static_cast<int>(qMax<qint64>(llDeadline - W32Millis(), 0));
        pollfd p{m_hFile, POLLIN, 0};
        const int nReady = ::poll(&p, 1, qMin(nLeft, kSliceMs));
        if (nReady < 0 && errno == EINTR) continue;
        // Ends on data or an error report, or when the slice just polled reached the deadline.
        // Example: nMs 120 polls for 50, 50, then 20 ms.
        if (nReady != 0 || nLeft <= kSliceMs) break;
    }
    // Runs even on time-out, so bytes that came at the last moment are held and a hang-up sets
    // m_bLost.
    Drain();
    return !W32QuitRequested();
}

bool CW32Comms::ReadBytes(quint8* pBuffer, int nCount, int& nRemainingMs) {
    if (!IsOpen() || nCount < 0) return false;
    if (nRemainingMs < 0) nRemainingMs = 0;
    // What is held already costs no system call: a frame is read byte by byte.
    if (m_rx.size() >= nCount) return TakeBytes(pBuffer, nCount) == nCount;
    const qint64 llStart = W32Millis();
    for (;;) {
        // Elapsed time is capped at the budget, so nRemainingMs never drops below zero. Example: a
        // 100 ms budget with the bytes in after 30 ms returns true and leaves 70.
        const int nElapsed = static_cast<int>(qMin<qint64>(W32Millis() - llStart, nRemainingMs));
        if (BytesAvailable() >= nCount) {
            nRemainingMs -= nElapsed;
            return TakeBytes(pBuffer, nCount) == nCount;
        }
        // A lost device ends the wait at once and zeroes the budget, just like a time-out.
        if (nElapsed >= nRemainingMs || m_bLost) {
            nRemainingMs = 0;
            return false;
        }
        // WaitForData fails only on a quit request; the budget then keeps the time not yet spent.
        if (!WaitForData(nRemainingMs - nElapsed)) {
            nRemainingMs -= nElapsed;
            return false;
        }
    }
}

int CW32Comms::ReadRun(quint8* pBuffer, int nCount, int nGapMs) {
    constexpr qint64 kSliceUs = 50'000; // a quit request ends a sleep within this
    int nDone = 0;
    bool bFlowing = true; // called when the first byte has come
    qint64 llLast = W32Millis();
    while (nDone < nCount && IsOpen()) {
        const int nHeld = static_cast<int>(qMin<qsizetype>(nCount - nDone, m_rx.size()));
        if (nHeld > 0) {
            memcpy(pBuffer + nDone, m_rx.constData(), nHeld);
            m_rx.remove(0, nHeld);
            nDone += nHeld;
            bFlowing = true;
            llLast = W32Millis();
            continue;
        }
        // The gap runs from the last byte taken, or from the call itself before the first byte.
        // With nGapMs 20 and a byte taken at time T, the run ends at T+20 unless more is held by
        // then.
        const qint64 llLeftMs = llLast + nGapMs - W32Millis();
        if (llLeftMs <= 0 || m_bLost || W32QuitRequested()) break;
        if (!bFlowing || m_nByteUs <= 0) {
            // The line went quiet: wake with its next byte.
            if (!WaitForData(static_cast<int>(llLeftMs))) break;
            continue;
        }
        const qint64 llSleepUs =
            std::min({qint64(nCount - nDone) * m_nByteUs, llLeftMs * 1000, kSliceUs});
        const timespec pause{0, static_cast<long>(llSleepUs * 1000)};
        ::nanosleep(&pause, nullptr);
        Drain();
        // If nothing came during the sleep, the next round waits on poll rather than sleeping
        // again.
        bFlowing = !m_rx.isEmpty();
    }
    return nDone;
}

bool CW32Comms::ReadByte(quint8& byte, int& nRemainingMs) {
    return ReadBytes(&byte, 1, nRemainingMs);
}

quint8 CW32Comms::ReadByteValue(int nTimeLimitMs) {
    quint8 byte = 0;
    return ReadBytes(&byte, 1, nTimeLimitMs) ? byte : 0;
}

bool CW32Comms::Write(const quint8* pData, int nLength) {
    if (!IsOpen() || nLength < 0) return false;
    int nDone = 0;
    while (nDone < nLength) {
        // A non-blocking write can take part of the data; the loop continues from where it
        // stopped.
        const ssize_t nWritten = ::write(m_hFile, pData + nDone, nLength - nDone);
        if (nWritten > 0) {
            nDone += static_cast<int>(nWritten);
            continue;
        }
        if (nWritten < 0 && errno == EINTR) continue;
        // Any error but EAGAIN ends the write; EAGAIN falls through to the wait below.
        if (nWritten < 0 && errno != EAGAIN) return false;
        // Output queue full: sleep until it takes more, in slices that a quit request ends.
        pollfd p{m_hFile, POLLOUT, 0};
        // A writable descriptor or a timed-out slice both just retry the write. Only a hang-up or
        // error report ends it.
        if (::poll(&p, 1, kWriteSliceMs) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
            return false;
        if (W32QuitRequested()) return false;
    }
    return true;
}

bool CW32Comms::WriteByte(quint8 byte) {
    return Write(&byte, 1);
}

bool CW32Comms::Purge() {
    if (!IsOpen()) return false;
    m_rx.clear();
    // Empties both m_rx and the kernel's input queue; stale bytes in either would otherwise reach
    // the next frame.
    return ::tcflush(m_hFile, TCIFLUSH) == 0;
}

bool CW32Comms::Flush(bool bAbort) {
    if (!IsOpen()) return false;
    // tcdrain waits until the output has left the port; TCOFLUSH drops the output instead.
    return bAbort ? ::tcflush(m_hFile, TCOFLUSH) == 0 : ::tcdrain(m_hFile) == 0;
}

void CW32Comms::Flush(int nTimeout) {
    // The answer time is not needed here: the port only has to finish sending, and the reply is
    // read with its own budget.
    Q_UNUSED(nTimeout);
    Flush(false);
}

bool CW32Comms::SetBreak() {
    return IsOpen() && ::ioctl(m_hFile, TIOCSBRK) == 0;
}

bool CW32Comms::ClearBreak() {
    return IsOpen() && ::ioctl(m_hFile, TIOCCBRK) == 0;
}

bool CW32Comms::EscapeFunction(W32Escape function) {
    if (!IsOpen()) return false;
    switch (function) {
    case W32Escape::SetXoff:
        return ::tcflow(m_hFile, TCOOFF) == 0;
    case W32Escape::SetXon:
        return ::tcflow(m_hFile, TCOON) == 0;
    case W32Escape::SetRts:
        return SetModemLines(TIOCM_RTS, true);
    case W32Escape::ClrRts:
        return SetModemLines(TIOCM_RTS, false);
    case W32Escape::SetDtr:
        return SetModemLines(TIOCM_DTR, true);
    case W32Escape::ClrDtr:
        return SetModemLines(TIOCM_DTR, false);
    case W32Escape::SetBreak:
        return SetBreak();
    case W32Escape::ClrBreak:
        return ClearBreak();
    case W32Escape::ResetDev:
        return false; // printers only
    }
    return false;
}

bool CW32Comms::GetModemLine(W32ModemLine line) {
    // Indexed by the W32ModemLine value: Dsr 0, Cts 1, Rlsd 2 (carrier), Ring 3.
    static const int bits[] = {TIOCM_DSR, TIOCM_CTS, TIOCM_CAR, TIOCM_RNG};
    int nStatus = 0;
    if (!IsOpen() || ::ioctl(m_hFile, TIOCMGET, &nStatus) != 0) return false;
    return nStatus & bits[static_cast<int>(line)];
}
