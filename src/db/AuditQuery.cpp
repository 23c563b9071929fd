#include "db/AuditQuery.h"

#include "db/AuditTrail.h"
#include "db/W32Database.h"

#include <algorithm>

namespace {
// The texts a search looks in (the sequence, time and hash are found by their own filters).
const char* const kSearched[] = {"OsUser",   "AppUser",   "Host",      "Program",
                                 "Action",   "TableName", "RecordKey", "FieldName",
                                 "OldValue", "NewValue",  "Reason"};

// A LIKE pattern that finds the text as it is: its own wildcards and the escape are escaped.
QString Contains(const QString& text) {
    QString escaped = text;
    escaped.replace('\\', QLatin1String("\\\\"))
        .replace('%', QLatin1String("\\%"))
        .replace('_', QLatin1String("\\_"));
    return '%' + escaped + '%';
}

QString Where(const AuditQuery& query, bool server, QVariantList& values) {
    QStringList where;
    auto equal = [&](const char* column, const QString& value) {
        if (value.isEmpty()) return;
        where << QStringLiteral("%1 = ?").arg(CW32Database::QuoteName(QLatin1String(column)));
        values << value;
    };
    equal("TableName", query.m_strTable);
    equal("RecordKey", query.m_strRecordKey);
    equal("Action", query.m_strAction);
    if (query.m_from.isValid()) {
        where << QStringLiteral("\"Time\" >= ?");
        values << query.m_from.toUTC().toString(Qt::ISODate);
    }
    if (query.m_to.isValid()) {
        where << QStringLiteral("\"Time\" <= ?");
        values << query.m_to.toUTC().toString(Qt::ISODate);
    }
    if (!query.m_strText.isEmpty()) {
        // LIKE of SQLite ignores the case of ASCII letters; a server's ILIKE of every letter.
        const QString like =
            server ? QStringLiteral(" ILIKE ? ESCAPE '\\'") : QStringLiteral(" LIKE ? ESCAPE '\\'");
        QStringList any;
        for (const char* column : kSearched) {
            any << CW32Database::QuoteName(QLatin1String(column)) + like;
            values << Contains(query.m_strText);
        }
        where << '(' + any.join(QStringLiteral(" OR ")) + ')';
    }
    return where.isEmpty() ? QString()
                           : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
}

bool Sorted(const AuditQuery& query) {
    return query.m_nSortColumn > 0 && query.m_nSortColumn < AuditColumns().size();
}

QString OrderBy(const AuditQuery& query, bool reversed) {
    const QString direction = query.m_bDescending != reversed ? QStringLiteral(" DESC") : QString();
    if (!Sorted(query)) return QStringLiteral(" ORDER BY \"Seq\"") + direction;
    return QStringLiteral(" ORDER BY %1%2, \"Seq\"%2")
        .arg(CW32Database::QuoteName(AuditColumns()[query.m_nSortColumn]), direction);
}

QString ColumnList() {
    QStringList columns;
    for (const QString& column : AuditColumns())
        columns << CW32Database::QuoteName(column);
    return columns.join(QStringLiteral(", "));
}
} // namespace

qint64 CountAuditEntries(CW32Database& db, const AuditQuery& query) {
    QVariantList values;
    const QString sql =
        QStringLiteral("SELECT count(*) FROM \"AuditTrail\"") + Where(query, db.IsServer(), values);
    std::vector<CW32DatabaseRecord> rows;
    if (!db.QueryData(rows, sql, values) || rows.size() != 1) return -1;
    return rows[0].GetValue(0).toLongLong();
}

bool ReadAuditRows(CW32Database& db, const AuditQuery& query, qint64 offset, int limit,
                   std::vector<QStringList>& rows, qint64 total) {
    QVariantList values;
    const QString where = Where(query, db.IsServer(), values);
    QString sql;
    // A page past the middle is read from the other end: both ends cost the same.
    const bool reversed = limit >= 0 && total > 0 && offset > total / 2;
    if (reversed) {
        const qint64 end = qMin(total, offset + limit);
        limit = int(end - offset);
        offset = total - end;
    }
    const QString order = OrderBy(query, reversed);
    const QString page = limit >= 0 ? QStringLiteral(" LIMIT ? OFFSET ?") : QString();
    if (limit >= 0) values << limit << offset;
    if (Sorted(query) && limit >= 0) {
        // The order is found over the sequence numbers and the sorted column only; the whole
        // entries are read for the page alone.
        sql = QStringLiteral("SELECT %1 FROM \"AuditTrail\" WHERE \"Seq\" IN (SELECT \"Seq\" "
                             "FROM \"AuditTrail\"%2%3%4)%3")
                  .arg(ColumnList(), where, order, page);
    } else {
        sql = QStringLiteral("SELECT %1 FROM \"AuditTrail\"").arg(ColumnList()) + where + order +
              page;
    }
    std::vector<CW32DatabaseRecord> records;
    if (!db.QueryData(records, sql, values)) return false;
    rows.clear();
    rows.reserve(records.size());
    for (const CW32DatabaseRecord& record : records)
        rows.push_back(record.GetValues());
    if (reversed) std::reverse(rows.begin(), rows.end());
    return true;
}
