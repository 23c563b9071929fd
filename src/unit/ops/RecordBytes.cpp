// Little-endian field access for Unit records; every access is bounded by the record.
#include "unit/ops/UnitRecords.h"

#include <cstring>

namespace {
// True only when the whole span lies inside the record. When this fails, every getter returns 0 or
// empty text and every putter writes nothing, so a short or truncated record reads as zeros
// instead of overrunning.
bool Fits(const QByteArray& rec, int offset, int width) {
    return offset >= 0 && width >= 0 && offset + width <= rec.size();
}
} // namespace

quint32 Q47Get32(const QByteArray& rec, int offset) {
    if (!Fits(rec, offset, 4)) return 0;
    const auto* p = reinterpret_cast<const quint8*>(rec.constData() + offset);
    // Byte 0 is the lowest: the bytes 01 02 03 04 read as 0x04030201.
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 Q47Get16(const QByteArray& rec, int offset) {
    if (!Fits(rec, offset, 2)) return 0;
    const auto* p = reinterpret_cast<const quint8*>(rec.constData() + offset);
    return quint16(p[0] | p[1] << 8);
}

quint8 Q47Get8(const QByteArray& rec, int offset) {
    return Fits(rec, offset, 1) ? quint8(rec[offset]) : 0;
}

// The four bytes are read as a little-endian word, then their bits are copied into the float;
// memcpy keeps this within the aliasing rules. An offset out of range gives the float whose bits
// are all zero, 0.0.
float Q47GetFloat(const QByteArray& rec, int offset) {
    const quint32 bits = Q47Get32(rec, offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QString Q47GetText(const QByteArray& rec, int offset, int maxChars) {
    if (!Fits(rec, offset, 1)) return {};
    // Reading stops at the first NUL, at maxChars, or at the record's end: with a 50-byte record,
    // offset 42 and maxChars 16, at most 8 bytes are read.
    const int room = qMin(maxChars, int(rec.size()) - offset);
    const char* p = rec.constData() + offset;
    int n = 0;
    while (n < room && p[n])
        ++n;
    return QString::fromLatin1(p, n);
}

void Q47Put32(QByteArray& rec, int offset, quint32 value) {
    if (!Fits(rec, offset, 4)) return;
    for (int i = 0; i < 4; ++i)
        rec[offset + i] = char(value >> (8 * i));
}

void Q47Put16(QByteArray& rec, int offset, quint16 value) {
    if (!Fits(rec, offset, 2)) return;
    rec[offset] = char(value);
    rec[offset + 1] = char(value >> 8);
}

void Q47Put8(QByteArray& rec, int offset, quint8 value) {
    if (Fits(rec, offset, 1)) rec[offset] = char(value);
}

void Q47Put64(QByteArray& rec, int offset, qint64 value) {
    if (!Fits(rec, offset, 8)) return;
    const quint64 bits = quint64(value);
    for (int i = 0; i < 8; ++i)
        rec[offset + i] = char(bits >> (8 * i));
}

void Q47PutFloat(QByteArray& rec, int offset, float value) {
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    Q47Put32(rec, offset, bits);
}

// The field takes maxChars plus one bytes and is zeroed first, so text of maxChars or more is cut
// to maxChars and still ends in a NUL. A field that does not fit whole is left untouched.
void Q47PutText(QByteArray& rec, int offset, const QString& text, int maxChars) {
    if (!Fits(rec, offset, maxChars + 1)) return;
    std::memset(rec.data() + offset, 0, size_t(maxChars) + 1);
    const QByteArray bytes = text.toLatin1().left(maxChars);
    std::memcpy(rec.data() + offset, bytes.constData(), size_t(bytes.size()));
}

// Reads the order Q47UnitTime writes (hour, minute, day, month, year less 2000) out as two-digit
// year, month, day, hour, minute: hour 14, minute 7, day 5, month 3 and year 24 give "2403051407".
QString Q47StoredTime(const quint8 time[5]) {
    return QString::asprintf("%02d%02d%02d%02d%02d", time[4], time[3], time[2], time[0], time[1]);
}

void Q47UnitTime(const QDateTime& when, quint8 time[5]) {
    const QDate date = when.date();
    const QTime clock = when.time();
    time[0] = quint8(clock.hour());
    time[1] = quint8(clock.minute());
    time[2] = quint8(date.day());
    time[3] = quint8(date.month());
    time[4] = quint8(date.year() - 2000);
}
