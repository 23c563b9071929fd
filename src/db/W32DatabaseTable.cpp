/*
 * Holds one table in memory: its fields, its records, the records deleted since the last save, a
 * default row and an optional index from UID to record position. Reads go through GetValue, which
 * returns "*" for a missing record or field; the number, flag, list and hex readers parse that
 * text. Writes go through SetValue or SetValues, which mark the record and the table changed only
 * when the text differs. AddRecord, DeleteRecord and the stored-row helpers keep the deleted list,
 * the marks and the index consistent for the save code.
 */
#include "db/W32DatabaseTable.h"

#include "platform/W32Format.h"

#include <cstdarg>
#include <cstdlib>

// The text is parsed in base 10 from its leading digits, so "12abc" gives 12, while "*" or an
// empty string gives 0.
int W32ToInt(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    return static_cast<int>(std::strtol(bytes.constData(), nullptr, 10));
}

double W32ToReal(const QString& text) {
    return W32ParseReal(text.toLatin1().constData());
}

QString CW32DatabaseTable::GetFieldName(int field) const {
    // A missing field is named "*", the same marker GetValue returns.
    return field >= 0 && field < GetFieldCount() ? m_fields[field].m_strName : QStringLiteral("*");
}

int CW32DatabaseTable::GetFieldIndex(const QString& name) const {
    for (int i = 0; i < GetFieldCount(); ++i)
        if (m_fields[i].m_strName == name) return i;
    return -1;
}

bool CW32DatabaseTable::Exists(int record, int field) const {
    return record >= 0 && record < GetRecordCount() && field >= 0 && field < GetFieldCount();
}

QString CW32DatabaseTable::GetValue(int record, int field) const {
    // Because "*" parses as 0, GetNumber on a missing record or field returns 0.
    return Exists(record, field) ? m_records[record].GetValue(field) : QStringLiteral("*");
}

QString CW32DatabaseTable::GetValue(int record, const QString& field) const {
    return GetValue(record, GetFieldIndex(field));
}

int CW32DatabaseTable::GetNumber(int record, int field) const {
    return W32ToInt(GetValue(record, field));
}

int CW32DatabaseTable::GetNumber(int record, const QString& field) const {
    return W32ToInt(GetValue(record, field));
}

double CW32DatabaseTable::GetReal(int record, const QString& field) const {
    return W32ToReal(GetValue(record, field));
}

bool CW32DatabaseTable::GetFlag(int record, const QString& field, bool emptyValue) const {
    const QString value = GetValue(record, field);
    // Only an empty value gives emptyValue. A missing field reads as "*", which parses as 0 and so
    // gives false.
    return value.isEmpty() ? emptyValue : W32ToInt(value) != 0;
}

QString CW32DatabaseTable::GetListPart(int record, const QString& field, int n) const {
    // Example: "a;b;c" with n=1 gives "b"; an n past the last part gives an empty string.
    return GetValue(record, field).section(';', n, n);
}

bool CW32DatabaseTable::GetBytes(int record, const QString& field, QByteArray& bytes,
                                 int length) const {
    const QString value = GetValue(record, field);
    // Each byte takes two hex digits, so a length of 4 needs exactly 8 characters.
    if (value.size() != length * 2) return false;
    for (QChar c : value)
        if (!c.isDigit() && !QStringLiteral("abcdefABCDEF").contains(c)) return false;
    // bytes is written only when the check passes; on failure it is left as it was.
    bytes = QByteArray::fromHex(value.toLatin1());
    return true;
}

bool CW32DatabaseTable::SetValue(int record, int field, const QString& value) {
    if (!Exists(record, field)) return false;
    CW32DatabaseRecord& row = m_records[record];
    // Writing the same text again leaves both change marks alone.
    if (row.GetValue(field) != value) {
        row.SetValue(field, value);
        row.m_bChanged = true;
        m_bChanged = true;
    }
    return true;
}

bool CW32DatabaseTable::SetValue(int record, const QString& field, const QString& value) {
    return SetValue(record, GetFieldIndex(field), value);
}

bool CW32DatabaseTable::SetValues(int record, const QStringList& values) {
    // The list must have exactly one value per field.
    if (record < 0 || record >= GetRecordCount() || values.size() != GetFieldCount()) return false;
    CW32DatabaseRecord& row = m_records[record];
    if (row.GetValues() != values) {
        // The new record starts with default marks, so the new flag and the version are carried
        // over.
        const bool isNew = row.m_bNew;
        const uint32_t version = row.m_nVersion;
        row = CW32DatabaseRecord(values);
        row.m_bNew = isNew;
        row.m_nVersion = version;
        row.m_bChanged = true;
        m_bChanged = true;
    }
    return true;
}

bool CW32DatabaseTable::SetFormatted(int record, const QString& field, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const QByteArray text = W32FormatV(format, args);
    va_end(args);
    return SetValue(record, field, QString::fromLatin1(text));
}

bool CW32DatabaseTable::SetBytes(int record, const QString& field, const void* bytes, int length) {
    const QByteArray data(static_cast<const char*>(bytes), length);
    // The hex is upper case: the bytes 0x0A 0xFF become "0AFF". GetBytes accepts either case.
    return SetValue(record, field, QString::fromLatin1(data.toHex().toUpper()));
}

int CW32DatabaseTable::AddRecord(bool fromDefault, int uid) {
    CW32DatabaseRecord record(GetFieldCount());
    // The default row is copied only if its field count matches; otherwise every field starts
    // empty.
    if (fromDefault && m_default.GetCount() == GetFieldCount()) record = m_default;
    const int uidField = GetFieldIndex(QStringLiteral("UID"));
    // The UID is set only when it is positive and the table has a UID field.
    if (uid > 0 && uidField >= 0) record.SetValue(uidField, QString::number(uid));
    record.m_bNew = true;
    record.m_bChanged = true;
    record.m_nVersion = 0;
    // A stored row deleted and added again with the same key is one update, not two writes.
    const std::string_view key = record.GetUtf8(0);
    // If a deleted row has the same key bytes, the new row becomes an update that keeps that row's
    // version, and the deleted row leaves the list so no DELETE is issued for it.
    for (auto it = m_deleted.begin(); it != m_deleted.end(); ++it) {
        if (it->GetUtf8(0) == key) {
            record.m_bNew = false;
            record.m_nVersion = it->m_nVersion;
            m_deleted.erase(it);
            break;
        }
    }
    m_records.push_back(std::move(record));
    m_bChanged = true;
    return GetRecordCount() - 1;
}

void CW32DatabaseTable::DeleteRecord(int position) {
    if (position < 0 || position >= GetRecordCount()) return;
    // The index is dropped because every position after the deleted one shifts down by one.
    m_index.clear();
    m_bIndexed = false;
    CW32DatabaseRecord& record = m_records[position];
    // A new record was never stored, so it is dropped without queuing a delete.
    if (!record.m_bNew) {
        record.m_bChanged = true;
        m_deleted.push_back(std::move(record));
    }
    // The record was moved out before this erase, which removes only the emptied slot.
    m_records.erase(m_records.begin() + position);
    m_bChanged = true;
}

// The copy carries the structure, default row and reference field, but no records, deletions or
// index.
CW32DatabaseTable CW32DatabaseTable::Shape() const {
    CW32DatabaseTable shape(m_strName);
    shape.m_fields = m_fields;
    shape.m_default = m_default;
    shape.m_nReferenceField = m_nReferenceField;
    return shape;
}

// The row is added as already stored: it carries no marks, the table is not marked changed, and a
// built index stays current.
int CW32DatabaseTable::AddStored(const CW32DatabaseRecord& record) {
    m_records.push_back(record);
    m_records.back().m_bNew = m_records.back().m_bChanged = false;
    const int position = GetRecordCount() - 1;
    if (m_bIndexed) m_index.insert(W32ToInt(record.GetValue(0)), position);
    return position;
}

// The row leaves memory without a queued delete; the index is dropped because positions shift.
void CW32DatabaseTable::RemoveStored(int position) {
    if (position < 0 || position >= GetRecordCount()) return;
    m_index.clear();
    m_bIndexed = false;
    m_records.erase(m_records.begin() + position);
}

int CW32DatabaseTable::FindRecord(const QString& field, const QString& text) const {
    const int index = GetFieldIndex(field);
    if (index < 0) return -1;
    for (int i = 0; i < GetRecordCount(); ++i)
        if (m_records[i].GetValue(index).compare(text, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int CW32DatabaseTable::FindRecordByNumber(const QString& field, int number) const {
    // The number is compared as text, so a stored "007" does not match 7.
    return FindRecord(field, QString::number(number));
}

void CW32DatabaseTable::SetReferenceField(const QString& field) {
    m_nReferenceField = GetFieldIndex(field);
}

void CW32DatabaseTable::BuildUidIndex() {
    // The index is built only when a reference field is set and UID is the first column.
    if (m_nReferenceField < 0 || GetFieldIndex(QStringLiteral("UID")) != 0) return;
    m_index.clear();
    for (int i = 0; i < GetRecordCount(); ++i)
        m_index.insert(W32ToInt(m_records[i].GetValue(0)), i); // a later duplicate wins
    m_bIndexed = true;
}

int CW32DatabaseTable::IndexedRecord(int uid) const {
    if (!m_bIndexed) return -1;
    const int position = m_index.value(uid, -1);
    // A stored position at or past the record count reads as not found.
    return position < GetRecordCount() ? position : -1;
}

QString CW32DatabaseTable::ReferenceText(int uid, const QString& textForZero) const {
    // Without an index or a reference field the result is empty.
    if (!m_bIndexed || m_nReferenceField < 0) return {};
    if (uid == 0) return textForZero;
    const int position = IndexedRecord(uid);
    // An unknown UID is shown in angle brackets: 42 gives "<42>".
    if (position < 0) return QStringLiteral("<%1>").arg(uid);
    return m_records[position].GetValue(m_nReferenceField);
}

// Clear also drops the default row and the index, leaving an empty, unchanged table.
void CW32DatabaseTable::Clear() {
    m_fields.clear();
    m_records.clear();
    m_deleted.clear();
    m_default = CW32DatabaseRecord();
    m_index.clear();
    m_bIndexed = false;
    m_bChanged = false;
}
