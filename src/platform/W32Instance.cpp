#include "platform/W32Instance.h"

#include "platform/W32Wait.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QRegularExpression>
#include <QThread>
#include <sys/stat.h>
#include <unistd.h>

CW32Instance::CW32Instance() = default;
CW32Instance::~CW32Instance() = default;

QString W32RuntimeDir() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) return runtime;
    // Qt's own fallback says so on stderr at every start; this one is the same kind of folder.
    const QString dir = QDir::tempPath() + QStringLiteral("/pq47-%1").arg(getuid());
    const QByteArray path = QFile::encodeName(dir);
    mkdir(path.constData(), 0700);
    struct stat info = {};
    // Only a folder of our own, closed to others, is trusted with locks and bridge links.
    if (lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
        return QDir::tempPath();
    if ((info.st_mode & 077) != 0) chmod(path.constData(), 0700);
    return dir;
}

QString CW32Instance::LockPath(const QString& name) {
    const QString dir = W32RuntimeDir();
    QString safe = QStringLiteral("ZE32Zivurov::AppAlreadyRunning(%1)").arg(name);
    safe.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.()-]")), QStringLiteral("_"));
    return dir + QLatin1Char('/') + safe + QStringLiteral(".lock");
}

bool CW32Instance::IsAlreadyRunning(const QString& name, int waitMs) {
    m_pLock = std::make_unique<QLockFile>(LockPath(name));
    m_pLock->setStaleLockTime(0); // a crashed instance's lock is taken over
    const qint64 start = W32Millis();
    do {
        if (m_pLock->tryLock(0)) return false;
        QThread::yieldCurrentThread();
    } while (W32Millis() - start < waitMs);
    m_pLock.reset();
    return true;
}
