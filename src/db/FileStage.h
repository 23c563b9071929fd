#pragma once
// Writing a file so that readers see either the old content or the whole new one: the new
// content is made in a file beside the target and renamed over it in one step.
#include <QFile>
#include <QString>
#include <memory>

class FileStage {
public:
    // Reserves a fresh file beside `target`, made with `mode` (less the umask); Ok() tells
    // whether that worked and ErrorString() why not.
    explicit FileStage(const QString& target, int mode = 0600);
    ~FileStage(); // removes the staged file unless it was committed
    FileStage(const FileStage&) = delete;
    FileStage& operator=(const FileStage&) = delete;

    bool Ok() const { return !m_strPath.isEmpty(); }
    QString Path() const { return m_strPath; }
    // The system's reason of the last failure.
    QString ErrorString() const { return m_strError; }
    // Fills the staged file with a copy of `source`.
    bool CopyFrom(const QString& source, QFile::Permissions permissions);
    // Renames the staged file over the target.
    bool Commit();

private:
    QString m_strTarget;
    QString m_strPath;
    QString m_strError;
};

// Replaces `target` by a copy of `source` in one step; a failure leaves `target` as it was.
bool ReplaceFile(const QString& source, const QString& target, QFile::Permissions permissions);

// True when both paths name one existing file, also through symbolic or hard links.
bool IsSameFile(const QString& a, const QString& b);

// Marks a file of the program's own (the database, the template) that no written file may
// replace; `what` names it in the refusal ("the database").
void GuardFile(const QString& path, const QString& what);
// Why `target` must not be written: it is, through any link, a guarded file or a file this
// program has open. Empty when it may be written.
QString RefusedTargetReason(const QString& target);

// A file the person named (an export, a screenshot, a report, a backup): refused when it is one
// the program must not write over, written as it goes beside its target (through a symbolic
// link: beside the file the link leads to) and renamed over it by Commit. Dropped unless
// committed, so a failed or stopped write leaves the target as it was.
class OutputFile {
public:
    explicit OutputFile(const QString& target);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool Ok() const { return m_file != nullptr; }
    // The refusal, or the system's reason of the failure ("Permission denied").
    QString ErrorString() const { return m_strError; }
    // The staged file, open for writing without a buffer of its own (write in blocks); null
    // when not Ok().
    QIODevice* Device() { return m_file.get(); }
    // Flushes and renames over the target; a replaced file keeps its permissions.
    bool Commit();

private:
    bool Fail(const QString& reason);

    QString m_strTarget;
    std::unique_ptr<FileStage> m_stage;
    std::unique_ptr<QFile> m_file;
    QString m_strError;
};
