#pragma once
// The result bands of the protocols a report shows, as the Protocols table keeps them: for the
// colour of each result's band and the pack's list of bands.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class CW32Database;
struct ReportTable;

struct ReportBand {
    QString m_strLower, m_strName, m_strColour, m_strStatus; // as stored
};

// The bands of a stored ResultBands text (lower limit; name; colour; status, repeated).
QList<ReportBand> ParseReportBands(const QString& text);

// The bands of each named protocol that the Protocols table has, by protocol name.
bool ReadReportBands(CW32Database& db, const QStringList& protocols,
                     QHash<QString, QList<ReportBand>>& bands, QString* error);

// The key of a band's colour: protocol and band name together, for two protocols may colour a
// band of the same name apart.
QString BandColourKey(const QString& protocol, const QString& band);
// The colour name of every band of the protocols in a trend table, by BandColourKey().
bool ReadBandColourNames(CW32Database& db, const ReportTable& trend,
                         QHash<QString, QString>& colours, QString* error);
