// The condition language of filtering texts and the natural comparison.
#include "db/PageFilter.h"

#include <QChar>
#include <QDate>
#include <charconv>
#include <cstring>

namespace {
bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// Adding 32 maps 'A' (65) to 'a' (97); bytes 0x80 and above pass through unchanged, so UTF-8 lead
// and continuation bytes are never altered.
unsigned char LowerAscii(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

// One code point of UTF-8 text at `i`, advancing `i`; a broken sequence reads as U+FFFD.
char32_t NextCodePoint(std::string_view s, size_t& i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    // The lead byte sets the length: 0xF0 and up 4 bytes, 0xE0 and up 3, 0xC0 and up 2; a stray
    // continuation byte (0x80 to 0xBF) gets 1 and is refused below.
    const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // A sequence cut off by the end of the text also reads as U+FFFD; only the lead byte is
    // consumed, so the following bytes are read again on their own.
    if (length == 1 || i + length > s.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the payload bits of the lead byte, then six bits per continuation byte
    // follow: 0xC3 0xA9 gives 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9.
    char32_t cp = c & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < length; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s[i + k]);
        // A byte that is not a continuation ends the sequence; only the lead byte is skipped, so
        // that byte starts the next read.
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += length;
    return cp;
}

// ASCII is lowered here; other code points go to Qt, which returns a code point without a
// lower-case form unchanged.
char32_t Lower(char32_t c) {
    return c < 0x80 ? LowerAscii(static_cast<unsigned char>(c)) : QChar::toLower(c);
}

// Compares the digit runs starting at i and j as whole numbers; moves both past their runs.
int CompareRuns(std::string_view a, size_t& i, std::string_view b, size_t& j) {
    // Both run ends are found before leading zeros are skipped, so the indices can later jump past
    // the whole run.
    size_t endA = i, endB = j;
    while (endA < a.size() && IsDigit(a[endA]))
        ++endA;
    while (endB < b.size() && IsDigit(b[endB]))
        ++endB;
    // Leading zeros are skipped but one digit always stays, so "000" compares as "0" and "007"
    // equals "7".
    while (i + 1 < endA && a[i] == '0')
        ++i;
    while (j + 1 < endB && b[j] == '0')
        ++j;
    // Without leading zeros, a longer run is a larger number ("12" against "9": length 2 against
    // 1, so 1); equal lengths compare byte by byte, as ASCII digits sort like their values.
    const size_t lengthA = endA - i, lengthB = endB - j;
    int result = lengthA == lengthB ? std::memcmp(a.data() + i, b.data() + j, lengthA)
                                    : (lengthA < lengthB ? -1 : 1);
    // Both sides move past their runs even when the numbers are equal, so "a007b" and "a7b" go on
    // comparing at 'b'.
    i = endA;
    j = endB;
    return result < 0 ? -1 : result > 0 ? 1 : 0;
}

std::string Utf8(const QString& text) {
    return text.toStdString();
}

std::string LowerUtf8(const QString& text) {
    return text.toLower().toStdString();
}
} // namespace

int PageNaturalCompare(std::string_view a, std::string_view b, bool ignoreCase) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const unsigned char ca = static_cast<unsigned char>(a[i]);
        const unsigned char cb = static_cast<unsigned char>(b[j]);
        // Runs are compared as numbers only when both sides stand on a digit; a digit against a
        // letter falls through to the character comparison.
        if (IsDigit(ca) && IsDigit(cb)) {
            if (const int r = CompareRuns(a, i, b, j)) return r;
            continue;
        }
        if (ca < 0x80 && cb < 0x80) {
            const int x = ignoreCase ? LowerAscii(ca) : ca;
            const int y = ignoreCase ? LowerAscii(cb) : cb;
            // The byte difference is returned as it is, so its size can exceed 1; only its sign
            // carries meaning.
            if (x != y) return x - y;
            ++i;
            ++j;
            continue;
        }
        // When either side is not ASCII, whole code points are decoded and compared; an ASCII byte
        // on the other side decodes to itself.
        char32_t x = NextCodePoint(a, i), y = NextCodePoint(b, j);
        if (ignoreCase) {
            x = Lower(x);
            y = Lower(y);
        }
        if (x != y) return x < y ? -1 : 1;
    }
    // When one text is a prefix of the other, the shorter sorts first: "ab" before "abc".
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

int PageNaturalCompare(const QString& a, const QString& b, bool ignoreCase) {
    // Case folding is left to the view overload, per code point, rather than done on the QString.
    return PageNaturalCompare(Utf8(a), Utf8(b), ignoreCase);
}

double PageReadReal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                               text[i] == '\r' || text[i] == '\f' || text[i] == '\v'))
        ++i;
    // std::from_chars takes a leading '-' but not '+', so a plus sign is skipped here.
    if (i < text.size() && text[i] == '+') ++i;
    double value = 0;
    // std::from_chars ignores the locale and stops at the first character outside the number, so
    // "12abc" reads as 12; the general format takes both fixed and exponent forms.
    const auto result = std::from_chars(text.data() + i, text.data() + text.size(), value,
                                        std::chars_format::general);
    // Any failure, whether no number at all or a value out of range, gives 0.0.
    return result.ec == std::errc() ? value : 0.0;
}

const QStringList& PageFilterTypeNames() {
    static const QStringList names = {"Text", "Number", "Date"};
    return names;
}

const QStringList& PageFilterComparisonNames() {
    static const QStringList names = {"Equals", "Range", "Contains"};
    return names;
}

const QStringList& PageSortNames() {
    // The empty first word makes PSO_NONE encode as an empty Sorting text.
    static const QStringList names = {"", "A-Z", "Z-A"};
    return names;
}

namespace {
int IndexOf(const QStringList& names, const QString& word) {
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(word, Qt::CaseInsensitive) == 0) return i;
    // An unknown word gives 0, the same as the first word, so it reads as Text, Equals or no
    // sorting.
    return 0;
}
} // namespace

int PageFilterTypeOf(const QString& word) {
    return IndexOf(PageFilterTypeNames(), word);
}

int PageFilterComparisonOf(const QString& word) {
    return IndexOf(PageFilterComparisonNames(), word);
}

int PageSortOrderOf(const QString& text) {
    return text.isEmpty() ? PSO_NONE : IndexOf(PageSortNames(), text);
}

CPageFilterCondition CPageFilterCondition::Parse(const QString& entry, int field) {
    // A minimum or maximum that itself holds '_' is cut apart: "Text_Equals_a_b_c" gives minimum
    // "a" and maximum "b", and the rest is dropped.
    const QStringList parts = entry.split('_');
    // Missing parts come back empty, so "Text_Contains" has an empty minimum and maximum.
    auto part = [&](int i) { return i < parts.size() ? parts[i] : QString(); };
    CPageFilterCondition condition;
    condition.m_nField = field;
    condition.m_nType = PageFilterTypeOf(part(0));
    condition.m_nComparison = PageFilterComparisonOf(part(1));
    condition.m_strMin = part(2);
    condition.m_strMax = part(3);
    return condition;
}

QString CPageFilterCondition::Text() const {
    // value() gives an empty word for an index outside the list, which Parse reads back as 0; an
    // empty maximum keeps the trailing '_'.
    return QStringList{PageFilterTypeNames().value(m_nType),
                       PageFilterComparisonNames().value(m_nComparison), m_strMin, m_strMax}
        .join('_');
}

bool CPageFilterCondition::NeedsValue() const {
    return m_strMin.startsWith('?') || m_strMax.startsWith('?');
}

bool CPageFilterCondition::Test(const QString& value) const {
    // A matcher is built on every call; to test many values, build one PageConditionMatcher and
    // call Holds on it.
    return PageConditionMatcher(*this).Holds(LowerUtf8(value));
}

PageConditionMatcher::PageConditionMatcher(const CPageFilterCondition& condition)
    : m_nType(condition.m_nType), m_nComparison(condition.m_nComparison),
      m_min(LowerUtf8(condition.m_strMin)), m_max(LowerUtf8(condition.m_strMax)),
      m_dMin(PageReadReal(m_min)), m_dMax(PageReadReal(m_max)) {}

bool PageConditionMatcher::Holds(std::string_view x) const {
    switch (m_nType) {
    case PFT_NUMBER: {
        // A Number condition never holds under Contains.
        if (m_nComparison == PFC_CONTAINS) return false;
        const double value = PageReadReal(x);
        // Equals compares only with the minimum, by exact equality of doubles.
        if (m_nComparison == PFC_EQUALS) return value == m_dMin;
        // An empty bound leaves that end open: with minimum "5" and no maximum, 7 holds and 3 does
        // not. A bound that is not a number reads as 0.
        return (m_min.empty() || value >= m_dMin) && (m_max.empty() || value <= m_dMax);
    }
    case PFT_DATE: {
        // Only the first six characters of a date are compared, as text; in the fixed two-digit
        // form written by PageResolvePeriod these are year, month and day, so the time is ignored
        // and text order is date order.
        const std::string_view day = x.substr(0, 6);
        if (m_nComparison == PFC_EQUALS) return day == std::string_view(m_min).substr(0, 6);
        if (m_nComparison == PFC_CONTAINS) return false;
        return (m_min.empty() || day >= std::string_view(m_min).substr(0, 6)) &&
               (m_max.empty() || day <= std::string_view(m_max).substr(0, 6));
    }
    default:
        if (m_nComparison == PFC_EQUALS) return x == m_min;
        // An empty minimum is found in every value, so Contains with no text holds for all.
        if (m_nComparison == PFC_CONTAINS) return x.find(m_min) != std::string_view::npos;
        // The Range test sorts naturally without regard to case: "Item10" lies between "item2" and
        // "item20".
        return (m_min.empty() || PageNaturalCompare(x, m_min, true) >= 0) &&
               (m_max.empty() || PageNaturalCompare(x, m_max, true) <= 0);
    }
}

PageFilterGroup PageDecodeFiltering(const QString& filtering, int field) {
    PageFilterGroup group;
    // An empty text gives a group that is not negated and has no conditions.
    if (filtering.isEmpty()) return group;
    QStringList parts = filtering.split('|');
    // "Not" counts only as the first part; "Not" alone gives a negated group without conditions,
    // which PageEncodeFiltering turns back into an empty text.
    if (!parts.isEmpty() && parts.first().compare(QLatin1String("Not"), Qt::CaseInsensitive) == 0) {
        parts.removeFirst();
        group.m_bNegated = true;
    }
    // Empty parts, as in "a||b", still become conditions: Text, Equals, with empty bounds.
    for (const QString& part : parts)
        group.m_conditions << CPageFilterCondition::Parse(part, field);
    // Only the last condition ends the group: for "Not|A|B", A gets 0 and B gets 2.
    for (int i = 0; i < group.m_conditions.size(); ++i)
        group.m_conditions[i].m_nGroupEnd =
            i + 1 < group.m_conditions.size() ? 0 : (group.m_bNegated ? 2 : 1);
    return group;
}

QString PageEncodeFiltering(const PageFilterGroup& group) {
    QStringList parts;
    for (const CPageFilterCondition& condition : group.m_conditions)
        parts << condition.Text();
    // With no conditions the text is empty, even for a negated group.
    if (parts.isEmpty()) return {};
    if (group.m_bNegated) parts.prepend(QStringLiteral("Not"));
    return parts.join('|');
}

QString PageResolvePeriod(const QString& minimum, const QString& maximum) {
    // The minimum must be exactly ten digits; its first six are read as a two-digit year after
    // 2000, the month and the day.
    if (!maximum.startsWith('+') || minimum.size() != 10) return maximum;
    for (QChar c : minimum)
        if (c < '0' || c > '9') return maximum;
    const QDate start(2000 + minimum.left(2).toInt(), minimum.mid(2, 2).toInt(),
                      minimum.mid(4, 2).toInt());
    // An impossible day such as month 13 gives an invalid QDate and leaves the maximum unchanged.
    if (!start.isValid()) return maximum;
    const QString rest = maximum.mid(1).trimmed();
    qsizetype at = 0;
    if (at < rest.size() && (rest[at] == '-' || rest[at] == '+')) ++at;
    while (at < rest.size() && rest[at].isDigit())
        ++at;
    bool ok = false;
    // Without digits ("+W" or a lone "-") toInt fails and the maximum comes back unchanged.
    const int n = rest.left(at).toInt(&ok);
    const QString unit = rest.mid(at).trimmed().toUpper();
    if (!ok || unit.size() != 1) return maximum;
    QDate end = start;
    // A positive count includes the start day: "+1 D" ends on the start day and "+2 W" 13 days
    // later; from minimum "2401150800", "+1 M" gives 2024-02-15 less one day, "2402140000".
    if (n > 0) {
        if (unit == QLatin1String("D"))
            end = start.addDays(n - 1);
        else if (unit == QLatin1String("W"))
            end = start.addDays(7LL * n - 1);
        else if (unit == QLatin1String("M"))
            end = start.addMonths(n).addDays(-1);
        else
            return maximum;
    } else if (unit != QLatin1String("D") && unit != QLatin1String("W") &&
               unit != QLatin1String("M")) {
        return maximum;
    }
    // A year outside 2000 to 2099 cannot be written in two digits, so the maximum is kept.
    if (end.year() < 2000 || end.year() > 2099) return maximum;
    return QString::asprintf("%02d%02d%02d0000", end.year() - 2000, end.month(), end.day());
}
