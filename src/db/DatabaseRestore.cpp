/*
 * Restores the database from a backup file in checked steps. RestoreFile checks the file against
 * the template and refuses when it is the database itself or another program holds the database.
 * It then keeps a dated copy of the current database, stages a snapshot of the backup and renames
 * it into place. RecordRestore then logs the restore in the restored database's audit trail; a
 * failure there only warns.
 */
#include "db/DatabaseRestore.h"

#include "db/AuditTrail.h"
#include "db/FileStage.h"
#include "db/SqliteConnection.h"
#include "db/W32Database.h"
#include "platform/W32Instance.h"
#include "platform/W32Trace.h"

#include <QDate>
#include <QFileInfo>

QString RecordRestore(const QString& database, const QString& source, const QString& kept) {
    CW32Database db;
    // A server target is connected as a server, anything else as a file.
    const bool connected = CW32Database::IsServerTarget(database) ? db.ConnectServer(true, database)
                                                                  : db.ConnectFile(true, database);
    QString error = connected ? QString() : db.LastError();
    AuditEntry entry;
    entry.m_strAction = QStringLiteral("restore");
    entry.m_strOldValue = kept;
    entry.m_strNewValue = QStringLiteral("restored from %1").arg(source);
    // A backup from before the trail gets one, so its restore is the trail's first entry.
    if (connected && EnsureAuditTables(db, &error)) AppendAuditEntry(db, entry, &error);
    // error stays empty only when connecting, preparing the tables and appending the entry all
    // worked.
    if (error.isEmpty()) return {};
    W32Trace(lcDb, "RecordRestore failed: %s\n", qPrintable(error));
    return QStringLiteral("The restore could not be recorded in the audit trail: %1.").arg(error);
}

CQ47Restore::CQ47Restore(const QString& dataDir, bool inWindow)
    : m_strDataDir(dataDir), m_bInWindow(inWindow) {
    // The '/' lets file names be appended directly; an empty folder leaves bare, relative names.
    if (!m_strDataDir.isEmpty() && !m_strDataDir.endsWith('/')) m_strDataDir += '/';
}

QString CQ47Restore::Holder() const {
    // Both locks are only probed: each is let go as the probe ends.
    if (CW32Instance sync; sync.IsAlreadyRunning(QStringLiteral("pq47-sync")))
        return QStringLiteral("a synchronisation run");
    if (CW32Instance window; !m_bInWindow && window.IsAlreadyRunning(QStringLiteral("pq47app")))
        return QStringLiteral("the window program");
    return {};
}

QString CQ47Restore::KeepCurrent(QString& error) const {
    // For example "Database.before-restore-", today's ISO date and ".mdb", with "-2" and so on
    // when that name is taken.
    const QString kept = UnusedName(m_strDataDir + QStringLiteral("Database.before-restore-") +
                                    QDate::currentDate().toString(Qt::ISODate));
    QFile current(DatabasePath());
    // A copy, not a rename: the current database stays in place until the staged one replaces it.
    if (current.copy(kept)) return kept;
    error = QStringLiteral("The database could not be kept beside it as %1 (%2), so nothing was "
                           "restored.")
                .arg(kept, current.errorString());
    return {};
}

bool CQ47Restore::PutInPlace(const QString& file, QString& error, const BackupStep& step) const {
    FileStage stage(DatabasePath());
    if (!stage.Ok() || !SnapshotInto(file, stage, error, step)) {
        // When the stage could not be made, SnapshotInto never ran, so the reason is the stage's.
        if (error.isEmpty()) error = stage.ErrorString();
        return false;
    }
    // A replaced database keeps its mode; a new one gets 0644.
    const QFile::Permissions mode =
        QFileInfo::exists(DatabasePath())
            ? QFile::permissions(DatabasePath())
            : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    QFile::setPermissions(stage.Path(), mode);
    if (stage.Commit()) return true;
    error = stage.ErrorString();
    return false;
}

CQ47RestoreResult CQ47Restore::RestoreFile(const QString& file, const BackupStep& step) {
    CQ47RestoreResult result;
    const QString why =
        CheckDatabaseFile(file, m_strDataDir + QStringLiteral("Default.mdb"), &result.m_nVersion);
    if (!why.isEmpty()) {
        result.m_strError = QStringLiteral("%1 cannot be restored: %2.").arg(file, why);
        return result;
    }
    if (IsSameFile(file, DatabasePath())) {
        result.m_strError = QStringLiteral("%1 is the database itself.").arg(file);
        return result;
    }
    // The instance locks are asked first; the write lock below is tried only when neither is held.
    const QString holder = Holder();
    // A write lock held from here to the rename: no other program changes the database while
    // it is kept and replaced, and one that holds it now is seen at once.
    SqliteConnection lock;
    const bool exists = QFileInfo::exists(DatabasePath());
    // BEGIN IMMEDIATE takes the write lock, and SQLITE_BUSY means another connection has it; lock
    // stays open to the end, so that lock lasts through the keep and the rename.
    if (holder.isEmpty() && exists && lock.Open(DatabasePath(), SQLITE_OPEN_READWRITE, 0) &&
        !lock.Exec("BEGIN IMMEDIATE") && lock.ErrorCode() == SQLITE_BUSY)
        result.m_strError = QStringLiteral("another program");
    else
        result.m_strError = holder;
    if (!result.m_strError.isEmpty()) {
        result.m_strError = QStringLiteral("The database %1 is in use by %2. Nothing was "
                                           "restored; try again when it has finished.")
                                .arg(DatabasePath(), result.m_strError);
        return result;
    }
    // With no database there is nothing to keep, and m_strKept stays empty.
    if (exists) {
        result.m_strKept = KeepCurrent(result.m_strError);
        if (result.m_strKept.isEmpty()) return result;
    }
    if (!PutInPlace(file, result.m_strError, step)) {
        result.m_strError = QStringLiteral("%1 could not be restored: %2. The database was left "
                                           "as it was.")
                                .arg(file, result.m_strError);
        return result;
    }
    result.m_bOk = true;
    // The restore already stands, so an audit failure comes back only as a warning.
    result.m_strWarning = RecordRestore(DatabasePath(), file, result.m_strKept);
    return result;
}
