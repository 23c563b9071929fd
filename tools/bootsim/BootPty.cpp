#include "BootPty.h"

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

CBootPty::CBootPty(int nPaceBaud, QObject* pParent) : QObject(pParent), m_nPaceBaud(nPaceBaud) {
    m_clock.start();
    for (QTimer* timer : {&m_inTimer, &m_outTimer}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    connect(&m_inTimer, &QTimer::timeout, this, &CBootPty::Deliver);
    connect(&m_outTimer, &QTimer::timeout, this, &CBootPty::Pump);
}

CBootPty::~CBootPty() {
    if (m_fdSlave >= 0) ::close(m_fdSlave);
    if (m_fdMaster >= 0) ::close(m_fdMaster);
}

bool CBootPty::Open(QString* pstrError) {
    m_fdMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fdMaster < 0 || grantpt(m_fdMaster) != 0 || unlockpt(m_fdMaster) != 0) {
        *pstrError = QStringLiteral("cannot create a pseudo-terminal: %1").arg(strerror(errno));
        return false;
    }
    m_strSlave = QString::fromLocal8Bit(ptsname(m_fdMaster));
    // Held open so the master never sees a hang-up between clients.
    m_fdSlave = ::open(ptsname(m_fdMaster), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fdSlave < 0) {
        *pstrError = QStringLiteral("cannot open %1: %2").arg(m_strSlave, strerror(errno));
        return false;
    }
    termios tio{};
    tcgetattr(m_fdSlave, &tio);
    cfmakeraw(&tio);
    tcsetattr(m_fdSlave, TCSANOW, &tio);
    m_pRead = new QSocketNotifier(m_fdMaster, QSocketNotifier::Read, this);
    connect(m_pRead, &QSocketNotifier::activated, this, &CBootPty::OnReadable);
    m_pWrite = new QSocketNotifier(m_fdMaster, QSocketNotifier::Write, this);
    m_pWrite->setEnabled(false);
    connect(m_pWrite, &QSocketNotifier::activated, this, [this] {
        m_pWrite->setEnabled(false);
        Pump();
    });
    return true;
}

void CBootPty::OnReadable() {
    char buffer[4096];
    const double dByteUs = ByteUs();
    for (;;) {
        const ssize_t n = ::read(m_fdMaster, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            if (++m_llReceived == m_llDropAt) continue;
            m_llInFreeUs = qMax(m_llInFreeUs, NowUs()) + qint64(dByteUs);
            m_in.emplace_back(m_llInFreeUs, quint8(buffer[i]));
        }
    }
    Deliver();
}

void CBootPty::Deliver() {
    const qint64 now = NowUs();
    while (!m_in.empty() && m_in.front().first <= now) {
        const quint8 byte = m_in.front().second;
        m_in.pop_front();
        if (m_receive) m_receive(byte);
    }
    if (!m_in.empty())
        m_inTimer.start(int(qMax<qint64>(1, (m_in.front().first - now + 999) / 1000)));
}

void CBootPty::Send(const QByteArray& bytes) {
    if (m_out.size() == m_llOutSent) {
        m_llOutStartUs = qMax(NowUs(), m_llOutStartUs + qint64(m_out.size() * ByteUs()));
        m_out.clear();
        m_llOutSent = 0;
    }
    m_out += bytes;
    Pump();
}

void CBootPty::Pump() {
    const double dByteUs = ByteUs();
    qint64 due = m_out.size();
    if (dByteUs > 0) due = qMin<qint64>(due, qint64((NowUs() - m_llOutStartUs) / dByteUs));
    if (due > m_llOutSent) {
        const ssize_t n =
            ::write(m_fdMaster, m_out.constData() + m_llOutSent, size_t(due - m_llOutSent));
        if (n > 0) m_llOutSent += n, m_llWritten += n;
        if (m_llOutSent < due) { // the reader is behind: wait for room
            m_pWrite->setEnabled(true);
            return;
        }
    }
    if (m_llOutSent < m_out.size()) {
        const qint64 next = m_llOutStartUs + qint64((m_llOutSent + 1) * dByteUs);
        m_outTimer.start(int(qMax<qint64>(1, (next - NowUs() + 999) / 1000)));
    }
}
