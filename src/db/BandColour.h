#pragma once
// The colours of a protocol's bands. ResultBands and PercentBands hold four ";"-separated items
// per band (limit, name, colour name, status name); the colour names are the Unit's own.
#include <QHash>
#include <QList>
#include <QString>

// One band of an encoded list: its four items as stored, spaces around them trimmed.
struct StoredBand {
    QString m_strLower, m_strName, m_strColour, m_strStatus;
};

// The whole bands of an encoded list, in order; a blank text has none.
QList<StoredBand> ParseStoredBands(const QString& bands);

// 0xAARRGGBB of a colour name (any letter case); 0 for "None" and names the Unit does not know.
unsigned BandColourRgb(const QString& colourName);
// Band name to colour name, for each whole band of an encoded band list.
QHash<QString, QString> BandColourNames(const QString& bands);
// A light tint of the colour (`share` of it over white) under which black text stays readable.
unsigned BandTintRgb(unsigned rgb, double share = 0.4);
