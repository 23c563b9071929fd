/*
 * Runs a private PostgreSQL server for tests in a temporary folder. Start takes the newest
 * installed server programs, runs initdb once, and starts the server with pg_ctl listening only on
 * a Unix socket in that folder. Target builds the connection URI that Psql, CreateDatabase and the
 * tests connect with. Stop, or the destructor if the server is still running, shuts it down. Under
 * root the folder is handed to an unprivileged user, the server programs run through runuser as
 * that user, and connections use the same name.
 */
#include "common/PgServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <pwd.h>
#include <unistd.h>

namespace {
constexpr const char* kServerUser = "nobody";
}

PgServer::PgServer() {
    // getpid() % 20000 gives values from 20000 to 39999.
    m_nPort = 20000 + int(getpid() % 20000); // names the socket file; no TCP port is opened
}

PgServer::~PgServer() {
    if (m_bRunning) Stop();
}

QString PgServer::BinDir() {
    // Sorted by numeric value, highest first, so "16" comes before "9" even though name order
    // would put it after. The first folder with an executable initdb wins, and an empty result
    // means none was found.
    QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql"))
                               .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& version : versions) {
        const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(version);
        if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable()) return bin;
    }
    return {};
}

// Server programs run as the unprivileged user when the tests run as root.
bool PgServer::Run(const QString& program, const QStringList& args, QString* out) const {
    QProcess p;
    const QString path = BinDir() + '/' + program;
    if (geteuid() == 0)
        p.start(QStringLiteral("runuser"),
                QStringList{QStringLiteral("-u"), QString::fromLatin1(kServerUser),
                            QStringLiteral("--"), path} +
                    args);
    else
        p.start(path, args);
    // Two minutes at most, then the program is killed and reaped, and the run counts as failed.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    // Standard output is handed back even when the program failed.
    if (out) *out = QString::fromUtf8(p.readAllStandardOutput());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        // Run is const, but it records the failing program's standard error for Error().
        const_cast<PgServer*>(this)->m_strError =
            program + QStringLiteral(": ") + QString::fromUtf8(p.readAllStandardError());
        return false;
    }
    return true;
}

bool PgServer::Start() {
    if (BinDir().isEmpty()) {
        m_strError = QStringLiteral("no PostgreSQL server programs under /usr/lib/postgresql");
        return false;
    }
    // An invalid temporary folder fails without a message.
    if (!m_dir.isValid()) return false;
    const QString data = m_dir.filePath(QStringLiteral("data"));
    if (geteuid() == 0) {
        const passwd* user = getpwnam(kServerUser);
        // Only the top folder changes owner, which lets the server user create the data folder
        // inside it.
        if (!user ||
            chown(QFile::encodeName(m_dir.path()).constData(), user->pw_uid, user->pw_gid) != 0) {
            m_strError = QStringLiteral("cannot hand the cluster folder to %1").arg(kServerUser);
            return false;
        }
        m_strUser = QString::fromLatin1(kServerUser);
    } else {
        m_strUser = QString::fromLocal8Bit(getpwuid(geteuid())->pw_name);
    }
    // initdb runs only when no data folder exists, so a later Start reuses the cluster; trust
    // authentication means no password is needed.
    if (!QFileInfo::exists(data) &&
        !Run(QStringLiteral("initdb"),
             {QStringLiteral("-D"), data, QStringLiteral("-A"), QStringLiteral("trust"),
              QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-sync"),
              QStringLiteral("--locale=C")}))
        return false;
    // listen_addresses='' opens no TCP port, -k puts the socket in the temporary folder, and
    // fsync=off trades durability for speed.
    const QString options =
        QStringLiteral("-k %1 -p %2 -c listen_addresses='' -c fsync=off -c max_connections=60")
            .arg(m_dir.path())
            .arg(m_nPort);
    // -w makes pg_ctl wait until the server accepts connections, so Target can be used as soon as
    // Start returns.
    m_bRunning = Run(QStringLiteral("pg_ctl"),
                     {QStringLiteral("-D"), data, QStringLiteral("-w"), QStringLiteral("-l"),
                      m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("-o"), options,
                      QStringLiteral("start")});
    if (!m_bRunning) {
        QFile log(m_dir.filePath(QStringLiteral("server.log")));
        if (log.open(QIODevice::ReadOnly))
            m_strError += QString::fromUtf8(log.readAll().right(800));
    }
    return m_bRunning;
}

bool PgServer::Stop(bool immediate) {
    const bool stopped =
        Run(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-w"),
             QStringLiteral("-m"), immediate ? QStringLiteral("immediate") : QStringLiteral("fast"),
             QStringLiteral("stop")});
    // A failed stop leaves m_bRunning set, so the destructor tries once more.
    if (stopped) m_bRunning = false;
    return stopped;
}

QString PgServer::Target(const QString& database) const {
    return QStringLiteral("postgresql:///%1?host=%2&port=%3&user=%4")
        .arg(database, m_dir.path())
        .arg(m_nPort)
        .arg(m_strUser);
}

QString PgServer::Psql(const QString& database, const QString& sql, bool* ok) const {
    QProcess p;
    // -X skips psqlrc, -A and -t print bare unaligned rows, and ON_ERROR_STOP turns an SQL error
    // into a nonzero exit that clears ok.
    p.start(BinDir() + QStringLiteral("/psql"),
            {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
             QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"),
             Target(database), QStringLiteral("-c"), sql});
    const bool done =
        p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok) *ok = done;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString PgServer::CreateDatabase(const QString& name) {
    bool ok = false;
    // The name is quoted as an identifier. An empty result means that the creation failed.
    Psql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE \"%1\"").arg(name), &ok);
    return ok ? Target(name) : QString();
}
