#pragma once
// The colours of a protocol's bands. ResultBands and PercentBands hold four ";"-separated items
// per band (limit, name, colour name, status name); the colour names are the Unit's own.
#include <QHash>
#include <QString>

// 0xAARRGGBB of a colour name (any letter case); 0 for "None" and names the Unit does not know.
unsigned BandColourRgb(const QString& colourName);
// Band name to colour name, for each whole band of an encoded band list.
QHash<QString, QString> BandColourNames(const QString& bands);
// A light tint of the colour (`share` of it over white) under which black text stays readable.
unsigned BandTintRgb(unsigned rgb, double share = 0.4);
