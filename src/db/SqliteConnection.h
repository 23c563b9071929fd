#pragma once
// A connection straight to the SQLite library, for what the Qt driver does not offer (online
// backup, locks taken without waiting); closed when it goes.
#include <QFile>
#include <QString>
#include <sqlite3.h>

struct SqliteConnection {
    sqlite3* db = nullptr;

    SqliteConnection() = default;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;
    ~SqliteConnection() { sqlite3_close_v2(db); }

    // Opens with SQLITE_OPEN_* `flags`; waits up to `busyMs` for another program's lock.
    bool Open(const QString& path, int flags, int busyMs = 10000) {
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
        if (rc == SQLITE_OK) sqlite3_busy_timeout(db, busyMs);
        return rc == SQLITE_OK;
    }
    QString Error() const {
        return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
    }
    int ErrorCode() const { return db ? sqlite3_errcode(db) : SQLITE_NOMEM; }
    bool Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == 0; }
};
