// pq47ctl backup FILE | restore FILE: a consistent copy of the database in use, and a copy put
// back in its place.
#include "app/CtlCommand.h"
#include "app/Startup.h"
#include "db/DatabaseRestore.h"
#include "db/OutputFile.h"
#include "db/Q47Database.h"
#include "db/ServerBackup.h"
#include "platform/AppValues.h"
#include "platform/W32Wait.h"

#include <QFileInfo>

namespace {
// Ctrl+C stops a long copy between two steps.
bool KeepGoing(qint64, qint64) {
    // Both progress numbers are ignored; the copy goes on only until a quit is requested, then the
    // callback returns false.
    W32Wait(-10);
    return !W32QuitRequested();
}

int Fail(const QString& error) {
    CtlErr(QStringLiteral("pq47ctl: ") + error);
    return CTL_FAILED;
}

// Adds a trailing slash so file names can be appended; an empty data folder stays empty, making
// the paths relative.
QString DataDir() {
    QString dir = CAppValues::Get().m_strDataDir;
    if (!dir.isEmpty() && !dir.endsWith('/')) dir += '/';
    return dir;
}

// Refuses up front when the database file is absent, before any guard or copy.
int BackupFile(const QString& target) {
    const QString database = DataDir() + QStringLiteral("Database.mdb");
    if (!QFileInfo::exists(database))
        return Fail(QStringLiteral("there is no database %1 to back up").arg(database));
    GuardFile(database, QStringLiteral("the database"));
    GuardFile(DataDir() + QStringLiteral("Default.mdb"), QStringLiteral("the template database"));
    QString error;
    if (!BackupDatabaseFile(database, target, error, KeepGoing))
        return Fail(QStringLiteral("backup: %1").arg(error));
    CtlOut(QStringLiteral("Backed up %1 to %2").arg(database, target));
    return CTL_OK;
}

int Backup(const QStringList& args, const CtlContext& context) {
    if (args.size() != 1) {
        CtlErr(QStringLiteral("usage: pq47ctl [--data-dir DIR | --database TARGET] backup FILE"));
        return CTL_USAGE;
    }
    // A plain file target is copied from the data folder; a server target goes to ServerBackup
    // with FILE as its output.
    if (!CW32Database::IsServerTarget(context.m_strDatabase)) return BackupFile(args[0]);
    QString error;
    if (!ServerBackup(context.m_strDatabase, args[0], error))
        return Fail(QStringLiteral("backup: %1").arg(error));
    CtlOut(QStringLiteral("Backed up %1 to %2").arg(context.m_strDatabase, args[0]));
    return CTL_OK;
}

int RestoreFile(const QString& file) {
    // A warning goes to the error stream but does not fail the restore; the kept file's name is
    // printed only when one was made.
    const CQ47RestoreResult result = CQ47Restore(DataDir()).RestoreFile(file, KeepGoing);
    if (!result.m_bOk) return Fail(QStringLiteral("restore: ") + result.m_strError);
    if (!result.m_strWarning.isEmpty()) CtlErr(result.m_strWarning);
    if (!result.m_strKept.isEmpty())
        CtlOut(QStringLiteral("The database it replaced was kept as %1").arg(result.m_strKept));
    CtlOut(QStringLiteral("Restored %1 from %2 (version %3)")
               .arg(DataDir() + QStringLiteral("Database.mdb"), file)
               .arg(result.m_nVersion));
    // An older database is upgraded now, with the usual question (--yes answers it).
    return CtlOpenDatabase() ? CTL_OK : CTL_FAILED;
}

int Restore(const QStringList& args, const CtlContext& context) {
    if (args.size() != 1) {
        CtlErr(QStringLiteral("usage: pq47ctl [--data-dir DIR | --database TARGET] restore FILE"));
        return CTL_USAGE;
    }
    // The template tells which versions and code a backup may have.
    QString problem;
    // Must succeed before either restore path runs.
    if (!EnsureTemplate(DataDir(), &problem)) return Fail(problem);
    if (!CW32Database::IsServerTarget(context.m_strDatabase)) return RestoreFile(args[0]);
    // The server path prints the kept name unconditionally and does not reopen the database
    // afterwards, unlike the file path.
    const CQ47RestoreResult result = ServerRestore(context.m_strDatabase, args[0], DataDir());
    if (!result.m_bOk) return Fail(QStringLiteral("restore: ") + result.m_strError);
    if (!result.m_strWarning.isEmpty()) CtlErr(result.m_strWarning);
    CtlOut(QStringLiteral("The database it replaced was kept as %1").arg(result.m_strKept));
    CtlOut(QStringLiteral("Restored %1 from %2").arg(context.m_strDatabase, args[0]));
    return CTL_OK;
}

// "backup" registers first; "restore" registers only when that returns true.
const bool g_registered =
    CtlRegister({"backup", "FILE",
                 "copy the database in use to FILE while other programs keep working on it: "
                 "an SQLite copy of the file, or pg_dump's custom format for a server",
                 Backup}) &&
    CtlRegister({"restore", "FILE",
                 "put the backup FILE in the database's place after checking it is a database "
                 "of this program; the replaced one is kept as Database.before-restore-DATE.mdb "
                 "(a server's as a pg_dump file in the data folder); refused while another "
                 "program uses the database",
                 Restore});
} // namespace
