#include "platform/W32Instance.h"

#include "platform/W32Wait.h"

#include <QDir>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

CW32Instance::CW32Instance() = default;
CW32Instance::~CW32Instance() = default;

QString CW32Instance::LockPath(const QString& name) {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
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
