#pragma once
// One statement prepared on an SQLite handle and run many times with UTF-8 values bound
// without copies (they must outlive the run); finalized when it goes.
#include "platform/W32Trace.h"

#include <QString>
#include <sqlite3.h>
#include <string_view>

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const QString& sql) : m_db(db) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), text.size(), &m_statement, nullptr) !=
            SQLITE_OK)
            m_statement = nullptr;
    }
    ~SqliteStatement() { sqlite3_finalize(m_statement); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool Ok() const { return m_statement != nullptr; }
    // Binds the text to the '?' numbered `index` (from 1).
    void Bind(int index, std::string_view value) {
        sqlite3_bind_text(m_statement, index, value.data(), static_cast<int>(value.size()),
                          SQLITE_STATIC);
    }
    // Runs once and makes ready for the next values.
    bool Run() {
        const int status = sqlite3_step(m_statement);
        if (status != SQLITE_DONE) {
            m_strError = QString::fromUtf8(sqlite3_errmsg(m_db));
            W32Trace(lcDb, "CW32Database: %s\n", qPrintable(m_strError));
        }
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
        return status == SQLITE_DONE;
    }
    // Why preparing or the last failed run failed.
    QString Error() const {
        return m_strError.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(m_db)) : m_strError;
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
    QString m_strError;
};
