/*
 * Maps the Unit's colour names to ARGB values, splits encoded band lists into four-item bands, and
 * mixes a colour with white for a light background.
 */
#include "db/BandColour.h"

#include <QStringList>
#include <cmath>

unsigned BandColourRgb(const QString& colourName) {
    static const QHash<QString, unsigned> colours = {
        {QStringLiteral("BLACK"), 0xFF000000u},  {QStringLiteral("GREY"), 0xFF808080u},
        {QStringLiteral("BLUE"), 0xFF1F5FD0u},   {QStringLiteral("GREEN"), 0xFF2E9B3Au},
        {QStringLiteral("YELLOW"), 0xFFF2C200u}, {QStringLiteral("ORANGE"), 0xFFF08A00u},
        {QStringLiteral("RED"), 0xFFD7261Eu},
    };
    // Trimmed and upper-cased, so " red " finds RED; any name not listed gives 0.
    return colours.value(colourName.trimmed().toUpper(), 0);
}

QList<StoredBand> ParseStoredBands(const QString& bands) {
    QList<StoredBand> parsed;
    const QStringList items = bands.split(QLatin1Char(';'));
    // i + 3 < size takes whole groups only: 9 items give 2 bands and the ninth is dropped, and a
    // blank text splits into one item and gives none.
    for (qsizetype i = 0; i + 3 < items.size(); i += 4)
        parsed << StoredBand{items[i].trimmed(), items[i + 1].trimmed(), items[i + 2].trimmed(),
                             items[i + 3].trimmed()};
    return parsed;
}

QHash<QString, QString> BandColourNames(const QString& bands) {
    QHash<QString, QString> names;
    for (const StoredBand& band : ParseStoredBands(bands))
        names.insert(band.m_strName, band.m_strColour);
    return names;
}

unsigned BandTintRgb(unsigned rgb, double share) {
    unsigned tint = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        const double channel = double((rgb >> shift) & 0xFF);
        // Each channel moves toward 255 by 1 - share: with share 0.4, a channel of 0 becomes 153
        // and 255 stays 255. Alpha is always full.
        const auto mixed = unsigned(std::lround(share * channel + (1.0 - share) * 255.0));
        tint |= mixed << shift;
    }
    return tint;
}
