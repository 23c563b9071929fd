// A saved filter's condition text and the values it is tested on: decoding never fails,
// encoding what was decoded is stable, and the natural order is antisymmetric.
#include "db/PageFilter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
int Sign(int n) {
    return (n > 0) - (n < 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype cut = bytes.indexOf('\n');
    const QString filtering = QString::fromUtf8(cut < 0 ? bytes : bytes.left(cut));
    const QString value = cut < 0 ? QString() : QString::fromUtf8(bytes.mid(cut + 1));

    const PageFilterGroup group = PageDecodeFiltering(filtering);
    const QString encoded = PageEncodeFiltering(group);
    if (PageEncodeFiltering(PageDecodeFiltering(encoded)) != encoded) std::abort();
    const QByteArray lowered = value.toLower().toUtf8();
    for (const CPageFilterCondition& condition : group.m_conditions) {
        (void)condition.Test(value.toLower());
        (void)PageConditionMatcher(condition).Holds(
            std::string_view(lowered.constData(), size_t(lowered.size())));
    }
    (void)PageReadReal(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (Sign(PageNaturalCompare(filtering, value)) != -Sign(PageNaturalCompare(value, filtering)))
        std::abort();
    return 0;
}
