#include "db/FileStage.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString SystemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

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

struct Guarded {
    QString path, what;
};

QMutex g_guardLock;
QList<Guarded> g_guarded;

// Whether a regular file this process holds open is `target` (Linux lists them in /proc).
bool HeldOpen(const struct stat& target) {
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds) return false;
    bool held = false;
    while (const dirent* entry = ::readdir(fds)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        struct stat open {};
        if (end == entry->d_name || *end != '\0' || ::fstat(int(fd), &open) != 0) continue;
        if (S_ISREG(open.st_mode) && SameFile(open, target)) held = true;
    }
    ::closedir(fds);
    return held;
}

// A file whose writes are whole or failed: a write the system cuts short is carried on, so that
// the failure comes with its reason (a short write alone has none).
class WholeWriteFile : public QFile {
public:
    using QFile::QFile;

protected:
    qint64 writeData(const char* data, qint64 length) override {
        for (qint64 done = 0; done < length;) {
            const qint64 written = QFile::writeData(data + done, length - done);
            if (written <= 0) return -1;
            done += written;
        }
        return length;
    }
};

// The file a symbolic link leads to, so that the link itself stays a link.
QString ResolveLinks(const QString& target) {
    const QFileInfo info(target);
    if (!info.isSymLink()) return target;
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}
} // namespace

FileStage::FileStage(const QString& target, int mode) : m_strTarget(target) {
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
    m_strError = SystemReason(errno);
}

FileStage::~FileStage() {
    if (!m_strPath.isEmpty()) QFile::remove(m_strPath);
}

bool FileStage::CopyFrom(const QString& source, QFile::Permissions permissions) {
    if (!Ok()) return false;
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
    m_strPath.clear();
    return true;
}

bool ReplaceFile(const QString& source, const QString& target, QFile::Permissions permissions) {
    FileStage stage(target);
    return stage.CopyFrom(source, permissions) && stage.Commit();
}

bool IsSameFile(const QString& a, const QString& b) {
    struct stat first {};
    struct stat second {};
    return Stat(a, first) && Stat(b, second) && SameFile(first, second);
}

void GuardFile(const QString& path, const QString& what) {
    const QString absolute = QFileInfo(path).absoluteFilePath(); // the folder of today
    QMutexLocker lock(&g_guardLock);
    for (const Guarded& g : g_guarded)
        if (g.path == absolute) return;
    g_guarded.append({absolute, what});
}

QString RefusedTargetReason(const QString& target) {
    struct stat info {};
    if (!Stat(target, info)) return {}; // nothing there yet to lose
    {
        QMutexLocker lock(&g_guardLock);
        for (const Guarded& g : g_guarded) {
            struct stat guarded {};
            if (Stat(g.path, guarded) && SameFile(info, guarded))
                return QStringLiteral("Will not write over %1: it is %2 %3.")
                    .arg(target, g.what, QDir::toNativeSeparators(g.path));
        }
    }
    if (S_ISREG(info.st_mode) && HeldOpen(info))
        return QStringLiteral("Will not write over %1: this program has it open.").arg(target);
    return {};
}

OutputFile::OutputFile(const QString& target) : m_strTarget(ResolveLinks(target)) {
    const QString refusal = RefusedTargetReason(target);
    if (!refusal.isEmpty()) {
        Fail(refusal);
        return;
    }
    if (QFileInfo(m_strTarget).isDir()) {
        Fail(SystemReason(EISDIR));
        return;
    }
    m_stage = std::make_unique<FileStage>(m_strTarget, 0666);
    if (!m_stage->Ok()) {
        Fail(m_stage->ErrorString());
        return;
    }
    auto file = std::make_unique<WholeWriteFile>(m_stage->Path());
    if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        Fail(file->errorString());
        return;
    }
    m_file = std::move(file);
}

OutputFile::~OutputFile() = default;

bool OutputFile::Fail(const QString& reason) {
    m_strError = reason;
    m_file.reset();
    m_stage.reset(); // the staged file goes
    return false;
}

bool OutputFile::Commit() {
    if (!m_file) return false;
    // Flushed and on the disk before the rename, so a crash cannot leave an empty file in
    // place of the old one.
    if (!m_file->flush() || m_file->error() != QFileDevice::NoError)
        return Fail(m_file->errorString());
    if (::fsync(m_file->handle()) != 0) return Fail(SystemReason(errno));
    m_file->close();
    if (QFileInfo::exists(m_strTarget))
        QFile::setPermissions(m_stage->Path(), QFile::permissions(m_strTarget));
    const QString refusal = RefusedTargetReason(m_strTarget);
    if (!refusal.isEmpty()) return Fail(refusal);
    if (!m_stage->Commit()) return Fail(m_stage->ErrorString());
    m_file.reset();
    m_stage.reset();
    return true;
}
