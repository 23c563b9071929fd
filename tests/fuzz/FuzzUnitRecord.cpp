// Bytes as they come from the Unit, read as a test-result record and through the bounded field
// readers: nothing is read outside the record, and an accepted record written back with the
// record writers decodes to the same fields.
#include "unit/ops/UnitRecords.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
quint32 Bits(float value) {
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

bool Same(const CQ47ResultRecord& a, const CQ47ResultRecord& b) {
    return a.m_nNumber == b.m_nNumber && a.m_byType == b.m_byType && a.m_wKinetic == b.m_wKinetic &&
           a.m_byRepeat == b.m_byRepeat && a.m_dwProtocol == b.m_dwProtocol &&
           a.m_dwUser == b.m_dwUser && std::memcmp(a.m_time, b.m_time, sizeof a.m_time) == 0 &&
           a.m_strPatient == b.m_strPatient && a.m_strSample == b.m_strSample &&
           Bits(a.m_fTube) == Bits(b.m_fTube) && Bits(a.m_fPercent) == Bits(b.m_fPercent) &&
           Bits(a.m_fResult) == Bits(b.m_fResult) && a.m_byDecimals == b.m_byDecimals &&
           a.m_strUnits == b.m_strUnits && a.m_byBand == b.m_byBand &&
           Bits(a.m_fLower) == Bits(b.m_fLower) && Bits(a.m_fUpper) == Bits(b.m_fUpper) &&
           a.m_byStatus == b.m_byStatus && a.m_strNotes == b.m_strNotes &&
           a.m_dwLocation == b.m_dwLocation && a.m_llWorkList == b.m_llWorkList;
}

// The record layout as the Unit writes it, from the decoded fields.
QByteArray Encode(const CQ47ResultRecord& r) {
    QByteArray rec(REC_RESULT, '\0');
    Q47Put32(rec, 0, quint32(r.m_nNumber));
    Q47Put8(rec, 4, r.m_byType);
    Q47Put16(rec, 5, r.m_wKinetic);
    Q47Put8(rec, 7, r.m_byRepeat);
    Q47Put32(rec, 8, r.m_dwProtocol);
    Q47Put32(rec, 12, r.m_dwUser);
    for (int i = 0; i < 5; ++i)
        Q47Put8(rec, 16 + i, r.m_time[i]);
    Q47PutText(rec, 21, r.m_strPatient, 20);
    Q47PutText(rec, 42, r.m_strSample, 16);
    Q47PutFloat(rec, 59, r.m_fTube);
    Q47PutFloat(rec, 63, r.m_fPercent);
    Q47PutFloat(rec, 67, r.m_fResult);
    Q47Put8(rec, 71, r.m_byDecimals);
    Q47PutText(rec, 72, r.m_strUnits, 7);
    Q47Put8(rec, 80, r.m_byBand);
    Q47PutFloat(rec, 81, r.m_fLower);
    Q47PutFloat(rec, 85, r.m_fUpper);
    Q47Put8(rec, 89, r.m_byStatus);
    Q47PutText(rec, 90, r.m_strNotes, 20);
    Q47Put32(rec, 111, r.m_dwLocation);
    Q47Put64(rec, 119, r.m_llWorkList);
    return rec;
}

void CheckResult(const QByteArray& rec) {
    CQ47ResultRecord result;
    const bool ok = result.Decode(rec);
    if (ok != (rec.size() == REC_RESULT)) std::abort();
    if (!ok) return;
    CQ47ResultRecord again;
    if (!again.Decode(Encode(result)) || !Same(result, again)) std::abort();
    QList<float> readings;
    const int wanted = result.m_wKinetic;
    Q47TakeKinetic(rec, readings, wanted);
    if (readings.size() != qMin(wanted, int(KINETIC_PER_RECORD))) std::abort();
}

// A text field read anywhere, even past the end: bounded, NUL-free, and a prefix of the bytes.
void CheckText(const QByteArray& rec, int offset, int maxChars) {
    const QString text = Q47GetText(rec, offset, maxChars);
    if (text.size() > qMax(0, maxChars) || text.contains(QChar(0))) std::abort();
    if (!text.isEmpty() && text.toLatin1() != rec.mid(offset, text.size())) std::abort();
    if (offset < 0 || offset + maxChars + 1 > rec.size()) return;
    QByteArray copy = rec;
    Q47PutText(copy, offset, text, maxChars);
    if (Q47GetText(copy, offset, maxChars) != text || copy.size() != rec.size()) std::abort();
    if (copy.left(offset) != rec.left(offset) ||
        copy.mid(offset + maxChars + 1) != rec.mid(offset + maxChars + 1))
        std::abort(); // a text write stays in its field
}

void CheckPassword(const QByteArray& clear, quint8 key) {
    const QString stored = Q47ScramblePassword(clear, key);
    if (Q47UnscramblePassword(stored, key) != clear) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int offset = int(data[0]) - 8; // a little before the record too
    const int maxChars = data[1] % 64;
    const quint8 key = data[2];
    const QByteArray rec(reinterpret_cast<const char*>(data + 3), qsizetype(size - 3));
    CheckResult(rec);
    CheckText(rec, offset, maxChars);
    CheckPassword(rec.left(64), key);
    return 0;
}
