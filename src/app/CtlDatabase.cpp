// pq47ctl info and dbmerge.
#include "app/CtlCommand.h"
#include "app/Startup.h"
#include "db/Q47Database.h"
#include "platform/AppValues.h"

std::unique_ptr<CQ47Database> CtlOpenDatabase() {
    const QString dataDir = CAppValues::Get().m_strDataDir;
    QString problem;
    if (!EnsureTemplate(dataDir, &problem)) {
        CtlErr(QStringLiteral("pq47ctl: ") + problem);
        return nullptr;
    }
    auto db = std::make_unique<CQ47Database>(dataDir);
    // An upgrade or reset asks for a restart; the new database is simply opened.
    if (db->QuitRequested() && db->Replaced()) db = std::make_unique<CQ47Database>(dataDir);
    if (db->QuitRequested()) return nullptr;
    return db;
}

namespace {
int Info(const QStringList& args, const CtlContext&) {
    if (!args.isEmpty()) {
        CtlErr(QStringLiteral("usage: pq47ctl [--data-dir DIR] info"));
        return CTL_USAGE;
    }
    const QString dataDir = CAppValues::Get().m_strDataDir;
    const auto opened = CtlOpenDatabase();
    if (!opened) return CTL_NOT_STARTED;
    const CQ47Database& db = *opened;
    CtlOut(
        QStringLiteral("Data folder: %1").arg(dataDir.isEmpty() ? QStringLiteral("./") : dataDir));
    CtlOut(QStringLiteral("Database: %1").arg(db.DatabasePath()));
    CtlOut(
        QStringLiteral("Version: %1  Code: %2").arg(db.DatabaseVersion()).arg(db.DatabaseCode()));
    for (int i = 0; i < TBL_COUNT; ++i) {
        const CQ47DatabaseTable& table = db.Table(static_cast<Q47Table>(i));
        CtlOut(QStringLiteral("  %1 %2").arg(table.m_strName, -10).arg(table.GetRecordCount()));
    }
    return CTL_OK;
}

int DbMerge(const QStringList& args, const CtlContext&) {
    if (args.size() != 3) {
        CtlErr(QStringLiteral("usage: pq47ctl dbmerge TARGET TEMPLATE SOURCE"));
        return CTL_USAGE;
    }
    const CQ47TemplateInfo info = CQ47Database::InspectTemplate(args[1]);
    if (info.m_bReadable && !info.Sound()) {
        CtlErr(QStringLiteral("pq47ctl: the template database %1 cannot be used: %2")
                   .arg(args[1], info.m_strProblem));
        return CTL_NOT_STARTED;
    }
    CStartupArgs merge;
    merge.m_mode = CStartupArgs::DbMerge;
    merge.m_strTarget = args[0];
    merge.m_strTemplate = args[1];
    merge.m_strSource = args[2];
    return RunDbMerge(merge) ? CTL_OK : CTL_FAILED;
}

const bool g_registered =
    CtlRegister({"info", "",
                 "the data folder, the database version and code, and each table's "
                 "record count",
                 Info}) &&
    CtlRegister({"dbmerge", "TARGET TEMPLATE SOURCE",
                 "copy TEMPLATE to TARGET, merge SOURCE into it and write OEM<n>.mdb here",
                 DbMerge});
} // namespace
