#include "db/OutputFile.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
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
        if (S_ISREG(open.st_mode) && open.st_dev == target.st_dev && open.st_ino == target.st_ino)
            held = true;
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

void GuardFile(const QString& path, const QString& what) {
    const QString absolute = QFileInfo(path).absoluteFilePath(); // the folder of today
    QMutexLocker lock(&g_guardLock);
    for (const Guarded& g : g_guarded)
        if (g.path == absolute) return;
    g_guarded.append({absolute, what});
}

QString RefusedTargetReason(const QString& target) {
    struct stat info {};
    if (::stat(QFile::encodeName(target).constData(), &info) != 0) return {}; // nothing to lose
    {
        QMutexLocker lock(&g_guardLock);
        for (const Guarded& g : g_guarded)
            if (IsSameFile(target, g.path))
                return QStringLiteral("Will not write over %1: it is %2 %3.")
                    .arg(target, g.what, QDir::toNativeSeparators(g.path));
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
