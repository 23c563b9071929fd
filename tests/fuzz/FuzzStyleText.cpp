// A column's description in the template ("title;align;codes;min;max;min value;max value"),
// decoded to the column's display style: the style written back as a description decodes to
// the same style, and a description checked for the template shows every column, marked
// hidden or name, with its field's name.
#include "db/Q47DatabaseTable.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
QString CodeText(uint16_t code) {
    QByteArray bytes;
    if (code > 0xFF) bytes += char(code >> 8);
    if (code != 0) bytes += char(code & 0xFF);
    return QString::fromLatin1(bytes);
}

// Infinity and not-a-number with their sign, as a leading letter would name a limit.
QString Real(double value) {
    const QString text = QString::number(value, 'g', 17);
    return text.front().isLetter() ? QLatin1Char('+') + text : text;
}

// The description a template would carry for this style.
QString Describe(const CFieldStyle& style) {
    static const char* const aligns[] = {"L", "R", "C"};
    const QString align =
        style.m_nWidth == 0 ? QStringLiteral("*") : QLatin1String(aligns[style.m_nAlign]);
    const QString codes =
        style.m_wType2 == 0 ? CodeText(style.m_wType)
                            : CodeText(style.m_wType) + QLatin1Char('@') + CodeText(style.m_wType2);
    return QStringList{style.m_strTitle,
                       align,
                       codes,
                       QString::number(style.m_nMin),
                       QString::number(style.m_nMax),
                       Real(style.m_dMinValue),
                       Real(style.m_dMaxValue)}
        .join(QLatin1Char(';'));
}

bool SameReal(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool Same(const CFieldStyle& a, const CFieldStyle& b) {
    return a.m_strTitle == b.m_strTitle && a.m_nAlign == b.m_nAlign && a.m_nWidth == b.m_nWidth &&
           a.m_wType == b.m_wType && a.m_wType2 == b.m_wType2 && a.m_nMin == b.m_nMin &&
           a.m_nMax == b.m_nMax && SameReal(a.m_dMinValue, b.m_dMinValue) &&
           SameReal(a.m_dMaxValue, b.m_dMaxValue) && a.m_bLimited == b.m_bLimited;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The field's name, a newline, then its description.
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype cut = bytes.indexOf('\n');
    if (cut < 0) return 0;
    const QString field = QString::fromUtf8(bytes.left(cut));
    const QString remarks = QString::fromUtf8(bytes.mid(cut + 1));
    if (field.isEmpty() || field.contains(QLatin1Char(';'))) return 0; // no such column name

    const CFieldStyle style = CFieldStyle::Decode(field, remarks, false, false);
    if (!Same(CFieldStyle::Decode(field, Describe(style), false, false), style)) std::abort();
    for (bool isName : {false, true}) {
        const CFieldStyle checked = CFieldStyle::Decode(field, remarks, isName, true);
        // Hidden and name columns are marked before the title; the check shows them all.
        const QString marks =
            QLatin1String(style.m_nWidth == 0 ? "*" : "") + QLatin1String(isName ? "=" : "");
        if (checked.m_nWidth == 0 || !checked.m_strTitle.startsWith(marks + style.m_strTitle) ||
            !checked.m_strTitle.contains(field))
            std::abort();
    }
    return 0;
}
