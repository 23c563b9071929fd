#pragma once
// One table held in memory: its fields, its rows as text, the marks that tell the next save
// what to write, the default record and the UID index for reference texts.
#include "db/W32DatabaseRecord.h"

#include <QHash>
#include <QList>
#include <QString>
#include <vector>

struct CW32DatabaseField {
    QString m_strName;
    QString m_strType; // "VARCHAR", "LONGCHAR", "INTEGER", ...
    QString m_strRemarks;
};

class CW32DatabaseTable {
public:
    explicit CW32DatabaseTable(const QString& name = {}) : m_strName(name) {}
    virtual ~CW32DatabaseTable() = default;

    int GetRecordCount() const { return static_cast<int>(m_records.size()); }
    int GetFieldCount() const { return static_cast<int>(m_fields.size()); }
    QString GetFieldName(int field) const;        // "*" when it does not exist
    int GetFieldIndex(const QString& name) const; // exact name; -1 when absent

    // Values by field index or exact name; "*" when the record or field does not exist.
    QString GetValue(int record, int field) const;
    QString GetValue(int record, const QString& field) const;
    int GetNumber(int record, int field) const;
    int GetNumber(int record, const QString& field) const;
    double GetReal(int record, const QString& field) const;
    bool GetFlag(int record, const QString& field, bool emptyValue = false) const;
    // Part n (from 0) of a value split at ';'.
    QString GetListPart(int record, const QString& field, int n) const;
    // A byte block of exactly `length` bytes held as upper-case hexadecimal.
    bool GetBytes(int record, const QString& field, QByteArray& bytes, int length) const;

    bool SetValue(int record, int field, const QString& value);
    bool SetValue(int record, const QString& field, const QString& value);
    // Replaces all values of a record at once (as many as the table has fields).
    bool SetValues(int record, const QStringList& values);
    bool SetFormatted(int record, const QString& field, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    bool SetBytes(int record, const QString& field, const void* bytes, int length);

    int AddRecord(bool fromDefault, int uid = -1);
    void DeleteRecord(int position);
    int FindRecord(const QString& field, const QString& text) const;
    int FindRecordByNumber(const QString& field, int number) const;

    // An empty table of the same name, fields and default record, for rows saved apart.
    CW32DatabaseTable Shape() const;
    // A row saved apart, taken in as it is stored: nothing for the next save to write.
    int AddStored(const CW32DatabaseRecord& record);
    // A row removed from the store apart: gone from here, nothing for the next save to delete.
    void RemoveStored(int position);

    void SetReferenceField(const QString& field);
    void BuildUidIndex();
    bool HasUidIndex() const { return m_bIndexed; }
    QString ReferenceText(int uid, const QString& textForZero) const;
    // Position of the indexed record with this UID, -1 when none.
    int IndexedRecord(int uid) const;

    virtual void Clear();

    const CW32DatabaseRecord& GetRecord(int i) const { return m_records[i]; }
    CW32DatabaseRecord& GetRecord(int i) { return m_records[i]; }

    bool m_bChanged = false;
    QString m_strName;
    QList<CW32DatabaseField> m_fields;
    std::vector<CW32DatabaseRecord> m_records;
    std::vector<CW32DatabaseRecord> m_deleted;
    CW32DatabaseRecord m_default;
    int m_nReferenceField = -1;

private:
    bool Exists(int record, int field) const;
    QHash<int, int> m_index;
    bool m_bIndexed = false;
};

// Text to integer as the stored values are read: leading blanks and a sign, digits up to the
// first other character; anything else reads as 0.
int W32ToInt(const QString& text);
double W32ToReal(const QString& text);
