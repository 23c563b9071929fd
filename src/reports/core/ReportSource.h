#pragma once
// The Results table as the reports read it: the clause that narrows it (names, dates, the
// results with a valid time), written for the database at hand, its values bound. Grouping and
// counting happen in the database; only the aggregated rows come back.
#include "reports/core/ReportTable.h"

#include <QString>
#include <QVariantList>
#include <vector>

class CW32Database;
class CW32DatabaseRecord;

class ReportSource {
public:
    // `db` is connected (an SQLite file or a server) and outlives this.
    ReportSource(CW32Database& db, const ReportOptions& options);

    // Resolves the name options to the stored texts they match; false when a read failed.
    bool Prepare();
    const ReportOptions& Options() const { return m_options; }
    bool OnServer() const { return m_bServer; }
    CW32Database& Database() const { return m_db; }

    // "WHERE ..." over the Results table: named results with a valid time, and when `range`
    // also inside the date range. Its values are appended to `values`.
    QString Where(bool range, QVariantList& values) const;
    // The terms of Where() apart: the named results, a valid time, inside the date range
    // (empty when the range is open). Values are appended in the order of the terms.
    QString NameTerms(QVariantList& values) const;
    QString ValidTime() const;
    QString RangeTerms(QVariantList& values) const;
    // The results the name options select whose time is no valid date.
    bool CountUndated(qint64& count);
    // ORDER BY terms for the time order of results: TimeDate, then ResultID byte by byte.
    QString TimeOrder() const;
    // "1" when the status is the class's code, else "0" (to be summed).
    static QString ClassFlag(const char* code);

    bool Query(std::vector<CW32DatabaseRecord>& rows, const QString& sql,
               const QVariantList& values);
    QString Error() const { return m_strError; }

private:
    bool Resolve(const QString& column, const QString& wanted, QStringList& matches);
    static void NameClause(const QString& column, const QStringList& names, QStringList& terms,
                           QVariantList& values);

    CW32Database& m_db;
    ReportOptions m_options;
    bool m_bServer;
    QStringList m_sites, m_locations, m_protocols;
    QString m_strError;
};
