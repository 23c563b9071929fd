/*
 * Turns one column of band cells into a count, lowest, highest and an ascending check, then builds
 * the range and percent captions from that result.
 */
#include "dialogs/BandTexts.h"

#include <QLocale>

CBandValues CheckBandValues(const QStringList& cells) {
    CBandValues result;
    QList<double> values;
    for (const QString& cell : cells)
        if (!cell.isEmpty()) values << QLocale::c().toDouble(cell);
    result.m_nCount = values.size();
    for (int i = 0; i < values.size(); ++i) {
        if (i == 0 || values[i] < result.m_dLowest) result.m_dLowest = values[i];
        if (i == 0 || values[i] > result.m_dHighest) result.m_dHighest = values[i];
        // Any value not strictly above the one before it marks the list invalid: 0.5, 1, 1 fails.
        if (i > 0 && !(values[i] > values[i - 1])) result.m_bValid = false;
    }
    if (values.size() == 1) result.m_bValid = false;
    return result;
}

QString RangeText(bool limited, const CBandValues& values, int decimals, const QString& units) {
    if (!limited) return QStringLiteral("Unlimited Range");
    const QByteArray u = units.toUtf8();
    // %1.*f is a printf field of width 1 whose precision comes from decimals, not a QString::arg
    // marker; units go in as UTF-8 for %s.
    if (values.m_nCount >= 2)
        return QString::asprintf("Range: %1.*f to %1.*f %s", decimals, values.m_dLowest, decimals,
                                 values.m_dHighest, u.constData());
    return QString::asprintf("Range: %1.*f %s and above", decimals, values.m_dLowest,
                             u.constData());
}

QString PercentText(bool relative, const CBandValues& values) {
    if (!values.m_bValid) return QString();
    // With no values, lowest and highest both stay 0. Relative subtracts 100, so 50 to 150 reads
    // -50% to +50%.
    const double lowest = values.m_nCount < 2 ? 0 : values.m_dLowest;
    if (relative)
        return QString::asprintf("Relative: %+1.0f%% to %+1.0f%%", lowest - 100,
                                 values.m_dHighest - 100);
    return QString::asprintf("Absolute: %1.0f%% to %1.0f%%", lowest, values.m_dHighest);
}
