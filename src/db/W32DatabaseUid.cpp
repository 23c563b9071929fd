// Record identifiers from the counter table "Pages". Each allocation is one UPDATE that moves the
// counter and hands back its new value: writers sharing the database never receive the same
// identifier, and none has to retry while another keeps winning a race.
#include "db/W32Database.h"

#include "platform/W32Trace.h"

#include <QSqlError>
#include <QSqlQuery>
#include <limits>

namespace {
constexpr int kMaxUid = std::numeric_limits<int>::max();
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

// Runs one write on the counter; a failure keeps the server's reason.
bool CW32Database::WriteCounter(QSqlQuery& query, const QString& sql, const QVariantList& values) {
    W32Trace(lcDb, "CW32Database::QueryAction (\"%s\")\n", qPrintable(sql));
    if (Execute(query, sql, values)) return true;
    m_strLastError = query.lastError().text();
    return false;
}

int CW32Database::GetNextUID(const QString& table) {
    return ReserveUIDs(table, 1);
}

int CW32Database::ReserveUIDs(const QString& table, int count) {
    if (!IsWritable() || count <= 0) return 0;
    const QString sql = QStringLiteral(
        "UPDATE \"Pages\" SET \"NextUID\"=CAST(CAST(\"NextUID\" AS INTEGER)+? AS VARCHAR(16)) "
        "WHERE \"Table\"=? AND CAST(\"NextUID\" AS INTEGER) BETWEEN 1 AND ? RETURNING \"NextUID\"");
    QSqlQuery query(Db());
    if (!WriteCounter(query, sql, {count, table, kMaxUid - count}) || !query.next()) return 0;
    return W32ToInt(query.value(0).toString()) - count;
}

bool CW32Database::ReserveUID(const QString& table, int uid) {
    if (!IsWritable() || uid == kMaxUid) return false;
    const QString sql = QStringLiteral("UPDATE \"Pages\" SET \"NextUID\"=? WHERE \"Table\"=? AND "
                                       "CAST(\"NextUID\" AS INTEGER) <= ?");
    QSqlQuery query(Db());
    if (!WriteCounter(query, sql, {QString::number(uid + 1), table, uid})) return false;
    QString counter; // unchanged: the counter is beyond `uid` already, if the table has one
    return query.numRowsAffected() == 1 || ReadCounter(table, counter);
}
