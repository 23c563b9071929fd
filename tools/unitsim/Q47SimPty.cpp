/*
 * Connects a raw pseudo-terminal to the simulated device. Bytes read from the master go through
 * the frame parser into Exchange, or, while the device is in its boot loader, into FeedLoader with
 * optional pacing. Replies and loader output wait in m_output, each with a not-before time, and
 * Pump writes them out, optionally at a baud rate, using a monotonic clock and single-shot timers
 * to come back later. Open must succeed before any traffic flows, and Close undoes the link,
 * timers, queues, parser and terminal; the destructor calls Close.
 */
#include "Q47SimPty.h"

#include "Q47SimDevice.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {
constexpr int kQuietMs = 1000;
constexpr int kLoaderBaud = 57600; // the rate the Unit's boot loader is spoken at
} // namespace

CQ47SimPty::CQ47SimPty(CQ47SimDevice* pDevice, int nPaceBaud)
    : m_pDevice(pDevice), m_nPaceBaud(nPaceBaud) {
    m_quietTimer.setSingleShot(true);
    m_quietTimer.setInterval(kQuietMs);
    // Reports only the frames that DropPartial itself rejected, taken as the change in the
    // parser's running Rejected count.
    connect(&m_quietTimer, &QTimer::timeout, this, [this] {
        const int nBefore = m_parser.Rejected();
        m_parser.DropPartial();
        m_pDevice->CountRejected(m_parser.Rejected() - nBefore);
    });
    m_pumpTimer.setSingleShot(true);
    m_pumpTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_pumpTimer, &QTimer::timeout, this, &CQ47SimPty::Pump);
    m_loaderTimer.setSingleShot(true);
    m_loaderTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_loaderTimer, &QTimer::timeout, this, &CQ47SimPty::DeliverToLoader);
    connect(&m_pty, &CRawPty::Readable, this, &CQ47SimPty::OnReadable);
    connect(&m_pty, &CRawPty::Writable, this, &CQ47SimPty::Pump);
    // Loader output may be sent at once, so its not-before time is now; Pump still paces it at the
    // loader rate when pacing is on.
    m_pDevice->m_loaderOut = [this](const QByteArray& bytes) {
        m_output.push_back({bytes, NowUs()});
        Pump();
    };
    m_clock.start();
}

CQ47SimPty::~CQ47SimPty() {
    Close();
}

QString CQ47SimPty::LinkName(const QString& strBridge) {
    QString strName = strBridge;
    return strName.replace('/', QLatin1String("%2F"));
}

bool CQ47SimPty::Open(const QString& strUsbDir, const QString& strBridge, QString* pstrError) {
    // The terminal must exist before Publish, because the link points at its slave path.
    if (!m_pty.Open(B38400, pstrError)) return false;
    return Publish(strUsbDir, strBridge, pstrError);
}

bool CQ47SimPty::Publish(const QString& strUsbDir, const QString& strBridge, QString* pstrError) {
    if (!QDir().mkpath(strUsbDir)) {
        *pstrError = QStringLiteral("cannot create %1").arg(strUsbDir);
        return false;
    }
    const QString strLink = QDir(strUsbDir).filePath(LinkName(strBridge));
    const QFileInfo existing(strLink);
    // A leftover link is replaced, but a regular file or directory with that name is refused
    // rather than deleted.
    if (existing.isSymLink()) {
        QFile::remove(strLink); // left behind by a Unit that is gone
    } else if (existing.exists()) {
        *pstrError = QStringLiteral("%1 exists and is not a link").arg(strLink);
        return false;
    }
    if (::symlink(m_pty.SlavePath().toLocal8Bit().constData(), strLink.toLocal8Bit().constData()) !=
        0) {
        *pstrError = QStringLiteral("cannot link %1: %2").arg(strLink, strerror(errno));
        return false;
    }
    // Set only after a successful symlink, so Close removes only a link this object made.
    m_strLink = strLink;
    return true;
}

void CQ47SimPty::Close() {
    // The link is removed only if it still points at this terminal's slave, in case another Unit
    // has since published the same name.
    if (!m_strLink.isEmpty() && QFileInfo(m_strLink).symLinkTarget() == m_pty.SlavePath())
        QFile::remove(m_strLink);
    m_strLink.clear();
    m_pumpTimer.stop();
    m_quietTimer.stop();
    m_loaderTimer.stop();
    m_output.clear();
    m_loaderIn.clear();
    m_parser.Clear();
    m_pty.Close();
}

void CQ47SimPty::OnReadable() {
    char buffer[4096];
    QByteArray in;
    for (;;) {
        // Reads until read returns zero or fails, gathering all that is available into one chunk.
        const ssize_t n = ::read(m_pty.Master(), buffer, sizeof buffer);
        if (n <= 0) break;
        in.append(buffer, static_cast<int>(n));
    }
    // Input with the cable out is thrown away, together with any half frame and any bytes still
    // due to the loader.
    if (m_pDevice->Unplugged()) { // nobody at the other end of the cable
        m_parser.Clear();
        m_loaderIn.clear();
        return;
    }
    if (m_pDevice->InLoader()) return ToLoader(in);
    m_parser.Feed(in);
    const int nBefore = m_parser.Rejected();
    // Each whole frame is answered at once; a reply with m_nDelayMs 3000 gets a not-before time
    // 3,000,000 µs ahead. Answers with no bytes queue nothing.
    while (auto frame = m_parser.Next()) {
        const SQ47SimOutcome outcome = m_pDevice->Exchange(*frame, QStringLiteral("usb"), -1);
        if (outcome.m_bAnswer && !outcome.m_bytes.isEmpty())
            m_output.push_back({outcome.m_bytes, NowUs() + outcome.m_nDelayMs * 1000LL});
        // Frames still buffered after the device restarts into its loader are discarded, not
        // passed to it.
        if (m_pDevice->InLoader()) { // restarted into the boot loader: frames are over
            m_parser.Clear();
            break;
        }
    }
    m_pDevice->CountRejected(m_parser.Rejected() - nBefore);
    // Each read with a half frame left restarts the one-second wait, so only a real pause drops
    // it.
    if (m_parser.HasPartial())
        m_quietTimer.start();
    else
        m_quietTimer.stop();
    Pump();
}

// Paced, the boot loader takes bytes no faster than the wire at its rate brings them.
void CQ47SimPty::ToLoader(const QByteArray& bytes) {
    if (m_nPaceBaud <= 0) return m_pDevice->FeedLoader(bytes);
    // Ten bits per byte: 10,000,000 / 57600 gives 173 µs per byte after integer division.
    const qint64 llByteUs = 10000000LL / kLoaderBaud;
    for (char c : bytes) {
        // Each byte arrives one byte time after the later of now and the previous byte, so three
        // bytes at t=0 are due at 173, 346 and 519 µs.
        m_llLoaderInFreeUs = qMax(m_llLoaderInFreeUs, NowUs()) + llByteUs;
        m_loaderIn.emplace_back(m_llLoaderInFreeUs, c);
    }
    DeliverToLoader();
}

void CQ47SimPty::DeliverToLoader() {
    const qint64 llNow = NowUs();
    QByteArray due;
    while (!m_loaderIn.empty() && m_loaderIn.front().first <= llNow) {
        due.append(m_loaderIn.front().second);
        m_loaderIn.pop_front();
    }
    // Bytes that fall due after the device has left its loader or been unplugged are dropped.
    if (!due.isEmpty() && m_pDevice->InLoader() && !m_pDevice->Unplugged())
        m_pDevice->FeedLoader(due);
    // Waits are rounded up to whole milliseconds, at least 1, so a byte due in 173 µs waits 1 ms.
    if (!m_loaderIn.empty())
        m_loaderTimer.start(
            static_cast<int>(qMax<qint64>(1, (m_loaderIn.front().first - llNow + 999) / 1000)));
}

void CQ47SimPty::Arm(qint64 llAtUs) {
    // Rounds up to whole milliseconds, at least 1: a start 1500 µs away gives (1500 + 999) / 1000
    // = 2 ms.
    const qint64 llWaitMs = qMax<qint64>(1, (llAtUs - NowUs() + 999) / 1000);
    m_pumpTimer.start(static_cast<int>(llWaitMs));
}

void CQ47SimPty::Pump() {
    if (m_pDevice->Unplugged()) {
        m_output.clear();
        return;
    }
    // A byte on the wire is a start bit, eight data bits and a stop bit.
    const int nBaud = m_pDevice->InLoader() && m_nPaceBaud > 0 ? kLoaderBaud : m_nPaceBaud;
    // At 38400 baud a byte takes 260.4 µs; unpaced, dByteUs is 0 and everything left is due at
    // once.
    const double dByteUs = nBaud > 0 ? 10.0e6 / nBaud : 0.0;
    while (!m_output.empty() && m_pty.Master() >= 0) {
        SOutput& out = m_output.front();
        const qint64 llNow = NowUs();
        // Entries go out in order, so a delayed reply also holds back everything queued behind it.
        if (llNow < out.m_llNotBeforeUs) return Arm(out.m_llNotBeforeUs);
        int nDue = static_cast<int>(out.m_bytes.size()) - out.m_nSent;
        if (dByteUs > 0) {
            // Starts when the previous entry finished on the wire, so paced replies never overlap.
            if (out.m_llStartUs < 0) out.m_llStartUs = qMax(llNow, m_llWireFreeUs);
            // Bytes already due since the start: 1000 µs at 38400 baud gives 1000 / 260.4 = 3.
            const qint64 llOnWire = static_cast<qint64>((llNow - out.m_llStartUs) / dByteUs);
            nDue = static_cast<int>(qMin<qint64>(out.m_bytes.size(), llOnWire)) - out.m_nSent;
        }
        if (nDue > 0) {
            const ssize_t n = ::write(m_pty.Master(), out.m_bytes.constData() + out.m_nSent,
                                      static_cast<size_t>(nDue));
            // On a hard write error the entry stays queued and nothing more is tried until the
            // next call.
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return; // the terminal is gone; nothing more can be sent
            // Progress from a partial write is kept; the Writable signal calls Pump again when
            // there is room.
            if (n < nDue) {
                if (n > 0) out.m_nSent += static_cast<int>(n);
                m_pty.WaitWritable(); // the reader is behind; wait for room
                return;
            }
            out.m_nSent += static_cast<int>(n);
        }
        if (out.m_nSent < out.m_bytes.size())
            return Arm(out.m_llStartUs + static_cast<qint64>((out.m_nSent + 1) * dByteUs));
        // The next entry may start when this one has fully gone out at the paced rate, or now when
        // unpaced.
        m_llWireFreeUs = dByteUs > 0
                             ? out.m_llStartUs + static_cast<qint64>(out.m_bytes.size() * dByteUs)
                             : llNow;
        m_output.pop_front();
    }
}
