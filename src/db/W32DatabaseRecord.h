#pragma once
// One row held in memory as a single compact block: a table of end offsets followed by the
// values in UTF-8. A million rows of twenty-five fields stay a few hundred bytes each.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <string_view>

class CW32DatabaseRecord {
public:
    CW32DatabaseRecord() = default;
    explicit CW32DatabaseRecord(int fieldCount);
    explicit CW32DatabaseRecord(const QStringList& values);

    int GetCount() const;
    QString GetValue(int field) const; // empty when the field does not exist
    std::string_view GetUtf8(int field) const;
    void SetValue(int field, const QString& value);
    QStringList GetValues() const;

    // Builds a record from UTF-8 values without converting them (the fast path of reading).
    class Builder {
    public:
        explicit Builder(int fieldCount);
        void Append(const char* data, int length);
        CW32DatabaseRecord Take();

    private:
        int m_nFields;
        int m_nNext = 0;
        std::string& m_scratch; // reused between records: one allocation per record in all
    };

    bool m_bNew = false;
    bool m_bChanged = false;
    // The row's version on a server when it was read (PostgreSQL's xmin); 0 when unknown.
    uint32_t m_nVersion = 0;

private:
    uint32_t Offset(int i) const;
    QByteArray m_block; // [count+1 uint32 offsets][values]
};
