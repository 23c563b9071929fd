// What a save records in the audit trail: the stored values are read inside the save's
// transaction before the writes, so the old values are the ones the save replaces.
#include "db/AuditTrail.h"
#include "db/W32Database.h"

#include <QMap>
#include <iterator>
#include <unordered_map>

namespace {
// Keys per SELECT, one placeholder each: 1200 changed or deleted keys are read in parts of 500,
// 500 and 200.
constexpr int kChunk = 500; // keys per read of stored rows

// One Unit's new Results rows: how many there are, and the ResultIDs of the first and last of them
// in table order.
struct Batch {
    int count = 0;
    QString first, last;
};

// The trail is read and exported by people who may not see secrets: a user's password code
// (0 is no password) and the Wi-Fi password at the end of a Unit's address are left out.
QString Concealed(const QString& table, const QString& field, std::string_view stored) {
    QString value = QString::fromUtf8(stored.data(), qsizetype(stored.size()));
    const QString hidden = QStringLiteral("(not recorded)");
    // An empty or 0 code is shown as it is, so the trail still tells whether a password was set;
    // any other code becomes the hidden text.
    if (table == QLatin1String("Users") && field == QLatin1String("Password"))
        return value.isEmpty() || value == QLatin1String("0") ? value : hidden;
    if (table == QLatin1String("Units") && field == QLatin1String("Address")) {
        // Only a fifth part that exists and is not empty is hidden: "a;b;c;d;pw" becomes
        // "a;b;c;d;(not recorded)", while "a;b;c;d" comes back unchanged.
        QStringList parts = value.split(QLatin1Char(';'));
        if (parts.size() > 4 && !parts[4].isEmpty()) {
            parts[4] = hidden;
            return parts.join(QLatin1Char(';'));
        }
    }
    return value;
}

AuditEntry Entry(const CW32DatabaseTable& table, const char* action, std::string_view key,
                 int field, std::string_view oldValue, std::string_view newValue) {
    AuditEntry entry;
    entry.m_strAction = QLatin1String(action);
    entry.m_strTable = table.m_strName;
    entry.m_strRecordKey = QString::fromUtf8(key.data(), qsizetype(key.size()));
    // A field of -1 leaves the field name empty; Concealed then matches no rule and keeps both
    // values as they are.
    entry.m_strField = field >= 0 ? table.m_fields[field].m_strName : QString();
    entry.m_strOldValue = Concealed(table.m_strName, entry.m_strField, oldValue);
    entry.m_strNewValue = Concealed(table.m_strName, entry.m_strField, newValue);
    return entry;
}

// The value as it is written for its field (CW32Database::FormatValue, in UTF-8).
std::string_view Written(const CW32DatabaseField& field, std::string_view value) {
    // An empty value in a field other than VARCHAR or LONGCHAR is written as 0, so an empty
    // INTEGER equals a stored "0" and raises no change entry.
    if (!value.empty()) return value;
    const bool text =
        field.m_strType == QLatin1String("VARCHAR") || field.m_strType == QLatin1String("LONGCHAR");
    return text ? value : std::string_view("0");
}

void AddedEntries(const CW32DatabaseTable& table, const CW32DatabaseRecord& record,
                  std::vector<AuditEntry>& trail) {
    const std::string_view key = Written(table.m_fields[0], record.GetUtf8(0));
    for (int i = 1; i < table.GetFieldCount(); ++i) {
        const std::string_view value = Written(table.m_fields[i], record.GetUtf8(i));
        // Field 0, the key, names the record rather than getting an entry of its own; a field
        // written empty, which only a text field can be, gets none either.
        if (!value.empty()) trail.push_back(Entry(table, Audit::kAdd, key, i, {}, value));
    }
}

// Compared as stored text, so only the fields that differ cost a conversion.
void ChangedEntries(const CW32DatabaseTable& table, const CW32DatabaseRecord& old,
                    const CW32DatabaseRecord& record, std::vector<AuditEntry>& trail) {
    const std::string_view key = old.GetUtf8(0);
    for (int i = 1; i < table.GetFieldCount(); ++i) {
        const std::string_view value = Written(table.m_fields[i], record.GetUtf8(i));
        if (old.GetUtf8(i) != value)
            trail.push_back(Entry(table, Audit::kChange, key, i, old.GetUtf8(i), value));
    }
}

void DeletedEntries(const CW32DatabaseTable& table, const CW32DatabaseRecord& old,
                    std::vector<AuditEntry>& trail) {
    // Each non-empty stored field after the key becomes a delete entry with an empty new value.
    for (int i = 1; i < table.GetFieldCount(); ++i)
        if (!old.GetUtf8(i).empty())
            trail.push_back(Entry(table, Audit::kDelete, old.GetUtf8(0), i, old.GetUtf8(i), {}));
}

// Results come from the Units: an added batch is one entry per Unit, not one per field.
void AddMerged(const CW32DatabaseTable& table, std::vector<AuditEntry>& trail) {
    const int unit = table.GetFieldIndex(QStringLiteral("UnitID"));
    const int id = table.GetFieldIndex(QStringLiteral("ResultID"));
    QMap<QString, Batch> batches;
    for (const CW32DatabaseRecord& record : table.m_records) {
        if (!record.m_bChanged || !record.m_bNew) continue;
        Batch& batch = batches[record.GetValue(unit)];
        // The first row of a Unit sets first and each row moves last: rows with ResultIDs 7, 8 and
        // 9 give "3 results from Unit U, ResultID 7 to 9", and QMap puts the Units in ascending
        // order of their text.
        if (batch.count++ == 0) batch.first = record.GetValue(id);
        batch.last = record.GetValue(id);
    }
    for (auto it = batches.cbegin(); it != batches.cend(); ++it) {
        AuditEntry entry;
        entry.m_strAction = QLatin1String(Audit::kMerge);
        entry.m_strTable = table.m_strName;
        entry.m_strRecordKey = it.key();
        entry.m_strNewValue = QStringLiteral("%1 results from Unit %2, ResultID %3 to %4")
                                  .arg(it->count)
                                  .arg(it.key(), it->first, it->last);
        trail.push_back(entry);
    }
}
} // namespace

bool CW32Database::TrailBefore(const CW32DatabaseTable& table, QStringList& failures) {
    m_trail.clear();
    // With the trail off, m_trail is left empty and nothing is read.
    if (!m_bSaveTrail) return true;
    std::vector<CW32DatabaseRecord> stored;
    // A failed read returns false with a message naming the table and the server's reason, and no
    // entries are gathered.
    if (!ReadStored(table, stored)) {
        failures << QStringLiteral("The changes to the %1 table were not saved: the stored "
                                   "records could not be read for the audit trail (%2).")
                        .arg(table.m_strName, m_strLastError);
        return false;
    }
    // The map's keys are views into the strings held by stored, which outlives the map and is not
    // changed after this; on a duplicate key the first row read is kept.
    std::unordered_map<std::string_view, const CW32DatabaseRecord*> byKey;
    for (const CW32DatabaseRecord& row : stored)
        byKey.emplace(row.GetUtf8(0), &row);
    const auto find = [&](const CW32DatabaseRecord& record) -> const CW32DatabaseRecord* {
        // Looked up by the written form of the key, the form the stored rows hold; a record whose
        // key is not among them yields null.
        const auto it = byKey.find(Written(table.m_fields[0], record.GetUtf8(0)));
        return it == byKey.end() ? nullptr : it->second;
    };
    const bool results = table.m_strName == QLatin1String("Results");
    for (const CW32DatabaseRecord& record : table.m_records) {
        // Unchanged rows are skipped and new Results rows are left to AddMerged; a changed row
        // with no stored row of its key raises no entry, and neither does such a deleted row
        // below.
        if (!record.m_bChanged || (record.m_bNew && results)) continue;
        if (record.m_bNew)
            AddedEntries(table, record, m_trail);
        else if (const CW32DatabaseRecord* old = find(record))
            ChangedEntries(table, *old, record, m_trail);
    }
    if (results) AddMerged(table, m_trail);
    for (const CW32DatabaseRecord& record : table.m_deleted)
        if (const CW32DatabaseRecord* old = find(record)) DeletedEntries(table, *old, m_trail);
    for (AuditEntry& entry : m_trail)
        entry.m_strReason = m_strSaveReason;
    return true;
}

// The stored rows of the records the save changes or deletes, read in parts of kChunk keys.
bool CW32Database::ReadStored(const CW32DatabaseTable& table,
                              std::vector<CW32DatabaseRecord>& stored) {
    // Field 0 is the key: its values select the rows and its quoted name is the WHERE column.
    const CW32DatabaseField& key = table.m_fields[0];
    QVariantList keys;
    for (const CW32DatabaseRecord& record : table.m_records)
        if (record.m_bChanged && !record.m_bNew) keys << FormatValue(key, record.GetValue(0));
    for (const CW32DatabaseRecord& record : table.m_deleted)
        keys << FormatValue(key, record.GetValue(0));
    QStringList columns;
    for (const CW32DatabaseField& field : table.m_fields)
        columns << QuoteName(field.m_strName);
    std::vector<CW32DatabaseRecord> rows;
    // With no keys the loop does not run and the read succeeds with stored empty.
    for (qsizetype at = 0; at < keys.size(); at += kChunk) {
        const QVariantList part = keys.mid(at, kChunk);
        // A part of 3 keys gives "?, ?, ?"; each part holds at least one key, so the list is never
        // empty.
        const QString sql =
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (%4)")
                .arg(columns.join(QStringLiteral(", ")), QuoteName(table.m_strName), columns[0],
                     QStringLiteral("?, ").repeated(part.size() - 1) + '?');
        if (!QueryData(rows, sql, part)) return false;
        std::move(rows.begin(), rows.end(), std::back_inserter(stored));
    }
    return true;
}

bool CW32Database::TrailAfter(const CW32DatabaseTable& table, QStringList& failures) {
    QString error;
    // Whatever the outcome, m_trail is cleared, so entries never carry over to the next table's
    // save.
    const bool ok = AppendAuditEntriesInTransaction(*this, m_trail, &error);
    m_trail.clear();
    if (!ok)
        failures << QStringLiteral("The changes to the %1 table were not saved: the audit trail "
                                   "could not be written (%2).")
                        .arg(table.m_strName, error);
    return ok;
}
