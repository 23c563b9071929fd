#pragma once
// The colour a band's stored colour name stands for, drawn readable on white paper.
#include <QColor>
#include <QHash>
#include <QString>

class CW32Database;
struct ReportTable;

// GREEN, YELLOW, ... in any letter case; None and unknown names give a neutral grey.
QColor BandColour(const QString& name);
// The colours of the bands of the protocols in a trend table, by BandColourKey(); empty when the
// Protocols table could not be read (`error` says why).
QHash<QString, QColor> ReadBandColours(CW32Database& db, const ReportTable& trend,
                                       QString* error = nullptr);
