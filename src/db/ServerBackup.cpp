/*
 * Backs up and restores a server database by running pg_dump and pg_restore as child processes
 * through RunTool. A backup is written into a FileStage and committed into place only when pg_dump
 * succeeds. A restore first checks the dump: its Settings row is read back with pg_restore and
 * compared with the template's AppCode and DBVersion. It then checks that the target holds this
 * program's tables and has no other connections. The current database is dumped into keepDir, and
 * only then is the dump restored in one transaction, with RecordRestore's result returned as a
 * warning.
 */
#include "db/ServerBackup.h"

#include "db/OutputFile.h"
#include "db/Q47Database.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {
// Thirty minutes per tool run, in milliseconds.
constexpr int kToolMs = 30 * 60 * 1000;

// The newest of the server's tools: Debian's wrapper in the path, else the versioned folder.
QString Tool(const QString& name) {
    // The executable path is searched first. Otherwise the version folders are tried from the
    // highest number down. Sorting by number puts "9" before "16", where a text sort would not.
    // Folder names that are not numbers count as 0 and are tried last.
    const QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty()) return found;
    QStringList versions =
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        const QString path = QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(*it, name);
        if (QFileInfo(path).isExecutable()) return path;
    }
    return {};
}

// Runs a server tool; its standard output, or false with what it said.
bool RunTool(const QString& name, const QStringList& args, QString& error,
             QByteArray* out = nullptr) {
    const QString program = Tool(name);
    if (program.isEmpty()) {
        error = QStringLiteral("%1 is not installed (Debian package postgresql-client)").arg(name);
        return false;
    }
    QProcess tool;
    // --no-password makes the tool fail instead of waiting for a password prompt that nobody could
    // answer.
    tool.start(program, QStringList{QStringLiteral("--no-password")} + args);
    // waitForFinished also returns false when the program cannot start. That case is reported here
    // with QProcess's reason.
    if (!tool.waitForFinished(kToolMs)) {
        tool.kill();
        tool.waitForFinished();
        error = QStringLiteral("%1 did not finish: %2").arg(name, tool.errorString());
        return false;
    }
    if (out) *out = tool.readAllStandardOutput();
    if (tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0) return true;
    error = QStringLiteral("%1 failed: %2")
                .arg(name, QString::fromLocal8Bit(tool.readAllStandardError()).trimmed());
    return false;
}

// The version and code in the Settings rows of a dump; false when it holds none.
bool DumpSettings(const QString& file, int& version, QString& code, QString& error) {
    QByteArray out;
    // --file=- writes the Settings data to standard output as COPY blocks: a header naming the
    // columns, tab-separated rows, and a line "\." at the end.
    if (!RunTool(QStringLiteral("pg_restore"),
                 {QStringLiteral("--data-only"), QStringLiteral("--table=Settings"),
                  QStringLiteral("--file=-"), file},
                 error, &out))
        return false;
    const QList<QByteArray> lines = out.split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (!line.startsWith("COPY ") || !line.contains("\"Settings\"")) continue;
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        // A header without a column list ends the search.
        if (open < 0 || close < open) break;
        QList<QByteArray> names = line.mid(open + 1, close - open - 1).split(',');
        for (QByteArray& name : names)
            name = name.trimmed().replace('"', "");
        const qsizetype u = names.indexOf("UID"), v = names.indexOf("DBVersion"),
                        c = names.indexOf("AppCode");
        if (u < 0 || v < 0 || c < 0) break;
        // The first row after the default row (UID 0), as the program reads the table.
        for (qsizetype r = i + 1; r < lines.size() && lines[r] != "\\."; ++r) {
            const QList<QByteArray> values = lines[r].split('\t');
            // Rows whose field count differs from the header's are skipped.
            if (values.size() != names.size() || values[u] == "0") continue;
            version = values[v].toInt();
            code = QString::fromUtf8(values[c]);
            return true;
        }
        // Only the first Settings COPY block is searched, whether or not it held a row.
        break;
    }
    error = QStringLiteral("it holds no Settings row of this program");
    return false;
}

// Why the dump cannot take the place of this program's tables; empty when it can.
QString CheckDump(const QString& file, const QString& templatePath, int& version) {
    // Accepts a dump only if its AppCode matches the template's and 99 < version <= the template's
    // version. For example, with a template at 106002, a dump at 106001 passes, while 106003 and
    // 99 are refused.
    const CQ47TemplateInfo known = CQ47Database::InspectTemplate(templatePath);
    if (!known.Sound())
        return QStringLiteral("the template database %1 cannot be used").arg(templatePath);
    QString code, error;
    if (!DumpSettings(file, version, code, error)) return error;
    if (code != known.m_strCode)
        return QStringLiteral("it was made for another program (code %1)").arg(code);
    if (version > known.m_nVersion)
        return QStringLiteral("it was made by a newer version (%1) of the program").arg(version);
    if (version <= 99) return QStringLiteral("its version (%1) is too old").arg(version);
    return {};
}

// Why the server database may not be replaced now; empty when it may.
QString CheckTarget(const QString& target) {
    CW32Database db;
    if (!db.ConnectServer(false, target)) return db.LastError();
    std::vector<CW32DatabaseRecord> rows;
    // One query tells whether Settings exists and how many other backends are connected to this
    // database.
    if (!db.QueryData(rows, QStringLiteral("SELECT to_regclass('\"Settings\"') IS NOT NULL, "
                                           "(SELECT count(*) FROM pg_stat_activity WHERE "
                                           "datname = current_database() AND pid <> "
                                           "pg_backend_pid())")) ||
        rows.size() != 1)
        return QStringLiteral("it cannot be read");
    if (rows[0].GetValue(0) != QLatin1String("true"))
        return QStringLiteral("it does not hold this program's tables");
    // A single other connection is enough to refuse.
    if (W32ToInt(rows[0].GetValue(1)) > 0)
        return QStringLiteral("it is in use by %1 other connection(s); try again when they have "
                              "finished")
            .arg(rows[0].GetValue(1));
    return {};
}
} // namespace

bool ServerBackup(const QString& target, const QString& file, QString& error) {
    // A file that RefusedTargetReason names is never written.
    error = RefusedTargetReason(file);
    if (!error.isEmpty()) return false;
    {
        // This connection only proves that the target can be reached, and gives the reason when it
        // cannot. It closes at the end of the block, before pg_dump runs.
        CW32Database db; // refuses a password in the target, and says why it cannot connect
        if (!db.ConnectServer(false, target)) {
            error = db.LastError();
            return false;
        }
    }
    // A symbolic link is resolved, so the file it points to is replaced and the link is kept.
    FileStage stage(QFileInfo(file).isSymLink() ? QFileInfo(file).canonicalFilePath() : file);
    if (!stage.Ok()) {
        error = stage.ErrorString();
        return false;
    }
    if (!RunTool(QStringLiteral("pg_dump"),
                 {QStringLiteral("--format=custom"), QStringLiteral("--file=") + stage.Path(),
                  QStringLiteral("--dbname=") + target},
                 error))
        return false;
    if (stage.Commit()) return true;
    error = stage.ErrorString();
    return false;
}

CQ47RestoreResult ServerRestore(const QString& target, const QString& file,
                                const QString& keepDir) {
    CQ47RestoreResult result;
    // keepDir is joined by plain concatenation, so it must end with a path separator.
    QString why = CheckDump(file, keepDir + QStringLiteral("Default.mdb"), result.m_nVersion);
    if (!why.isEmpty()) {
        result.m_strError = QStringLiteral("%1 cannot be restored: %2.").arg(file, why);
        return result;
    }
    why = CheckTarget(target);
    if (!why.isEmpty()) {
        result.m_strError =
            QStringLiteral("%1 is not replaced: %2. Nothing was restored.").arg(target, why);
        return result;
    }
    // UnusedName picks a name not yet taken, built from today's ISO date and ".dump".
    const QString kept = UnusedName(keepDir + QStringLiteral("Database.before-restore-") +
                                        QDate::currentDate().toString(Qt::ISODate),
                                    QStringLiteral(".dump"));
    // The restore proceeds only once the current database has been kept. The error wraps the
    // backup's own reason.
    if (!ServerBackup(target, kept, result.m_strError)) {
        result.m_strError = QStringLiteral("The database could not be kept as %1 (%2), so "
                                           "nothing was restored.")
                                .arg(kept, result.m_strError);
        return result;
    }
    // m_strKept is set before pg_restore, so the caller learns of the kept dump even when the
    // restore then fails.
    result.m_strKept = kept;
    // --clean --if-exists drops the existing objects before recreating them. --single-transaction
    // with --exit-on-error rolls everything back on the first error, so a failure leaves the
    // database as it was.
    if (!RunTool(QStringLiteral("pg_restore"),
                 {QStringLiteral("--clean"), QStringLiteral("--if-exists"),
                  QStringLiteral("--single-transaction"), QStringLiteral("--exit-on-error"),
                  QStringLiteral("--no-owner"), QStringLiteral("--dbname=") + target, file},
                 result.m_strError)) {
        result.m_strError += QStringLiteral(" The database was left as it was.");
        return result;
    }
    result.m_bOk = true;
    // RecordRestore's message is only a warning: the restore has already succeeded.
    result.m_strWarning = RecordRestore(target, file, kept);
    return result;
}
