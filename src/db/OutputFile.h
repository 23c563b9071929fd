#pragma once
// Files written for the person (exports, screenshots, reports, backups): never over the
// program's own files, whole or not at all, with the system's reason when they fail.
#include "db/FileStage.h"

#include <QFile>
#include <QString>
#include <memory>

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
