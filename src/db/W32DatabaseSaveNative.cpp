// Saving straight through the SQLite handle: statements are prepared once per save and bound
// from the records' UTF-8 values without conversion. Same statements, same transaction rule.
#include "db/W32Database.h"

#include "platform/W32Trace.h"

#include <QSqlDriver>
#include <sqlite3.h>

namespace {

class Statement {
public:
    Statement(sqlite3* db, const QString& sql) : m_db(db) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), text.size(), &m_statement, nullptr) !=
            SQLITE_OK)
            m_statement = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    bool Ok() const { return m_statement != nullptr; }
    // Binds the value as it is written for its field: empty non-text values become "0".
    void Bind(int index, const CW32DatabaseField& field, std::string_view value) {
        const bool text = field.m_strType == QLatin1String("VARCHAR") ||
                          field.m_strType == QLatin1String("LONGCHAR");
        if (value.empty() && !text) value = "0";
        sqlite3_bind_text(m_statement, index, value.data(), static_cast<int>(value.size()),
                          SQLITE_STATIC);
    }
    bool Run() {
        const int status = sqlite3_step(m_statement);
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
        if (status != SQLITE_DONE) W32Trace(lcDb, "CW32Database: %s\n", sqlite3_errmsg(m_db));
        return status == SQLITE_DONE;
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
};

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}
} // namespace

bool CW32Database::SaveTableNative(CW32DatabaseTable& table, const SaveSql& sql,
                                   QStringList& failures) {
    sqlite3* db = SqliteHandle();
    const bool own = !m_bInTransaction;
    if (!db || (own && !Exec(db, "BEGIN IMMEDIATE"))) return false;
    if (!TrailBefore(table, failures)) {
        if (own) Exec(db, "ROLLBACK");
        return false;
    }
    const int fields = table.GetFieldCount();
    bool ok = true;
    {
        Statement insert(db, sql.insert), update(db, sql.update), remove(db, sql.remove);
        const bool prepared = insert.Ok() && update.Ok() && remove.Ok();
        ok = prepared;
        // A failed statement undoes only itself, so the rest are tried to report them all.
        for (auto it = table.m_records.begin(); prepared && it != table.m_records.end(); ++it) {
            const CW32DatabaseRecord& record = *it;
            if (!record.m_bChanged) continue;
            bool written;
            if (record.m_bNew) {
                for (int i = 0; i < fields; ++i)
                    insert.Bind(i + 1, table.m_fields[i], record.GetUtf8(i));
                written = insert.Run();
            } else {
                for (int i = 1; i < fields; ++i)
                    update.Bind(i, table.m_fields[i], record.GetUtf8(i));
                update.Bind(fields, table.m_fields[0], record.GetUtf8(0));
                written = update.Run();
            }
            if (!written) failures << AssignmentText(table, record);
            ok = ok && written;
        }
        for (auto it = table.m_deleted.begin(); ok && it != table.m_deleted.end(); ++it) {
            remove.Bind(1, table.m_fields[0], it->GetUtf8(0));
            ok = remove.Run();
        }
    }
    ok = ok && TrailAfter(table, failures);
    if (!own) return ok; // the caller's transaction ends as a whole
    if (ok && Exec(db, "COMMIT")) return true;
    Exec(db, "ROLLBACK");
    return false;
}
