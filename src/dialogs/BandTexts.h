#pragma once
// The checks and texts of band lists: values ascending, the range of the result bands and the
// span of the comparison bands.
#include <QStringList>

struct CBandValues {
    bool m_bValid = true; // none at all, or at least two strictly ascending
    int m_nCount = 0;
    double m_dLowest = 0;
    double m_dHighest = 0;
};

// The non-empty cells of one column, in row order.
CBandValues CheckBandValues(const QStringList& cells);
// "Unlimited Range", "Range: 0.50 to 2.00 RLU" or "Range: 0.50 RLU and above".
QString RangeText(bool limited, const CBandValues& values, int decimals, const QString& units);
// "Relative: -50% to +50%" or "Absolute: 50% to 150%"; empty for invalid values.
QString PercentText(bool relative, const CBandValues& values);
