/*
 * Takes copies of SQLite databases that hold one snapshot, and checks files offered as databases.
 * BackupDatabaseFile turns down guarded or open targets and stages a file beside the resolved
 * target. SnapshotInto fills that file through CopyPages under one read transaction, and the
 * staged file is then renamed over the target. CheckDatabaseFile compares a candidate's code and
 * version with the template's.
 */
#include "db/DatabaseBackup.h"

#include "db/OutputFile.h"
#include "db/Q47Database.h"
#include "db/SqliteConnection.h"

#include <QFileInfo>
#include <cerrno>
#include <sqlite3.h>

namespace {
// About 4 MiB a step at SQLite's usual page size: often enough to show progress and to stop.
constexpr int kPagesPerStep = 1024;

// The file a symbolic link leads to: the copy is written beside it, the link stays a link.
QString Resolved(const QString& target) {
    // A target that is not a link comes back unchanged; a link that cannot be resolved falls back
    // to the link's own stated target.
    const QFileInfo info(target);
    if (!info.isSymLink()) return target;
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

// Copies every page of `source` into `destination`; false with the reason when it fails or stops.
bool CopyPages(SqliteConnection& source, SqliteConnection& destination, QString& error,
               const BackupStep& step) {
    sqlite3_backup* backup = sqlite3_backup_init(destination.db, "main", source.db, "main");
    if (!backup) {
        error = destination.Error();
        return false;
    }
    int rc = SQLITE_OK;
    bool stopped = false;
    // A busy or locked step is tried again after a 20 ms pause; any other result, DONE included,
    // ends the loop.
    while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        rc = sqlite3_backup_step(backup, kPagesPerStep);
        const int total = sqlite3_backup_pagecount(backup);
        // Progress is reported after every step, busy ones too: done is total less remaining, so
        // 3000 pages with 1976 left reports 1024 of 3000.
        if (step && !step(total - sqlite3_backup_remaining(backup), total)) {
            stopped = true;
            break;
        }
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(20);
    }
    sqlite3_backup_finish(backup);
    if (stopped)
        error = QStringLiteral("Stopped.");
    else if (rc != SQLITE_DONE)
        error = QString::fromUtf8(sqlite3_errstr(rc));
    return !stopped && rc == SQLITE_DONE;
}
} // namespace

bool SnapshotInto(const QString& source, FileStage& stage, QString& error, const BackupStep& step) {
    // A plain BEGIN takes no lock until something is read; the count query makes it take the read
    // lock before the first page is copied.
    SqliteConnection from;
    // The read transaction keeps one snapshot from the first page to the last.
    if (!from.Open(source, SQLITE_OPEN_READONLY) ||
        !from.Exec("BEGIN; SELECT count(*) FROM sqlite_master;")) {
        error = QStringLiteral("%1 cannot be read: %2").arg(source, from.Error());
        return false;
    }
    SqliteConnection to;
    // No create flag: FileStage has already made the file, and SQLite takes an empty file as an
    // empty database to copy into.
    if (!to.Open(stage.Path(), SQLITE_OPEN_READWRITE)) {
        error = to.Error();
        return false;
    }
    if (!CopyPages(from, to, error, step)) return false;
    // The read lock is let go only after the last page has been copied.
    from.Exec("COMMIT");
    return true;
}

bool BackupDatabaseFile(const QString& source, const QString& target, QString& error,
                        const BackupStep& step) {
    if (IsSameFile(source, target)) {
        error = QStringLiteral("Will not write over %1: it is the database itself.").arg(target);
        return false;
    }
    error = RefusedTargetReason(target);
    if (!error.isEmpty()) return false;
    const QString path = Resolved(target);
    if (QFileInfo(path).isDir()) {
        error = SystemReason(EISDIR);
        return false;
    }
    // The stage's default mode of 0600 is what a new target keeps.
    FileStage stage(path);
    if (!stage.Ok()) {
        error = stage.ErrorString();
        return false;
    }
    if (!SnapshotInto(source, stage, error, step)) return false;
    if (QFileInfo::exists(path)) QFile::setPermissions(stage.Path(), QFile::permissions(path));
    // Asked again, on the resolved path, just before the rename, since the copy can take long.
    error = RefusedTargetReason(path);
    if (!error.isEmpty()) return false;
    if (!stage.Commit()) {
        error = stage.ErrorString();
        return false;
    }
    return true;
}

QString UnusedName(const QString& stem, const QString& extension) {
    QString name = stem + extension;
    // n starts at 2: "Backup" with ".mdb" gives "Backup.mdb", then "Backup-2.mdb", "Backup-3.mdb"
    // and so on, until a name is free.
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = stem + QStringLiteral("-%1").arg(n) + extension;
    return name;
}

QString CheckDatabaseFile(const QString& path, const QString& templatePath, int* version) {
    if (!QFileInfo(path).isFile()) return QStringLiteral("there is no such file");
    const CQ47TemplateInfo known = CQ47Database::InspectTemplate(templatePath);
    if (!known.Sound())
        return QStringLiteral("the template database %1 cannot be used").arg(templatePath);
    {
        // It lives only in this block, so this connection has ended before the file is inspected
        // again.
        CW32Database db;
        if (!db.ConnectFile(false, path))
            return QStringLiteral("it is not a database (%1)").arg(db.LastError());
        if (!db.CheckIntegrity())
            return QStringLiteral("it is damaged (its integrity check fails)");
    }
    const CQ47TemplateInfo info = CQ47Database::InspectTemplate(path);
    if (!info.Sound())
        return QStringLiteral("it is not a database of this program: %1").arg(info.m_strProblem);
    // The version is handed back even when the code or version checks below turn the file down.
    if (version) *version = info.m_nVersion;
    if (info.m_strCode != known.m_strCode)
        return QStringLiteral("it was made for another program (code %1; this program's is %2)")
            .arg(info.m_strCode, known.m_strCode);
    if (info.m_nVersion > known.m_nVersion)
        return QStringLiteral("it was made by a newer version (%1) of the program; install that "
                              "version or newer")
            .arg(info.m_nVersion);
    // With the same code and a version no newer than the template's, 99 or less is still refused
    // while 100 passes.
    if (info.m_nVersion <= 99)
        return QStringLiteral("its version (%1) is too old to be upgraded").arg(info.m_nVersion);
    return {};
}
