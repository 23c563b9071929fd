// pq47ctl info and dbmerge.
#include "app/CtlCommand.h"
#include "app/Startup.h"
#include "db/Q47Database.h"
#include "db/ServerCopy.h"
#include "db/W32Database.h"
#include "platform/AppValues.h"

// The data folder comes from the application values, not from a CtlContext, so it is the one
// CtlMain established. When the template check fails, nothing is constructed and the problem text
// is printed with the program prefix. A writing command opens with Use::Change and a reading one
// with Use::Read, and the reopen uses the same mode.
std::unique_ptr<CQ47Database> CtlOpenDatabase(bool writes) {
    const QString dataDir = CAppValues::Get().m_strDataDir;
    QString problem;
    if (!EnsureTemplate(dataDir, &problem)) {
        CtlErr(QStringLiteral("pq47ctl: ") + problem);
        return nullptr;
    }
    const auto use = writes ? CQ47Database::Use::Change : CQ47Database::Use::Read;
    auto db = std::make_unique<CQ47Database>(dataDir, nullptr, use);
    // An upgrade asks for a restart; the new database is simply opened.
    if (db->QuitRequested() && db->Replaced())
        db = std::make_unique<CQ47Database>(dataDir, nullptr, use);
    // A database that still asks to quit after the one reopen, or that asked without being
    // replaced, gives null; this function prints nothing for that case.
    if (db->QuitRequested()) return nullptr;
    // A failed automatic backup is only a warning: the opened database is still returned and the
    // command goes on.
    if (!db->BackupProblem().isEmpty())
        CtlErr(QStringLiteral("pq47ctl: warning: the automatic backup was not made: %1")
                   .arg(db->BackupProblem()));
    return db;
}

namespace {
// Takes no arguments and opens read-only (writes false). Any open failure becomes CTL_NOT_STARTED,
// with the reason already printed by CtlOpenDatabase.
int Info(const QStringList& args, const CtlContext&) {
    if (!args.isEmpty()) {
        CtlErr(QStringLiteral("usage: pq47ctl [--data-dir DIR] info"));
        return CTL_USAGE;
    }
    const QString dataDir = CAppValues::Get().m_strDataDir;
    const auto opened = CtlOpenDatabase(false);
    if (!opened) return CTL_NOT_STARTED;
    const CQ47Database& db = *opened;
    CtlOut(
        QStringLiteral("Data folder: %1").arg(dataDir.isEmpty() ? QStringLiteral("./") : dataDir));
    if (db.OnServer())
        CtlOut(QStringLiteral("Database: server %1").arg(db.ServerTarget()));
    else
        CtlOut(QStringLiteral("Database: file %1").arg(db.DatabasePath()));
    CtlOut(
        QStringLiteral("Version: %1  Code: %2").arg(db.DatabaseVersion()).arg(db.DatabaseCode()));
    // Walks every table index from 0 to TBL_COUNT - 1. The name is left-aligned in 10 columns, so
    // a 4-letter name gets 6 spaces before its record count.
    for (int i = 0; i < TBL_COUNT; ++i) {
        const CQ47DatabaseTable& table = db.Table(static_cast<Q47Table>(i));
        CtlOut(QStringLiteral("  %1 %2").arg(table.m_strName, -10).arg(table.GetRecordCount()));
    }
    return CTL_OK;
}

// Needs exactly three words: TARGET, TEMPLATE and SOURCE, in that order. CtlMain does not call
// EstablishApp for dbmerge, so everything here comes from these arguments.
int DbMerge(const QStringList& args, const CtlContext&) {
    if (args.size() != 3) {
        CtlErr(QStringLiteral("usage: pq47ctl dbmerge TARGET TEMPLATE SOURCE"));
        return CTL_USAGE;
    }
    const CQ47TemplateInfo info = CQ47Database::InspectTemplate(args[1]);
    // Only a template that can be read but is not sound is refused here, as CTL_NOT_STARTED. An
    // unreadable one goes on to RunDbMerge, which then decides.
    if (info.m_bReadable && !info.Sound()) {
        CtlErr(QStringLiteral("pq47ctl: the template database %1 cannot be used: %2")
                   .arg(args[1], info.m_strProblem));
        return CTL_NOT_STARTED;
    }
    // The three words go into a CStartupArgs in DbMerge mode, and RunDbMerge does the work.
    CStartupArgs merge;
    merge.m_mode = CStartupArgs::DbMerge;
    merge.m_strTarget = args[0];
    merge.m_strTemplate = args[1];
    merge.m_strSource = args[2];
    QString error;
    // Success prints nothing here. A failure prints RunDbMerge's error text with the program
    // prefix.
    if (RunDbMerge(merge, &error)) return CTL_OK;
    CtlErr(QStringLiteral("pq47ctl: ") + error);
    return CTL_FAILED;
}

// pq47ctl db init | db copy FILE.mdb: a server database made from the template, or filled from
// a database file.
int InitServer(const QString& target) {
    // On success, one line names the target.
    QString error;
    if (!CQ47Database::InitServer(target, &error)) {
        CtlErr(QStringLiteral("pq47ctl: db init: %1").arg(error));
        return CTL_FAILED;
    }
    CtlOut(QStringLiteral("Created the application's tables on %1").arg(target));
    return CTL_OK;
}

// Both Interrupted and Failed return CTL_FAILED. Any other outcome counts as done and lists the
// per-table counts.
int CopyToServer(const QString& file, const QString& target) {
    const CQ47CopyReport report = Q47CopyToServer(file, target);
    if (report.m_outcome == CQ47CopyReport::Interrupted) {
        CtlErr(QStringLiteral("Interrupted. The server was left as it was."));
        return CTL_FAILED;
    }
    if (report.m_outcome == CQ47CopyReport::Failed) {
        // A final period is added only when the error lacks one, so "x failed" and "x failed."
        // both print as "x failed. The server was left as it was."
        CtlErr(QStringLiteral("pq47ctl: db copy: %1 The server was left as it was.")
                   .arg(report.m_strError.endsWith('.') ? report.m_strError
                                                        : report.m_strError + '.'));
        return CTL_FAILED;
    }
    CtlOut(QStringLiteral("Copied %1 onto %2").arg(file, target));
    // One line per table in the report: the name padded to 10 columns, then the added and
    // already-present counts.
    for (const CQ47CopyCount& count : report.m_counts)
        CtlOut(QStringLiteral("  %1 %2 added, %3 already there")
                   .arg(count.m_strTable, -10)
                   .arg(count.m_nAdded)
                   .arg(count.m_nPresent));
    return CTL_OK;
}

// Accepts only "init" alone or "copy" with one file. The target comes from the context, which
// CtlMain fills from --database or else from the Database setting.
int Db(const QStringList& args, const CtlContext& context) {
    // "init" with extra words, or "copy" without exactly one file, matches neither test and falls
    // to the usage error.
    const bool init = args.size() == 1 && args[0] == QLatin1String("init");
    const bool copy = args.size() == 2 && args[0] == QLatin1String("copy");
    if (!init && !copy) {
        CtlErr(QStringLiteral("usage: pq47ctl --database TARGET db init | db copy FILE.mdb"));
        return CTL_USAGE;
    }
    const QString target = context.m_strDatabase;
    if (!CW32Database::IsServerTarget(target)) {
        CtlErr(QStringLiteral("pq47ctl: db %1 needs a server: --database TARGET or the Database "
                              "setting (a libpq URI or service=NAME)")
                   .arg(args[0]));
        return CTL_USAGE;
    }
    // For copy, args[1] is the database file that is merged into the server.
    return init ? InitServer(target) : CopyToServer(args[1], target);
}

// Registered during static initialization. CtlRegister always returns true, so all three calls
// run, and this order is the order of the help listing.
const bool g_registered =
    CtlRegister({"info", "",
                 "the data folder, the database version and code, and each table's "
                 "record count",
                 Info}) &&
    CtlRegister({"dbmerge", "TARGET TEMPLATE SOURCE",
                 "copy TEMPLATE to TARGET, merge SOURCE into it and write OEM<n>.mdb here",
                 DbMerge}) &&
    CtlRegister({"db", "init | copy FILE.mdb",
                 "with --database: create the tables on an empty server database, or merge a "
                 "database file into the server's tables: results by ResultID, other records "
                 "by name, what the server holds kept (one transaction each)",
                 Db});
} // namespace
