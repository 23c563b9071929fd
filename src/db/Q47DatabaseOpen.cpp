#include "db/Q47Database.h"

#include "db/FileStage.h"
#include "platform/AppValues.h"
#include "platform/W32Progress.h"
#include "platform/W32Prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {
QString AppName() {
    return CAppValues::Get().m_strAppName;
}

QString MissingText() {
    return QStringLiteral(
               "Inaccessible or missing Database files.\n\nYou may need to reinstall the ") +
           AppName() + '.';
}

const char* kFailedText = "Database upgrade failed!";

QString ServerText(const QString& error) {
    return QStringLiteral("The database server cannot be used: %1").arg(error);
}

QString SuccessText() {
    return QStringLiteral("The Database has been successfully upgraded.\nThe ") + AppName() +
           QStringLiteral(" must now be restarted.\n\nPlease run the ") + AppName() +
           QStringLiteral(" again.");
}

QString DamagedText(const QString& path, const QString& problem) {
    return QStringLiteral("The template database %1 cannot be used: %2.\n\nYou may need to "
                          "reinstall the ")
               .arg(path, problem) +
           AppName() + '.';
}
} // namespace

CQ47Database::OpenResult CQ47Database::Quit(const QString& message) {
    if (!message.isEmpty()) W32Message(message, W32Icon::Stop);
    m_bQuit = true;
    return OpenResult::Quit;
}

bool CQ47Database::ReadAll() {
    if (!ConnectDatabase(false)) return false;
    if (OnServer()) {
        QList<CW32DatabaseField> fields;
        if (!ReadFields(TableName(TBL_SETTINGS), fields)) {
            m_strConnectError = QStringLiteral("it holds no application tables yet (create them "
                                               "with pq47ctl db init)");
            Disconnect();
            return false;
        }
    }
    const bool inspect = CW32Prompt::Current().IsKeyDown(W32Key::Ctrl);
    for (auto& table : m_tables) {
        if (!ReadTable(*table)) table->Clear(); // a table that cannot be read stays empty
        table->Prepare(inspect);
    }
    Disconnect();
    const CQ47DatabaseTable& settings = Table(TBL_SETTINGS);
    m_nTimeFormatField = settings.GetFieldIndex(QStringLiteral("TimeFormat"));
    m_nDateFormatField = settings.GetFieldIndex(QStringLiteral("DateFormat"));
    m_strDbCode =
        settings.GetRecordCount() > 0 ? settings.GetValue(0, QStringLiteral("AppCode")) : QString();
    m_nDbVersion = ReadSetting(QStringLiteral("DBVersion"));
    return true;
}

CQ47Database::OpenResult CQ47Database::Open() {
    m_bQuit = false;
    m_bReplaced = false;
    const QString legacy = m_strDataDir + QStringLiteral("PQ47APP.mdb");
    if (!OnServer() && QFileInfo::exists(legacy) && !QFileInfo::exists(DatabasePath()) &&
        !QFile::rename(legacy, DatabasePath()))
        return Quit(QStringLiteral("Failed to access Database files.\n\nThey may be in use be "
                                   "another user.\n\nPlease try again later."));
    // Nothing is built from a template that lacks what the database needs.
    const CQ47TemplateInfo info = InspectTemplate(TemplatePath());
    if (!info.m_bReadable) return Quit(MissingText());
    if (!info.Sound()) return Quit(DamagedText(TemplatePath(), info.m_strProblem));
    if (OnServer()) {
        if (!ReadAll()) return Quit(ServerText(m_strConnectError));
        return CheckVersion(info.m_nVersion, info.m_strCode);
    }
    if (!QFileInfo::exists(DatabasePath()) && !QFile::copy(TemplatePath(), DatabasePath()))
        return Quit(MissingText());
    QFile(DatabasePath()).setPermissions(QFile(DatabasePath()).permissions() | QFile::WriteOwner);
    if (!ReadAll()) return Quit(MissingText());
    return CheckVersion(info.m_nVersion, info.m_strCode);
}

CQ47Database::OpenResult CQ47Database::CheckVersion(int templateVersion,
                                                    const QString& templateCode) {
    if (templateVersion == m_nDbVersion && templateCode == m_strDbCode) return OpenResult::Ready;
    QString replacement;
    QTemporaryFile upgraded(m_strDataDir.isEmpty()
                                ? QStringLiteral("upgrade-XXXXXX.mdb")
                                : m_strDataDir + QStringLiteral("upgrade-XXXXXX.mdb"));
    if (m_nDbVersion > 99 && templateVersion >= m_nDbVersion && templateCode == m_strDbCode) {
        const QString question =
            QStringLiteral("DATABASE UPDATE REQUIRED\n\nThis new version of the ") + AppName() +
            QStringLiteral(
                " needs to upgrade the existing Database on your computer.\n\nContinue?");
        if (W32Question(question, W32Buttons::OkCancel, W32Answer::Cancel) == W32Answer::Ok) {
            if (OnServer()) return Replaced(ReplaceOnServer(true, templateVersion));
            if (upgraded.open() &&
                (upgraded.close(), Upgrade(upgraded.fileName(), templateVersion)))
                replacement = upgraded.fileName();
            else
                W32Message(kFailedText, W32Icon::Stop);
        }
    } else {
        const QString question =
            QStringLiteral("*** IMPORTANT DATABASE UPGRADE REQUIRED ***\n\nThis version of the ") +
            AppName() +
            QStringLiteral(" is incompatible with the existing Database on your computer.\n\n"
                           "PLEASE NOTE: This upgrade will remove all of the existing data of the "
                           "Database tables and reset them to they default empty states.\n\n"
                           "Do you want to upgrade the Database now?");
        if (W32Question(question, W32Buttons::YesNo, W32Answer::No, W32Icon::Stop) ==
            W32Answer::Yes) {
            if (OnServer()) return Replaced(ReplaceOnServer(false, templateVersion));
            replacement = TemplatePath();
        }
    }
    if (!replacement.isEmpty()) return Replaced(Replace(replacement));
    return Quit({});
}

CQ47Database::OpenResult CQ47Database::Replaced(bool done) {
    m_bReplaced = done;
    if (done)
        W32Message(SuccessText(), W32Icon::Information);
    else
        W32Message(kFailedText, W32Icon::Stop);
    return Quit({});
}

// Puts the replacement in place of "Database.mdb" in one step: a copy is made beside it and
// renamed over it, so a failure at any point leaves the old database as it was.
bool CQ47Database::Replace(const QString& replacement) {
    return ReplaceFile(replacement, DatabasePath(), QFile::ReadOwner | QFile::WriteOwner);
}
