/*
 * Reads the stored result bands of chosen protocols and turns a trend table's protocols into a
 * colour lookup. ReadBandColourNames gathers the trend's distinct Protocol texts. ReadReportBands
 * reads the Protocols table and keeps only those names. Each band's colour is then filed under
 * BandColourKey(protocol, band).
 */
#include "reports/core/ReportBands.h"

#include "db/W32Database.h"
#include "reports/core/ReportTable.h"

bool ReadReportBands(CW32Database& db, const QStringList& protocols,
                     QHash<QString, QList<StoredBand>>& bands, QString* error) {
    // The Protocols table holds a handful of rows: read whole, matched here.
    std::vector<CW32DatabaseRecord> rows;
    if (!db.QueryData(rows, QStringLiteral("SELECT \"Name\", \"ResultBands\" FROM \"Protocols\" "
                                           "WHERE \"UID\" <> 0"))) {
        if (error) *error = QStringLiteral("the Protocols table could not be read");
        return false;
    }
    for (const CW32DatabaseRecord& row : rows)
        if (protocols.contains(row.GetValue(0)))
            bands.insert(row.GetValue(0), ParseStoredBands(row.GetValue(1)));
    return true;
}

QString BandColourKey(const QString& protocol, const QString& band) {
    // A control character joins the two, so "AB" with "C" and "A" with "BC" give different keys.
    return protocol + QChar(0x1f) + band;
}

bool ReadBandColourNames(CW32Database& db, const ReportTable& trend,
                         QHash<QString, QString>& colours, QString* error) {
    const qsizetype column = trend.m_columns.indexOf(QStringLiteral("Protocol"));
    QStringList protocols;
    for (const QStringList& row : trend.m_rows)
        if (column >= 0 && !protocols.contains(row.value(column))) protocols << row.value(column);
    QHash<QString, QList<StoredBand>> bands;
    if (!ReadReportBands(db, protocols, bands, error)) return false;
    for (auto it = bands.cbegin(); it != bands.cend(); ++it)
        for (const StoredBand& band : it.value())
            colours.insert(BandColourKey(it.key(), band.m_strName), band.m_strColour);
    return true;
}
