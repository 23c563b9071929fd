// Record identifiers from the counter table "Pages". Allocation is a compare-and-swap on the
// counter row, so two processes sharing the file never receive the same identifier.
#include "db/W32Database.h"

#include "platform/W32Trace.h"

#include <QSqlQuery>
#include <limits>

namespace {
constexpr int kSwapAttempts = 100;
}

bool CW32Database::ReadCounter(const QString& table, QString& counter) {
    std::vector<CW32DatabaseRecord> rows;
    if (!QueryData(rows, QStringLiteral("SELECT \"NextUID\" FROM \"Pages\" WHERE \"Table\"=?"),
                   {table}) ||
        rows.size() != 1 || rows[0].GetCount() != 1)
        return false;
    counter = rows[0].GetValue(0);
    return true;
}

// Sets the counter to `to` only if it still reads `from`; false when another writer came first.
bool CW32Database::SwapCounter(const QString& table, const QString& from, int to) {
    const QString sql =
        QStringLiteral("UPDATE \"Pages\" SET \"NextUID\"=? WHERE \"Table\"=? AND \"NextUID\"=?");
    W32Trace(lcDb, "CW32Database::QueryAction (\"%s\")\n", qPrintable(sql));
    QSqlQuery query(Db());
    return Execute(query, sql, {QString::number(to), table, from}) && query.numRowsAffected() == 1;
}

int CW32Database::GetNextUID(const QString& table) {
    return ReserveUIDs(table, 1);
}

int CW32Database::ReserveUIDs(const QString& table, int count) {
    if (!IsWritable() || count <= 0) return 0;
    for (int attempt = 0; attempt < kSwapAttempts; ++attempt) {
        QString counter;
        if (!ReadCounter(table, counter)) return 0;
        const int first = W32ToInt(counter);
        if (first <= 0 || first > std::numeric_limits<int>::max() - count) return 0;
        if (SwapCounter(table, counter, first + count)) return first;
    }
    return 0;
}

bool CW32Database::ReserveUID(const QString& table, int uid) {
    if (!IsWritable() || uid == std::numeric_limits<int>::max()) return false;
    for (int attempt = 0; attempt < kSwapAttempts; ++attempt) {
        QString counter;
        if (!ReadCounter(table, counter)) return false;
        if (uid < W32ToInt(counter)) return true;
        if (SwapCounter(table, counter, uid + 1)) return true;
    }
    return false;
}
