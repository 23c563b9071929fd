/*
 * Stages files beside their targets and renames them over in one step. A FileStage reserves an
 * empty file with a unique name, which its user or CopyFrom fills; Commit renames it onto the
 * target, and the destructor removes it when it was not committed. IsSameFile compares device and
 * inode.
 */
#include "db/FileStage.h"

#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool Stat(const QString& path, struct stat& info) {
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Six letters or digits, as a temporary file's name takes them.
QString RandomSuffix() {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix(6, '0');
    for (QChar& c : suffix)
        c = QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return suffix;
}
} // namespace

FileStage::FileStage(const QString& target, int mode) : m_strTarget(target) {
    // O_EXCL makes the name this stage's alone; a taken name is tried again, and any other error
    // ends the attempts.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = target + '.' + RandomSuffix();
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            ::close(fd);
            m_strPath = path;
            return;
        }
        if (errno != EEXIST) break;
    }
    // This is the errno of the last open, so after 100 taken names it reads "File exists".
    m_strError = SystemReason(errno);
}

FileStage::~FileStage() {
    if (!m_strPath.isEmpty()) QFile::remove(m_strPath);
}

bool FileStage::CopyFrom(const QString& source, QFile::Permissions permissions) {
    if (!Ok()) return false;
    // QFile::copy does not write over an existing file, so the empty reservation is removed first.
    QFile::remove(m_strPath);
    if (!QFile::copy(source, m_strPath)) return false;
    return QFile(m_strPath).setPermissions(permissions);
}

bool FileStage::Commit() {
    if (!Ok()) return false;
    if (std::rename(QFile::encodeName(m_strPath).constData(),
                    QFile::encodeName(m_strTarget).constData()) != 0) {
        m_strError = SystemReason(errno);
        return false;
    }
    // Cleared so the destructor leaves the renamed file alone; Ok() is false from here on.
    m_strPath.clear();
    return true;
}

bool ReplaceFile(const QString& source, const QString& target, QFile::Permissions permissions) {
    FileStage stage(target);
    return stage.CopyFrom(source, permissions) && stage.Commit();
}

QString SystemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

bool IsSameFile(const QString& a, const QString& b) {
    struct stat first {};
    struct stat second {};
    // stat follows links, and both files must exist.
    return Stat(a, first) && Stat(b, second) && SameFile(first, second);
}
