#pragma once
// A private PostgreSQL cluster for one test program: initdb into a temporary folder, the server
// listening only on a Unix socket in that folder, stopped when the object goes. As root (CI)
// the server runs as the unprivileged user "nobody", which owns the folder.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class PgServer {
public:
    PgServer();
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // Creates and starts the cluster; false (with Error()) when the server programs are missing
    // or it does not start.
    bool Start();
    bool Stop(bool immediate = false);
    bool IsRunning() const { return m_bRunning; }
    QString Error() const { return m_strError; }

    // Creates an empty database; its connection target (a libpq URI).
    QString CreateDatabase(const QString& name);
    // The connection target of a database of this cluster.
    QString Target(const QString& database) const;
    QString SocketDir() const { return m_dir.path(); }
    QString User() const { return m_strUser; }
    int Port() const { return m_nPort; }
    // Runs SQL through psql on a database; its standard output.
    QString Psql(const QString& database, const QString& sql, bool* ok = nullptr) const;
    // The server's programs folder (initdb, pg_ctl, psql beside them in Debian's layout).
    static QString BinDir();

private:
    bool Run(const QString& program, const QStringList& args, QString* out = nullptr) const;

    QTemporaryDir m_dir;
    QString m_strUser;
    QString m_strError;
    int m_nPort = 0;
    bool m_bRunning = false;
};
