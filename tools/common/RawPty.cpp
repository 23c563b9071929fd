/*
 * Creates a pseudo-terminal pair in raw mode and turns readiness of its master descriptor into Qt
 * signals. Open() first releases any earlier pair, opens both ends through OpenPair(), sets the
 * slave's mode and attaches read and write notifiers to the master. Close() undoes all of this and
 * is also run by the destructor.
 */
#include "RawPty.h"

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

CRawPty::CRawPty(QObject* pParent) : QObject(pParent) {}

CRawPty::~CRawPty() {
    Close();
}

bool CRawPty::Open(speed_t speed, QString* pstrError) {
    Close();
    if (!OpenPair(pstrError)) {
        // OpenPair() can fail after the master is already open; closing here returns both
        // descriptors to -1.
        Close();
        return false;
    }
    termios tio{};
    tcgetattr(m_fdSlave, &tio);
    // cfmakeraw turns off echo and line editing, so bytes pass through unchanged in both
    // directions.
    cfmakeraw(&tio);
    if (speed != B0) cfsetspeed(&tio, speed);
    tcsetattr(m_fdSlave, TCSANOW, &tio);
    m_pRead = new QSocketNotifier(m_fdMaster, QSocketNotifier::Read, this);
    connect(m_pRead, &QSocketNotifier::activated, this, &CRawPty::Readable);
    m_pWrite = new QSocketNotifier(m_fdMaster, QSocketNotifier::Write, this);
    // The write notifier starts off and the lambda turns it off again, because a master with room
    // stays writable and the notifier would otherwise keep firing.
    m_pWrite->setEnabled(false);
    connect(m_pWrite, &QSocketNotifier::activated, this, [this] {
        m_pWrite->setEnabled(false);
        emit Writable();
    });
    return true;
}

bool CRawPty::OpenPair(QString* pstrError) {
    m_fdMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fdMaster < 0 || grantpt(m_fdMaster) != 0 || unlockpt(m_fdMaster) != 0) {
        *pstrError = QStringLiteral("cannot create a pseudo-terminal: %1").arg(strerror(errno));
        return false;
    }
    m_strSlave = QString::fromLocal8Bit(ptsname(m_fdMaster));
    m_fdSlave = ::open(ptsname(m_fdMaster), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fdSlave < 0) {
        *pstrError = QStringLiteral("cannot open %1: %2").arg(m_strSlave, strerror(errno));
        return false;
    }
    return true;
}

void CRawPty::WaitWritable() {
    if (m_pWrite) m_pWrite->setEnabled(true);
}

void CRawPty::Close() {
    // The notifiers are deleted before the descriptors they watch are closed.
    delete m_pRead;
    m_pRead = nullptr;
    delete m_pWrite;
    m_pWrite = nullptr;
    if (m_fdSlave >= 0) ::close(m_fdSlave);
    if (m_fdMaster >= 0) ::close(m_fdMaster);
    m_fdSlave = m_fdMaster = -1;
}
