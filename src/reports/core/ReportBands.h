#pragma once
// The result bands of the protocols a report shows, as the Protocols table keeps them: for the
// colour of each result's band and the pack's list of bands.
#include "db/BandColour.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class CW32Database;
struct ReportTable;

// The bands of each named protocol that the Protocols table has, by protocol name.
bool ReadReportBands(CW32Database& db, const QStringList& protocols,
                     QHash<QString, QList<StoredBand>>& bands, QString* error);

// The key of a band's colour: protocol and band name together, for two protocols may colour a
// band of the same name apart.
QString BandColourKey(const QString& protocol, const QString& band);
// The colour name of every band of the protocols in a trend table, by BandColourKey().
bool ReadBandColourNames(CW32Database& db, const ReportTable& trend,
                         QHash<QString, QString>& colours, QString* error);
