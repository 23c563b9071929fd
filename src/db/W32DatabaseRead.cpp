#include "db/W32Database.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

// Declared types read as the few names the layer knows: text columns are VARCHAR or LONGCHAR.
QString CW32Database::NormaliseType(const QString& declared) {
    // Case is folded first, so "varchar(40)" and "VARCHAR(40)" are treated the same.
    const QString upper = declared.toUpper();
    // The long-text test runs before the CHAR test, so "LONG VARCHAR" becomes LONGCHAR and not
    // VARCHAR.
    if (upper.contains(QLatin1String("LONG")) || upper.contains(QLatin1String("MEMO")) ||
        upper == QLatin1String("TEXT") || upper.contains(QLatin1String("CLOB")))
        return QStringLiteral("LONGCHAR");
    // Example: "VARCHAR(40)" contains CHAR and becomes VARCHAR; the length is dropped.
    if (upper.contains(QLatin1String("CHAR"))) return QStringLiteral("VARCHAR");
    if (upper.contains(QLatin1String("INT"))) return QStringLiteral("INTEGER");
    if (upper.contains(QLatin1String("REAL")) || upper.contains(QLatin1String("FLOA")) ||
        upper.contains(QLatin1String("DOUB")))
        return QStringLiteral("DOUBLE");
    // Any other type keeps only its name before the bracket, so "DECIMAL(10,2)" becomes "DECIMAL".
    // An empty declaration, which SQLite allows, reads as VARCHAR.
    return upper.isEmpty() ? QStringLiteral("VARCHAR") : upper.section('(', 0, 0).trimmed();
}

namespace {

// The four integer metatypes map to INTEGER and Double maps to DOUBLE; every other type, dates and
// blobs included, reads as VARCHAR.
QString TypeOf(const QSqlField& field) {
    switch (field.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QStringLiteral("INTEGER");
    case QMetaType::Double:
        return QStringLiteral("DOUBLE");
    default:
        return QStringLiteral("VARCHAR");
    }
}
} // namespace

bool CW32Database::ReadFields(const QString& table, QList<CW32DatabaseField>& fields) {
    fields.clear();
    // When not connected, the result is an empty field list and false.
    if (!m_bConnected) return false;
    if (IsServer()) {
        if (!ReadFieldsServer(table, fields)) return false;
    } else if (IsSqlite()) {
        std::vector<CW32DatabaseRecord> rows;
        if (!QueryData(rows,
                       QStringLiteral("SELECT name, type FROM pragma_table_info(?) ORDER BY cid"),
                       {table}))
            return false;
        for (const CW32DatabaseRecord& row : rows)
            fields.append({row.GetValue(0), NormaliseType(row.GetValue(1)), QString()});
    } else {
        const QSqlRecord record = Db().record(table);
        for (int i = 0; i < record.count(); ++i)
            fields.append({record.fieldName(i), TypeOf(record.field(i)), QString()});
    }
    // A table that yields no columns, such as an unknown name, counts as a failure.
    if (fields.isEmpty()) return false;
    // Column descriptions live in the catalogue table; a database without one has none.
    std::vector<CW32DatabaseRecord> remarks;
    // Remarks are optional. If the catalogue is missing or its query fails, the fields are still
    // returned, with empty remarks.
    if (Db().tables().contains(QStringLiteral("ColumnInfo")) &&
        QueryData(remarks,
                  QStringLiteral("SELECT \"ColumnName\", \"Remarks\" FROM \"ColumnInfo\" WHERE "
                                 "\"TableName\" = ?"),
                  {table})) {
        // Remarks are matched to fields by exact name. If a name appears twice in the catalogue,
        // the later row's remark is the one kept.
        for (const CW32DatabaseRecord& row : remarks)
            for (CW32DatabaseField& field : fields)
                if (field.m_strName == row.GetValue(0)) field.m_strRemarks = row.GetValue(1);
    }
    return true;
}

bool CW32Database::ReadTable(CW32DatabaseTable& table) {
    table.Clear();
    if (!ReadFields(table.m_strName, table.m_fields)) return false;
    // Rows come back sorted ascending by the first field, which the save code uses as the key.
    const QString sql =
        QStringLiteral("SELECT * FROM %1 ORDER BY %2 ASC")
            .arg(QuoteName(table.m_strName), QuoteName(table.m_fields[0].m_strName));
    // On a server each row comes with its version, for the save to check.
    const bool read = IsServer()
                          ? QueryRowsServer(table.m_records,
                                            QString(sql).replace(QLatin1String("SELECT *"),
                                                                 QLatin1String("SELECT xmin, *")))
                          : QueryData(table.m_records, sql);
    // A failed row read also clears the fields just read, so the table is never left half-filled.
    if (!read) {
        table.Clear();
        return false;
    }
    // Only the first row whose UID text is exactly "0" becomes the default row. The break follows
    // the erase at once, so the invalidated iterator is never used again.
    const int uid = table.GetFieldIndex(QStringLiteral("UID"));
    if (uid >= 0) {
        for (auto it = table.m_records.begin(); it != table.m_records.end(); ++it) {
            if (it->GetUtf8(uid) == "0") {
                table.m_default = std::move(*it);
                table.m_records.erase(it);
                break;
            }
        }
    }
    // A freshly read table has nothing to save.
    table.m_bChanged = false;
    return true;
}
