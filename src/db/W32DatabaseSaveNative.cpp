// Saving straight through the SQLite handle: statements are prepared once per save and bound
// from the records' UTF-8 values without conversion. Same statements, same transaction rule.
#include "db/W32Database.h"

#include "db/SqliteStatement.h"

#include <QSqlDriver>
#include <sqlite3.h>

namespace {

// Binds the value as it is written for its field: empty non-text values become "0".
void Bind(SqliteStatement& statement, int index, const CW32DatabaseField& field,
          std::string_view value) {
    const bool text =
        field.m_strType == QLatin1String("VARCHAR") || field.m_strType == QLatin1String("LONGCHAR");
    statement.Bind(index, value.empty() && !text ? std::string_view("0") : value);
}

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
        SqliteStatement insert(db, sql.insert), update(db, sql.update), remove(db, sql.remove);
        const bool prepared = insert.Ok() && update.Ok() && remove.Ok();
        ok = prepared;
        // A failed statement undoes only itself, so the rest are tried to report them all.
        for (auto it = table.m_records.begin(); prepared && it != table.m_records.end(); ++it) {
            const CW32DatabaseRecord& record = *it;
            if (!record.m_bChanged) continue;
            bool written;
            if (record.m_bNew) {
                for (int i = 0; i < fields; ++i)
                    Bind(insert, i + 1, table.m_fields[i], record.GetUtf8(i));
                written = insert.Run();
            } else {
                for (int i = 1; i < fields; ++i)
                    Bind(update, i, table.m_fields[i], record.GetUtf8(i));
                Bind(update, fields, table.m_fields[0], record.GetUtf8(0));
                written = update.Run();
            }
            if (!written) failures << AssignmentText(table, record);
            ok = ok && written;
        }
        for (auto it = table.m_deleted.begin(); ok && it != table.m_deleted.end(); ++it) {
            Bind(remove, 1, table.m_fields[0], it->GetUtf8(0));
            ok = remove.Run();
        }
    }
    ok = ok && TrailAfter(table, failures);
    if (!own) return ok; // the caller's transaction ends as a whole
    if (ok && Exec(db, "COMMIT")) return true;
    Exec(db, "ROLLBACK");
    return false;
}
