// What a save records in the audit trail: the stored values are read inside the save's
// transaction before the writes, so the old values are the ones the save replaces.
#include "db/AuditTrail.h"
#include "db/W32Database.h"

#include <QHash>
#include <QMap>

namespace {
constexpr int kChunk = 500; // keys per read of stored rows

struct Batch {
    int count = 0;
    QString first, last;
};

AuditEntry Entry(const CW32DatabaseTable& table, const char* action, const QString& key, int field,
                 const QString& oldValue, const QString& newValue) {
    AuditEntry entry;
    entry.m_strAction = QLatin1String(action);
    entry.m_strTable = table.m_strName;
    entry.m_strRecordKey = key;
    entry.m_strField = field >= 0 ? table.m_fields[field].m_strName : QString();
    entry.m_strOldValue = oldValue;
    entry.m_strNewValue = newValue;
    return entry;
}

// Results come from the Units: an added batch is one entry per Unit, not one per field.
void AddMerged(const CW32DatabaseTable& table, std::vector<AuditEntry>& trail) {
    const int unit = table.GetFieldIndex(QStringLiteral("UnitID"));
    const int id = table.GetFieldIndex(QStringLiteral("ResultID"));
    QMap<QString, Batch> batches;
    for (const CW32DatabaseRecord& record : table.m_records) {
        if (!record.m_bChanged || !record.m_bNew) continue;
        Batch& batch = batches[record.GetValue(unit)];
        if (batch.count++ == 0) batch.first = record.GetValue(id);
        batch.last = record.GetValue(id);
    }
    for (auto it = batches.cbegin(); it != batches.cend(); ++it) {
        AuditEntry entry = Entry(table, Audit::kMerge, it.key(), -1, {}, {});
        entry.m_strNewValue = QStringLiteral("%1 results from Unit %2, ResultID %3 to %4")
                                  .arg(it->count)
                                  .arg(it.key(), it->first, it->last);
        trail.push_back(entry);
    }
}
} // namespace

bool CW32Database::TrailBefore(const CW32DatabaseTable& table, QStringList& failures) {
    m_trail.clear();
    if (!m_bSaveTrail) return true;
    const CW32DatabaseField& key = table.m_fields[0];
    QStringList keys;
    for (const CW32DatabaseRecord& record : table.m_records)
        if (record.m_bChanged && !record.m_bNew) keys << FormatValue(key, record.GetValue(0));
    for (const CW32DatabaseRecord& record : table.m_deleted)
        keys << FormatValue(key, record.GetValue(0));
    QStringList columns;
    for (const CW32DatabaseField& field : table.m_fields)
        columns << QuoteName(field.m_strName);
    QHash<QString, CW32DatabaseRecord> stored;
    for (qsizetype at = 0; at < keys.size(); at += kChunk) {
        const QStringList part = keys.mid(at, kChunk);
        const QString sql =
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (%4)")
                .arg(columns.join(QStringLiteral(", ")), QuoteName(table.m_strName), columns[0],
                     QStringLiteral("?, ").repeated(part.size() - 1) + '?');
        std::vector<CW32DatabaseRecord> rows;
        QVariantList values;
        for (const QString& k : part)
            values << k;
        if (!QueryData(rows, sql, values)) {
            failures << QStringLiteral("The changes to the %1 table were not saved: the stored "
                                       "records could not be read for the audit trail (%2).")
                            .arg(table.m_strName, m_strLastError);
            return false;
        }
        for (CW32DatabaseRecord& row : rows)
            stored.insert(row.GetValue(0), std::move(row));
    }
    const int fields = table.GetFieldCount();
    const bool results = table.m_strName == QLatin1String("Results");
    for (const CW32DatabaseRecord& record : table.m_records) {
        if (!record.m_bChanged || (record.m_bNew && results)) continue;
        const QString id = FormatValue(key, record.GetValue(0));
        const auto old = stored.constFind(id);
        for (int i = 1; i < fields; ++i) {
            const QString value = FormatValue(table.m_fields[i], record.GetValue(i));
            if (record.m_bNew) {
                if (!value.isEmpty())
                    m_trail.push_back(Entry(table, Audit::kAdd, id, i, {}, value));
            } else if (old != stored.constEnd() && old->GetValue(i) != value) {
                m_trail.push_back(Entry(table, Audit::kChange, id, i, old->GetValue(i), value));
            }
        }
    }
    if (results) AddMerged(table, m_trail);
    for (const CW32DatabaseRecord& record : table.m_deleted) {
        const QString id = FormatValue(key, record.GetValue(0));
        const auto old = stored.constFind(id);
        if (old == stored.constEnd()) continue;
        for (int i = 1; i < fields; ++i)
            if (!old->GetValue(i).isEmpty())
                m_trail.push_back(Entry(table, Audit::kDelete, id, i, old->GetValue(i), {}));
    }
    for (AuditEntry& entry : m_trail)
        entry.m_strReason = m_strSaveReason;
    return true;
}

bool CW32Database::TrailAfter(const CW32DatabaseTable& table, QStringList& failures) {
    QString error;
    const bool ok = AppendAuditEntriesInTransaction(*this, m_trail, &error);
    m_trail.clear();
    if (!ok)
        failures << QStringLiteral("The changes to the %1 table were not saved: the audit trail "
                                   "could not be written (%2).")
                        .arg(table.m_strName, error);
    return ok;
}
