#include "db/FileStage.h"

#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <sys/stat.h>

FileStage::FileStage(const QString& target) : m_strTarget(target) {
    QTemporaryFile staged(target + QStringLiteral(".XXXXXX"));
    if (!staged.open()) return;
    staged.setAutoRemove(false);
    m_strPath = staged.fileName();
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
                    QFile::encodeName(m_strTarget).constData()) != 0)
        return false;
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
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}
