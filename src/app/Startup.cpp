/*
 * Start-up steps shared by the window program and the control program. They read the slash-style
 * command line, fill the app-wide values with the OEM names and the install and data folders, and
 * find the installed template database and keep a current copy of it in the data folder. They also
 * run a command-line merge. EstablishApp sets the data folder that callers later pass to
 * EnsureTemplate, so it runs first.
 */
#include "app/Startup.h"

#include "db/FileStage.h"
#include "db/Q47Database.h"
#include "platform/AppValues.h"
#include "platform/W32Prompt.h"
#include "platform/W32Settings.h"
#include "platform/W32Trace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// An empty folder stays empty, so an unset folder keeps meaning the current directory rather than
// the root.
QString WithSlash(QString dir) {
    if (!dir.isEmpty() && !dir.endsWith('/')) dir += '/';
    return dir;
}

// An installed program keeps its data (template, firmware, manual) in share/pq47app beside its
// bin folder; run from the build tree, the data sits beside the program.
QString InstallDataDir(const QString& programDir) {
    // canonicalPath resolves the "..", so a program in /usr/bin gives /usr/share/pq47app/.
    const QDir shared(QDir(programDir).filePath(QStringLiteral("../share/pq47app")));
    return shared.exists() ? WithSlash(shared.canonicalPath()) : WithSlash(programDir);
}
} // namespace

CStartupArgs ParseCommandLine(const QStringList& args) {
    CStartupArgs parsed;
    // Only exact counts match: /dbmerge with three files (args[0] is the program), or /sync alone.
    // Anything else, including /sync with extra words, stays Interactive.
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
    // The development layout uses relative folders, so there the folders depend on the working
    // directory.
    if (program.toLower().indexOf(QLatin1String("workinprogress")) > 0) {
        app.m_strInstallDir = QStringLiteral("Install/");
        app.m_strDataDir = QStringLiteral("Database/");
    } else {
        app.m_strInstallDir = InstallDataDir(program);
        QString data = CW32Settings::AppData();
        // An empty AppData setting falls back to the platform's per-user data folder.
        if (data.isEmpty())
            data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        app.m_strDataDir = WithSlash(data);
    }
    // The override wins over both layouts.
    if (!dataDirOverride.isEmpty()) app.m_strDataDir = WithSlash(dataDirOverride);
    app.m_strDatabase = CW32Settings::Database();
}

QString InstalledTemplate() {
    const QString here = QCoreApplication::applicationDirPath();
    // Tried in order: the installed share folder, the program's own folder, then the build-tree
    // path fixed at compile time. The first existing file wins and is returned as an absolute
    // path.
    const QStringList candidates = {
        here + QStringLiteral("/../share/pq47app/Default.mdb"),
        here + QStringLiteral("/Default.mdb"),
        QStringLiteral(PQ47_BUILD_TEMPLATE),
    };
    for (const QString& path : candidates)
        if (QFileInfo(path).isFile()) return QFileInfo(path).absoluteFilePath();
    return {};
}

namespace {
// A sound installed template replaces a missing, damaged or older copy in the data folder.
bool NeedsInstalledTemplate(const CQ47TemplateInfo& installed, const QString& copy) {
    // For example, installed version 3 replaces a sound copy of version 2, while equal versions
    // keep the copy. An unsound installed template never replaces anything, not even a damaged
    // copy.
    if (!installed.Sound()) return false;
    if (!QFileInfo::exists(copy)) return true;
    const CQ47TemplateInfo current = CQ47Database::InspectTemplate(copy);
    return !current.Sound() || installed.m_nVersion > current.m_nVersion;
}
} // namespace

bool EnsureTemplate(const QString& dataDir, QString* problem) {
    // An empty data folder means the current directory.
    const QString dir = dataDir.isEmpty() ? QStringLiteral(".") : dataDir;
    const QString target = QDir(dir).filePath(QStringLiteral("Default.mdb"));
    const QString source = InstalledTemplate();
    const CQ47TemplateInfo installed =
        source.isEmpty() ? CQ47TemplateInfo{} : CQ47Database::InspectTemplate(source);
    // The template is only ever read; keep it so.
    if (NeedsInstalledTemplate(installed, target) &&
        !(QDir().mkpath(dir) &&
          ReplaceFile(source, target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther)))
        W32Trace(lcDb, "EnsureTemplate: could not copy %s to %s\n", qPrintable(source),
                 qPrintable(target));
    // Success is judged only by the file existing, so a failed copy over an existing older
    // template still returns true.
    if (QFileInfo::exists(target)) return true;
    // The reason depends on what was found: no installed template, an unusable one, or one that
    // could not be copied.
    if (problem) {
        if (source.isEmpty())
            *problem = QStringLiteral("no template database (Default.mdb) in %1 and none "
                                      "installed with the program")
                           .arg(dir);
        else if (!installed.Sound())
            *problem = QStringLiteral("the installed template database %1 cannot be used: %2")
                           .arg(source, installed.m_bReadable ? installed.m_strProblem
                                                              : QStringLiteral("not a database"));
        else
            *problem = QStringLiteral("the template database could not be copied to %1").arg(dir);
    }
    return false;
}

bool RunDbMerge(const CStartupArgs& args, QString* error) {
    QString reason;
    const bool ok = CQ47Database::DatabaseMerge(args.m_strTarget, args.m_strTemplate,
                                                args.m_strSource, {}, &reason);
    if (ok) return true;
    // The prefix is added before the output is chosen, so the caller's text and the message box
    // read the same.
    reason = QStringLiteral("DBMERGE failed. %1").arg(reason);
    if (error) {
        *error = reason;
        return false;
    }
    // Shown under the program's own name, also when the merge runs before the window is set up.
    CAppValues::Get().LoadOemNames();
    W32Message(reason, W32Icon::Stop);
    return false;
}
