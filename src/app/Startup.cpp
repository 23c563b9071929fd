#include "app/Startup.h"

#include "db/Q47Database.h"
#include "platform/AppValues.h"
#include "platform/W32Prompt.h"
#include "platform/W32Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString WithSlash(QString dir) {
    if (!dir.isEmpty() && !dir.endsWith('/')) dir += '/';
    return dir;
}
} // namespace

CStartupArgs ParseCommandLine(const QStringList& args) {
    CStartupArgs parsed;
    if (args.size() == 5 && args[1].compare(QLatin1String("/dbmerge"), Qt::CaseInsensitive) == 0) {
        parsed.m_mode = CStartupArgs::DbMerge;
        parsed.m_strTarget = args[2];
        parsed.m_strTemplate = args[3];
        parsed.m_strSource = args[4];
    } else if (args.size() == 2 &&
               args[1].compare(QLatin1String("/sync"), Qt::CaseInsensitive) == 0) {
        parsed.m_mode = CStartupArgs::Sync;
    }
    return parsed;
}

void EstablishApp(const QString& programDir, bool unattended, const QString& dataDirOverride) {
    CAppValues& app = CAppValues::Get();
    if (!app.LoadOemNames()) W32Message(QStringLiteral("App OEM Initialisation failed."));
    QCoreApplication::setOrganizationName(app.m_strCompanyName);
    QCoreApplication::setApplicationName(app.m_strAppName);
    app.m_bUnattended = unattended;
    const QString program = WithSlash(programDir);
    if (program.toLower().indexOf(QLatin1String("workinprogress")) > 0) {
        app.m_strInstallDir = QStringLiteral("Install/");
        app.m_strDataDir = QStringLiteral("Database/");
    } else {
        app.m_strInstallDir = program;
        QString data = CW32Settings::AppData();
        if (data.isEmpty())
            data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        app.m_strDataDir = WithSlash(data);
    }
    if (!dataDirOverride.isEmpty()) app.m_strDataDir = WithSlash(dataDirOverride);
}

QString InstalledTemplate() {
    const QString here = QCoreApplication::applicationDirPath();
    const QStringList candidates = {
        here + QStringLiteral("/../share/pq47/Default.mdb"),
        here + QStringLiteral("/Default.mdb"),
        QStringLiteral(PQ47_BUILD_TEMPLATE),
    };
    for (const QString& path : candidates)
        if (QFileInfo(path).isFile()) return QFileInfo(path).absoluteFilePath();
    return {};
}

bool EnsureTemplate(const QString& dataDir) {
    const QString dir = dataDir.isEmpty() ? QStringLiteral(".") : dataDir;
    const QString target = QDir(dir).filePath(QStringLiteral("Default.mdb"));
    if (QFileInfo::exists(target)) return true;
    const QString source = InstalledTemplate();
    if (source.isEmpty() || !QDir().mkpath(dir) || !QFile::copy(source, target)) return false;
    // The template is only ever read; keep it so.
    QFile(target).setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    return true;
}

bool RunDbMerge(const CStartupArgs& args) {
    const bool ok =
        CQ47Database::DatabaseMerge(args.m_strTarget, args.m_strTemplate, args.m_strSource);
    if (!ok) W32Message(QStringLiteral("DBMERGE failed."), W32Icon::Stop);
    return ok;
}
