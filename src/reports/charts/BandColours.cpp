/*
 * Turns stored band colour names into colours: ReadBandColourNames supplies a name for each key,
 * and BandColour maps each name to a colour.
 */
#include "reports/charts/BandColours.h"

#include "db/BandColour.h"
#include "reports/core/ReportBands.h"

QColor BandColour(const QString& name) {
    // An RGB value of zero counts as no colour and falls back to mid grey.
    const unsigned rgb = BandColourRgb(name);
    return rgb != 0 ? QColor::fromRgba(rgb) : QColor(0xa0, 0xa0, 0xa0);
}

QHash<QString, QColor> ReadBandColours(CW32Database& db, const ReportTable& trend, QString* error) {
    QHash<QString, QString> names;
    QHash<QString, QColor> colours;
    if (!ReadBandColourNames(db, trend, names, error)) return colours;
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        colours.insert(it.key(), BandColour(it.value()));
    return colours;
}
