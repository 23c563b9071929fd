#pragma once
// What a report is asked for and what it gives: options narrowing the results, and a table of
// texts ready for a file or a view.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

enum class ReportKind { Summary, Trend, Failures, Worst };
enum class ReportGroup { Location, Site, User, Protocol, Unit };
enum class ReportPeriod { None, Day, Week, Month, Year };

struct ReportOptions {
    QDate m_from, m_to;                              // inclusive; null: open
    QString m_strSite, m_strLocation, m_strProtocol; // empty: any; matched without letter case
    ReportGroup m_by = ReportGroup::Location;
    ReportPeriod m_period = ReportPeriod::Month;
    int m_nTop = 10; // worst: 0 lists every location
};

struct ReportTable {
    QStringList m_columns;
    QList<QStringList> m_rows;
    // Results left out because their time is not a valid date.
    qint64 m_nUndated = 0;
};
