/*
 * Builds and reads the packed row block. It starts with a header of fieldCount+1 uint32 offsets,
 * the first of which is the header's own size, followed by the UTF-8 bytes of the values. Field i
 * runs from offset i to offset i+1, so the field count can be recovered from the first offset
 * alone. Both constructors and SetValue go through Builder, which fills a thread-local scratch
 * string and copies it into the record in Take.
 */
#include "db/W32DatabaseRecord.h"

#include <cstring>

namespace {
constexpr int kWord = sizeof(uint32_t);

} // namespace

// Every field is empty, so all offsets after the first equal the header size.
CW32DatabaseRecord::CW32DatabaseRecord(int fieldCount) {
    Builder builder(fieldCount);
    for (int i = 0; i < fieldCount; ++i)
        builder.Append(nullptr, 0);
    *this = builder.Take();
}

CW32DatabaseRecord::CW32DatabaseRecord(const QStringList& values) {
    Builder builder(values.size());
    for (const QString& value : values) {
        const QByteArray utf8 = value.toUtf8();
        builder.Append(utf8.constData(), utf8.size());
    }
    *this = builder.Take();
}

uint32_t CW32DatabaseRecord::Offset(int i) const {
    uint32_t value;
    // memcpy reads the offset without relying on the byte array's alignment.
    std::memcpy(&value, m_block.constData() + i * kWord, kWord);
    return value;
}

int CW32DatabaseRecord::GetCount() const {
    // Example: with 3 fields the header is 4 words, so Offset(0) is 16 and 16/4-1 gives 3. A
    // default-constructed record has no block and a count of 0.
    return m_block.isEmpty() ? 0 : static_cast<int>(Offset(0) / kWord) - 1;
}

std::string_view CW32DatabaseRecord::GetUtf8(int field) const {
    // An out-of-range field gives an empty view, so GetValue returns an empty string for it.
    if (field < 0 || field >= GetCount()) return {};
    const uint32_t begin = Offset(field);
    // Example: the values "ab", "", "c" give offsets 16, 18, 18, 19. Field 1 then spans 18 to 18
    // and is empty.
    return std::string_view(m_block.constData() + begin, Offset(field + 1) - begin);
}

QString CW32DatabaseRecord::GetValue(int field) const {
    const std::string_view utf8 = GetUtf8(field);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QStringList CW32DatabaseRecord::GetValues() const {
    QStringList values;
    for (int i = 0; i < GetCount(); ++i)
        values << GetValue(i);
    return values;
}

void CW32DatabaseRecord::SetValue(int field, const QString& value) {
    if (field < 0 || field >= GetCount()) return;
    // Assigning the result of Take resets the flags and the version to their defaults, so they are
    // saved here and restored after the assignment.
    const bool keepNew = m_bNew, keepChanged = m_bChanged;
    const uint32_t keepVersion = m_nVersion;
    const QByteArray utf8 = value.toUtf8();
    Builder builder(GetCount());
    for (int i = 0; i < GetCount(); ++i) {
        // The old views point into this record's current block, which stays alive until the
        // assignment below, so reading them while the new block is built is valid.
        const std::string_view old = GetUtf8(i);
        if (i == field)
            builder.Append(utf8.constData(), utf8.size());
        else
            builder.Append(old.data(), static_cast<int>(old.size()));
    }
    *this = builder.Take();
    m_bNew = keepNew;
    m_bChanged = keepChanged;
    m_nVersion = keepVersion;
}

namespace {
// All Builders on one thread share this string, so each one must reach Take before another is
// constructed: the constructor overwrites the shared contents.
std::string& Scratch() {
    thread_local std::string scratch;
    return scratch;
}
} // namespace

CW32DatabaseRecord::Builder::Builder(int fieldCount) : m_nFields(fieldCount), m_scratch(Scratch()) {
    // The header is zero-filled and then its first offset is set. Example: 2 fields give a first
    // offset of 12.
    m_scratch.assign((fieldCount + 1) * kWord, '\0');
    const uint32_t first = (fieldCount + 1) * kWord;
    std::memcpy(m_scratch.data(), &first, kWord);
}

void CW32DatabaseRecord::Builder::Append(const char* data, int length) {
    // Appends beyond the declared field count are ignored.
    if (m_nNext >= m_nFields) return;
    if (length > 0) m_scratch.append(data, length);
    ++m_nNext;
    const uint32_t end = static_cast<uint32_t>(m_scratch.size());
    // The end offset is written into the slot after the field just added, where the next field's
    // span begins.
    std::memcpy(m_scratch.data() + m_nNext * kWord, &end, kWord);
}

CW32DatabaseRecord CW32DatabaseRecord::Builder::Take() {
    // Fields never appended are padded as empty, so the header is always complete.
    while (m_nNext < m_nFields)
        Append(nullptr, 0);
    CW32DatabaseRecord record;
    // The block is copied out of the scratch string, which keeps its capacity for the next record.
    record.m_block = QByteArray(m_scratch.data(), static_cast<qsizetype>(m_scratch.size()));
    return record;
}
