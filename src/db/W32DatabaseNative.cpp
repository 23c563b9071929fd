// Reading rows straight from the SQLite handle under the Qt connection: the values arrive as
// UTF-8 and go into the record blocks without a detour through QVariant and UTF-16.
#include "db/W32Database.h"

#include "db/SqliteStatement.h"
#include "platform/W32Trace.h"

#include <QSqlDriver>
#include <sqlite3.h>

namespace {

// Binds each value as text to placeholders 1..n; SQLITE_TRANSIENT makes SQLite copy the bytes,
// since `utf8` is freed at the end of each pass. Stops at the first bind that fails.
bool Bind(sqlite3_stmt* statement, const QVariantList& values) {
    for (int i = 0; i < values.size(); ++i) {
        const QByteArray utf8 = values[i].toString().toUtf8();
        if (sqlite3_bind_text(statement, i + 1, utf8.constData(), utf8.size(), SQLITE_TRANSIENT) !=
            SQLITE_OK)
            return false;
    }
    return true;
}
} // namespace

std::string_view CW32Database::Limited(std::string_view utf8, QByteArray& scratch) const {
    // The comparison counts bytes but left() counts UTF-16 units: with a maximum of 5 the limit is
    // 4, so "abcdef" becomes "abcd" and "abcd" passes unchanged; a cut result points into
    // `scratch`.
    const qsizetype limit = m_nMaxValueLength - 1;
    if (m_nMaxValueLength <= 0 || qsizetype(utf8.size()) <= limit) return utf8;
    // Cut at a character boundary.
    scratch = QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).left(limit).toUtf8();
    return {scratch.constData(), size_t(scratch.size())};
}

sqlite3* CW32Database::SqliteHandle() const {
    const QVariant handle = Db().driver()->handle();
    // The type-name check keeps another driver's handle from being read as an SQLite pointer.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

bool CW32Database::VisitRowsNative(const QString& sql, const QVariantList& values,
                                   const RowVisitor& visit) {
    sqlite3* db = SqliteHandle();
    if (!db) return false;
    sqlite3_stmt* statement = nullptr;
    const QByteArray text = sql.toUtf8();
    // sqlite3_finalize on a null statement does nothing, so the prepare-failure path can call it
    // too.
    if (sqlite3_prepare_v2(db, text.constData(), text.size(), &statement, nullptr) != SQLITE_OK ||
        !Bind(statement, values)) {
        TraceError(sql, QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_finalize(statement);
        return false;
    }
    const int columns = sqlite3_column_count(statement);
    // One view per column is reused for every row; the views point into SQLite's memory, which the
    // next step or finalize invalidates.
    std::vector<std::string_view> row(static_cast<size_t>(columns));
    int status;
    while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i) {
            const char* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
            // A NULL column gives a null pointer and 0 bytes, read as an empty value.
            row[size_t(i)] = {value ? value : "", size_t(sqlite3_column_bytes(statement, i))};
        }
        if (!visit(row.data(), columns)) {
            // A visitor that stops early counts as a complete read.
            status = SQLITE_DONE;
            break;
        }
    }
    // A read cut short by an error is a failure: a partial table must never be taken as whole.
    const bool complete = status == SQLITE_DONE;
    if (!complete) TraceError(sql, QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_finalize(statement);
    return complete;
}

bool CW32Database::InsertRowsNative(const QString& sql, int columns,
                                    const std::vector<std::string_view>& values) {
    sqlite3* db = SqliteHandle();
    if (!db) return false;
    SqliteStatement statement(db, sql);
    bool ok = statement.Ok();
    // Steps `columns` values at a time and stops at the first failed run; with 3 columns and 7
    // values two rows run and the seventh value is ignored.
    for (size_t at = 0; ok && at + size_t(columns) <= values.size(); at += size_t(columns)) {
        for (int i = 0; i < columns; ++i)
            statement.Bind(i + 1, values[at + size_t(i)]);
        ok = statement.Run();
    }
    if (!ok) {
        // Kept in m_strLastError so LastError() reports why the insert stopped.
        m_strLastError = statement.Error();
        TraceError(sql, m_strLastError);
    }
    return ok;
}
