#pragma once
// Writing a file so that readers see either the old content or the whole new one: the new
// content is made in a file beside the target and renamed over it in one step.
#include <QFile>
#include <QString>

class FileStage {
public:
    // Reserves a fresh file beside `target`; Ok() tells whether that worked.
    explicit FileStage(const QString& target);
    ~FileStage(); // removes the staged file unless it was committed
    FileStage(const FileStage&) = delete;
    FileStage& operator=(const FileStage&) = delete;

    bool Ok() const { return !m_strPath.isEmpty(); }
    QString Path() const { return m_strPath; }
    // Fills the staged file with a copy of `source`.
    bool CopyFrom(const QString& source, QFile::Permissions permissions);
    // Renames the staged file over the target.
    bool Commit();

private:
    QString m_strTarget;
    QString m_strPath;
};

// Replaces `target` by a copy of `source` in one step; a failure leaves `target` as it was.
bool ReplaceFile(const QString& source, const QString& target, QFile::Permissions permissions);

// True when both paths name one existing file, also through symbolic or hard links.
bool IsSameFile(const QString& a, const QString& b);
