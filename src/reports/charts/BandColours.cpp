#include "reports/charts/BandColours.h"

#include "reports/core/ReportBands.h"

QColor BandColour(const QString& name) {
    static const QHash<QString, QColor> colours = {
        {QStringLiteral("BLACK"), QColor(0x20, 0x20, 0x20)},
        {QStringLiteral("GREY"), QColor(0x80, 0x80, 0x80)},
        {QStringLiteral("BLUE"), QColor(0x1f, 0x5f, 0xc8)},
        {QStringLiteral("GREEN"), QColor(0x2e, 0x9e, 0x44)},
        {QStringLiteral("YELLOW"), QColor(0xe0, 0xb0, 0x00)}, // darker than pure yellow on white
        {QStringLiteral("ORANGE"), QColor(0xf0, 0x80, 0x10)},
        {QStringLiteral("RED"), QColor(0xd6, 0x2d, 0x2d)}};
    return colours.value(name.trimmed().toUpper(), QColor(0xa0, 0xa0, 0xa0));
}

QHash<QString, QColor> ReadBandColours(CW32Database& db, const ReportTable& trend, QString* error) {
    QHash<QString, QString> names;
    QHash<QString, QColor> colours;
    if (!ReadBandColourNames(db, trend, names, error)) return colours;
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        colours.insert(it.key(), BandColour(it.value()));
    return colours;
}
