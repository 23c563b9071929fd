#include "db/AuditQuery.h"

#include "db/AuditTrail.h"
#include "db/W32Database.h"

namespace {
// The texts a search looks in (the sequence, time and hash are found by their own filters).
const char* const kSearched[] = {"OsUser",   "AppUser",   "Host",      "Program",
                                 "Action",   "TableName", "RecordKey", "FieldName",
                                 "OldValue", "NewValue",  "Reason"};

// A LIKE pattern that finds the text as it is: its own wildcards and the escape are escaped.
QString Contains(const QString& text) {
    QString escaped = text.toLower();
    escaped.replace('\\', QLatin1String("\\\\"))
        .replace('%', QLatin1String("\\%"))
        .replace('_', QLatin1String("\\_"));
    return '%' + escaped + '%';
}

QString Where(const AuditQuery& query, QVariantList& values) {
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
        QStringList any;
        for (const char* column : kSearched) {
            any << QStringLiteral("lower(%1) LIKE ? ESCAPE '\\'")
                       .arg(CW32Database::QuoteName(QLatin1String(column)));
            values << Contains(query.m_strText);
        }
        where << '(' + any.join(QStringLiteral(" OR ")) + ')';
    }
    return where.isEmpty() ? QString()
                           : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
}

QString OrderBy(const AuditQuery& query) {
    const QStringList columns = AuditColumns();
    const QString direction = query.m_bDescending ? QStringLiteral(" DESC") : QString();
    const int sort = query.m_nSortColumn;
    if (sort <= 0 || sort >= columns.size()) return QStringLiteral(" ORDER BY \"Seq\"") + direction;
    return QStringLiteral(" ORDER BY %1%2, \"Seq\"%2")
        .arg(CW32Database::QuoteName(columns[sort]), direction);
}
} // namespace

qint64 CountAuditEntries(CW32Database& db, const AuditQuery& query) {
    QVariantList values;
    const QString sql =
        QStringLiteral("SELECT count(*) FROM \"AuditTrail\"") + Where(query, values);
    std::vector<CW32DatabaseRecord> rows;
    if (!db.QueryData(rows, sql, values) || rows.size() != 1) return -1;
    return rows[0].GetValue(0).toLongLong();
}

bool ReadAuditRows(CW32Database& db, const AuditQuery& query, qint64 offset, int limit,
                   std::vector<QStringList>& rows) {
    QStringList columns;
    for (const QString& column : AuditColumns())
        columns << CW32Database::QuoteName(column);
    QVariantList values;
    QString sql = QStringLiteral("SELECT %1 FROM \"AuditTrail\"").arg(columns.join(", ")) +
                  Where(query, values) + OrderBy(query);
    if (limit >= 0) {
        sql += QStringLiteral(" LIMIT ? OFFSET ?");
        values << limit << offset;
    }
    std::vector<CW32DatabaseRecord> records;
    if (!db.QueryData(records, sql, values)) return false;
    rows.clear();
    rows.reserve(records.size());
    for (const CW32DatabaseRecord& record : records)
        rows.push_back(record.GetValues());
    return true;
}
