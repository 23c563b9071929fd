/*
 * Opens the application database for a run and decides whether it can be used as it is. Open
 * renames a legacy file, checks the template, creates a missing local file from the template,
 * reads every table through ReadAll and hands the version and code to CheckVersion. CheckVersion
 * then goes on to CheckTables, AskUpgrade, AskReset or a refusal. Every path that cannot go on
 * ends in Quit, which sets m_bQuit; Replaced also ends in Quit after an upgrade or reset, so the
 * program is run again on the new file. WriteProblem guards each step that writes a local file,
 * and server databases skip it.
 */
#include "db/Q47Database.h"

#include "db/AutoBackup.h"
#include "db/DatabaseBackup.h"
#include "db/FileStage.h"
#include "platform/AppValues.h"
#include "platform/W32Progress.h"
#include "platform/W32Prompt.h"
#include "platform/W32Trace.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString AppName() {
    return CAppValues::Get().m_strAppName;
}

QString MissingText() {
    return QStringLiteral(
               "Inaccessible or missing Database files.\n\nYou may need to reinstall the ") +
           AppName() + '.';
}

QString NewerText(int version) {
    return QStringLiteral("This database was made by a newer version (%1) of the program; "
                          "install that version or newer.")
        .arg(version);
}

// An empty code is shown as "none".
QString ServerResetText(int version, const QString& code) {
    return QStringLiteral("The database on the server was made for another version (%1, code "
                          "%2) and this program cannot use it.\n\nIt is not reset from here: a "
                          "reset would remove the data of every PC that uses it. Nothing was "
                          "changed.")
        .arg(version)
        .arg(code.isEmpty() ? QStringLiteral("none") : code);
}

// Why `path` cannot be written; empty when it can. A file or folder without any write
// permission counts as read-only even for a user whom the system would let write it: somebody
// marked it so on purpose.
QString NoWriteReason(const QString& path) {
    // The path is encoded with Qt's file-name encoding for the system calls.
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    // A failed stat, for example on a missing path, returns the system's error text.
    if (::stat(name.constData(), &status) != 0) return QString::fromLocal8Bit(std::strerror(errno));
    // A mode with no write bit for user, group or others is reported as read-only. The mode is
    // formatted in octal, four digits padded with '0', so 0444 gives "(mode 0444)".
    if (!(status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
        return QStringLiteral("it is marked read-only (mode %1)")
            .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'));
    // access checks whether this process may actually write, which covers write bits that belong
    // to another user.
    if (::access(name.constData(), W_OK) != 0) return QString::fromLocal8Bit(std::strerror(errno));
    return {};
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
    // An empty message quits silently, as after a cancelled question.
    if (!message.isEmpty()) W32Message(message, W32Icon::Stop);
    m_bQuit = true;
    return OpenResult::Quit;
}

QString CQ47Database::Folder() const {
    return QFileInfo(DatabasePath()).absolutePath();
}

// Empty when the database can be changed, and always empty on a server. An existing file is
// checked first and the folder after it.
QString CQ47Database::WriteProblem() const {
    if (OnServer()) return {};
    const QString file = QFileInfo(DatabasePath()).fileName();
    if (QFileInfo::exists(DatabasePath())) {
        const QString why = NoWriteReason(DatabasePath());
        if (!why.isEmpty())
            return QStringLiteral("The database %1 is read-only.\n\nIt is in %2: %3. Nothing was "
                                  "changed; make the file writable to use it here.")
                .arg(file, Folder(), why);
    }
    // SQLite writes its journal beside the file.
    const QString why = NoWriteReason(Folder());
    if (why.isEmpty()) return {};
    return QStringLiteral("The data folder %1 cannot be written: %2.\n\nThe database %3 in it "
                          "cannot be changed. Nothing was changed.")
        .arg(Folder(), why, file);
}

// Uses a separate SQLite connection with a zero busy timeout, so it never waits. BEGIN IMMEDIATE
// needs the write lock. It counts as held only when that statement fails with SQLite's busy code
// 5; any other failure gives false.
bool CQ47Database::HeldByAnother() const {
    if (OnServer() || !QFileInfo::exists(DatabasePath())) return false;
    const QString name = QStringLiteral("pq47-lock-probe");
    bool held = false;
    {
        QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        probe.setDatabaseName(DatabasePath());
        probe.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        if (probe.open()) {
            QSqlQuery query(probe);
            held = !query.exec(QStringLiteral("BEGIN IMMEDIATE")) &&
                   query.lastError().nativeErrorCode() == QLatin1String("5");
            // When BEGIN succeeded, the rollback releases the lock the probe took.
            if (!held) query.exec(QStringLiteral("ROLLBACK"));
        }
    }
    QSqlDatabase::removeDatabase(name);
    return held;
}

QString CQ47Database::BusyText() const {
    return QStringLiteral("The database %1 is in use by another program.\n\nPlease try again "
                          "when that program has finished with it.")
        .arg(QFileInfo(DatabasePath()).fileName());
}

// The order matters: a missing file gives the reinstall text, a busy error the in-use text, and
// anything else the last error.
QString CQ47Database::OpenFailureText() const {
    const QString file = QFileInfo(DatabasePath()).fileName();
    if (!QFileInfo::exists(DatabasePath())) return MissingText();
    if (LastErrorBusy()) return BusyText();
    return QStringLiteral("The database %1 in %2 cannot be opened: %3.")
        .arg(file, Folder(),
             LastError().isEmpty() ? QStringLiteral("unknown reason") : LastError());
}

// m_missingTables is rebuilt on every call. On a server, a Settings table whose fields cannot be
// read means the tables were never created. A table that fails to read is cleared and listed, yet
// it is still prepared so its styles match its fields. Holding Ctrl turns on the inspect titles.
bool CQ47Database::ReadAll() {
    m_missingTables.clear();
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
        if (!ReadTable(*table)) {
            table->Clear();
            m_missingTables << table->m_strName;
        }
        table->Prepare(inspect);
    }
    Disconnect();
    // The settings values are read from the loaded tables after disconnecting. With no Settings
    // record the code is empty.
    const CQ47DatabaseTable& settings = Table(TBL_SETTINGS);
    m_nTimeFormatField = settings.GetFieldIndex(QStringLiteral("TimeFormat"));
    m_nDateFormatField = settings.GetFieldIndex(QStringLiteral("DateFormat"));
    m_strDbCode =
        settings.GetRecordCount() > 0 ? settings.GetValue(0, QStringLiteral("AppCode")) : QString();
    m_nDbVersion = ReadSetting(QStringLiteral("DBVersion"));
    return true;
}

CQ47Database::OpenResult CQ47Database::Open() {
    // Both flags are reset, so an earlier open leaves no trace in this one.
    m_bQuit = false;
    m_bReplaced = false;
    // The name is joined to m_strDataDir directly, so that directory must end with a separator or
    // be empty. The legacy file is renamed only when the current name does not exist yet.
    const QString legacy = m_strDataDir + QStringLiteral("PQ47APP.mdb");
    if (!OnServer() && QFileInfo::exists(legacy) && !QFileInfo::exists(DatabasePath()) &&
        !QFile::rename(legacy, DatabasePath()))
        return Quit(QStringLiteral("Failed to access Database files.\n\nThey may be in use be "
                                   "another user.\n\nPlease try again later."));
    // Nothing is built from a template that lacks what the database needs.
    const CQ47TemplateInfo info = InspectTemplate(TemplatePath());
    // The template is checked before anything else, on a server too, because it is the reference
    // for version and code.
    if (!info.m_bReadable) return Quit(MissingText());
    if (!info.Sound()) return Quit(DamagedText(TemplatePath(), info.m_strProblem));
    if (OnServer()) {
        if (!ReadAll()) return Quit(ServerText(m_strConnectError));
        return CheckVersion(info.m_nVersion, info.m_strCode);
    }
    // A missing local file is created only in a writable folder, from a copy of the template.
    if (!QFileInfo::exists(DatabasePath())) {
        if (const QString why = WriteProblem(); !why.isEmpty()) return Quit(why);
        // A new file of our own: writable by its owner, whatever mode the template has.
        if (!ReplaceFile(TemplatePath(), DatabasePath(),
                         QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                             QFile::ReadOther))
            return Quit(MissingText());
    }
    // A file that already existed may still be read-only, so a database opened for Use::Change is
    // checked again.
    if (m_use == Use::Change)
        if (const QString why = WriteProblem(); !why.isEmpty()) return Quit(why);
    if (!ReadAll()) return Quit(OpenFailureText());
    const OpenResult result = CheckVersion(info.m_nVersion, info.m_strCode);
    // The daily backup runs only for a ready database opened for Use::Change; its failure is noted
    // and does not stop the open.
    if (result == OpenResult::Ready && m_use == Use::Change)
        NoteBackupProblem(MakeDailyBackup(m_strDataDir));
    return result;
}

// A copy that could not be made is told, and the work goes on without it.
void CQ47Database::NoteBackupProblem(const QString& why) {
    m_strBackupProblem = why;
    if (!why.isEmpty())
        W32Trace(lcDb, "CQ47Database: automatic backup failed (%s)\n", qPrintable(why));
}

// Examples: db 107 with template 106 quits; equal versions and codes go to CheckTables; db 104
// with template 106 and the same code is offered an upgrade. A version of 99 or less, or a
// different code, leads to a reset on a file and a refusal on a server.
CQ47Database::OpenResult CQ47Database::CheckVersion(int templateVersion,
                                                    const QString& templateCode) {
    // What this program does not know is never replaced, not even on request.
    if (m_nDbVersion > templateVersion) return Quit(NewerText(m_nDbVersion));
    if (templateVersion == m_nDbVersion && templateCode == m_strDbCode) return CheckTables();
    if (!OnServer())
        if (const QString why = WriteProblem(); !why.isEmpty()) return Quit(why);
    if (m_nDbVersion > 99 && templateCode == m_strDbCode) return AskUpgrade(templateVersion);
    if (OnServer()) return Quit(ServerResetText(m_nDbVersion, m_strDbCode));
    return AskReset();
}

// Ready only when every table was read and the trail is in place.
CQ47Database::OpenResult CQ47Database::CheckTables() {
    if (m_missingTables.isEmpty()) {
        if (EnsureTrail()) return OpenResult::Ready;
        return Quit(QStringLiteral("The audit trail could not be added to the database: %1.\n\n"
                                   "Nothing was changed.")
                        .arg(m_strConnectError));
    }
    const QString where =
        OnServer() ? QStringLiteral("The database on the server")
                   : QStringLiteral("The database %1").arg(QFileInfo(DatabasePath()).fileName());
    return Quit(QStringLiteral("%1 has no readable table %2.\n\nIt cannot be used as it is. "
                               "Nothing was changed; restore it from a backup.")
                    .arg(where, m_missingTables.join(QStringLiteral(", "))));
}

// Cancel quits with no message. On a file, the backup's failure is noted but the upgrade still
// runs into a temporary file in the data folder, and only a complete result is put in place. Every
// path ends through Replaced.
CQ47Database::OpenResult CQ47Database::AskUpgrade(int templateVersion) {
    const QString question =
        QStringLiteral("DATABASE UPDATE REQUIRED\n\nThis new version of the ") + AppName() +
        QStringLiteral(" needs to upgrade the existing Database on your computer.\n\nContinue?");
    if (W32Question(question, W32Buttons::OkCancel, W32Answer::Cancel) != W32Answer::Ok)
        return Quit({});
    if (OnServer()) return Replaced(ReplaceOnServer(true, templateVersion));
    QString why;
    MakeUpgradeBackup(m_strDataDir, m_nDbVersion, why);
    NoteBackupProblem(why);
    // Qt fills in the XXXXXX and removes the temporary file when `upgraded` is destroyed, which
    // happens after Replace has copied it.
    QTemporaryFile upgraded(m_strDataDir.isEmpty()
                                ? QStringLiteral("upgrade-XXXXXX.mdb")
                                : m_strDataDir + QStringLiteral("upgrade-XXXXXX.mdb"));
    // Opening the file creates it and reserves the name. It is closed again so that Upgrade can
    // write to it.
    if (!upgraded.open()) return Replaced(false);
    upgraded.close();
    if (!Upgrade(upgraded.fileName(), templateVersion)) return Replaced(false);
    return Replaced(Replace(upgraded.fileName()));
}

CQ47Database::OpenResult CQ47Database::AskReset() {
    const QString question =
        QStringLiteral("*** IMPORTANT DATABASE UPGRADE REQUIRED ***\n\nThis version of the ") +
        AppName() +
        QStringLiteral(" is incompatible with the existing Database on your computer.\n\n"
                       "PLEASE NOTE: This upgrade will remove all of the existing data of the "
                       "Database tables and reset them to they default empty states. A copy of "
                       "the old Database is kept beside it.\n\n"
                       "Do you want to upgrade the Database now?");
    // No is the default answer; anything but Yes quits without a change.
    if (W32Question(question, W32Buttons::YesNo, W32Answer::No, W32Icon::Stop, true) !=
        W32Answer::Yes)
        return Quit({});
    QString why;
    const QString kept = KeepBeforeReset(why);
    // The reset goes ahead only when the old file was copied, so the data is never removed without
    // a kept copy.
    if (kept.isEmpty())
        return Quit(QStringLiteral("The old database could not be kept beside it (%1), so it "
                                   "was not reset. Nothing was changed.")
                        .arg(why));
    const bool done = Replace(TemplatePath());
    if (done) W32Message(QStringLiteral("The old database was kept as %1.").arg(kept));
    return Replaced(done);
}

// "Database.before-reset-DATE.mdb" beside the database, numbered when that name is taken.
QString CQ47Database::KeepBeforeReset(QString& why) const {
    // The date is in ISO format (year-month-day); UnusedName picks a free name, since QFile::copy
    // does not overwrite an existing file.
    const QString kept = UnusedName(QFileInfo(DatabasePath())
                                        .dir()
                                        .filePath(QStringLiteral("Database.before-reset-") +
                                                  QDate::currentDate().toString(Qt::ISODate)));
    QFile source(DatabasePath());
    if (source.copy(kept)) return kept;
    why = source.errorString();
    return {};
}

CQ47Database::OpenResult CQ47Database::Replaced(bool done) {
    // m_bReplaced records the outcome, and the run always ends afterwards.
    m_bReplaced = done;
    if (done)
        W32Message(SuccessText(), W32Icon::Information);
    else
        W32Message(kFailedText, W32Icon::Stop);
    return Quit({});
}

// Puts the replacement in place of "Database.mdb" in one step: a copy is made beside it and
// renamed over it, so a failure at any point leaves the old database as it was. The new file
// keeps the old one's mode.
bool CQ47Database::Replace(const QString& replacement) {
    // The current file's permissions are read before it is replaced and given to the new file.
    return ReplaceFile(replacement, DatabasePath(), QFile(DatabasePath()).permissions());
}
