// A stored list of numbers (values separated by ';'): read whole or to a fixed count, the
// counts agree; a list written back reads as the same numbers, and writing what was read
// again gives the same text.
#include "db/Q47DatabaseTable.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
template <typename T>
void CheckCount(const QList<T>& whole, int present, const QList<T>& cut, int count) {
    if (whole.size() != present || cut.size() != count) std::abort();
    for (int i = 0; i < count; ++i) {
        const T expected = i < present ? whole[i] : T(0);
        const bool same =
            expected == cut[i] || (std::isnan(double(expected)) && std::isnan(double(cut[i])));
        if (!same) std::abort();
    }
}

void CheckInts(const QString& text, int count) {
    int present = -1, cutPresent = -1;
    const QList<int> whole = Q47ReadIntList(text, -1, &present);
    CheckCount(whole, present, Q47ReadIntList(text, count, &cutPresent), count);
    if (cutPresent != present) std::abort();
    // An empty list writes as nothing, which reads as no values.
    if (Q47ReadIntList(Q47WriteIntList(whole)) != whole) std::abort();
}

void CheckReals(const QString& text, int count, int decimals) {
    int present = -1, cutPresent = -1;
    const QList<double> whole = Q47ReadRealList(text, -1, &present);
    CheckCount(whole, present, Q47ReadRealList(text, count, &cutPresent), count);
    if (cutPresent != present) std::abort();
    const QString written = Q47WriteRealList(whole, decimals);
    const QList<double> again = Q47ReadRealList(written);
    if (again.size() != whole.size()) std::abort();
    if (Q47WriteRealList(again, decimals) != written) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte chooses the fixed count and the decimals; the rest is the stored text.
    if (size == 0) return 0;
    const int count = data[0] & 0x0F;
    const int decimals = data[0] >> 4;
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    CheckInts(text, count);
    CheckReals(text, count, decimals);
    return 0;
}
