/*
 * Writes the statement fragments the reports share and runs their statements, keeping the reason
 * of the last failed read. Prepare must run first, because NameTerms and Where use the stored
 * names it resolved. The fragment methods append their bound values to the caller's list in the
 * order of their placeholders. A caller therefore builds its text in the same order it asks for
 * fragments. m_bServer picks the server's forms in ValidTime and TimeOrder.
 */
#include "reports/core/ReportSource.h"

#include "db/ReportIndexes.h"
#include "db/W32Database.h"
#include "reports/core/ReportRules.h"

ReportSource::ReportSource(CW32Database& db, const ReportOptions& options)
    : m_db(db), m_options(options), m_bServer(db.IsServer()) {}

bool ReportSource::Query(std::vector<CW32DatabaseRecord>& rows, const QString& sql,
                         const QVariantList& values) {
    if (m_db.QueryData(rows, sql, values)) return true;
    m_strError = QStringLiteral("the Results table could not be read");
    return false;
}

// Names are few next to results: they are matched here, where letter case is understood beyond
// ASCII alike on every database, and the matches go back as exact texts.
bool ReportSource::Resolve(const QString& column, const QString& wanted, QStringList& matches) {
    matches.clear();
    // An empty option filters nothing; NameTerms then checks the option, not this list.
    if (wanted.isEmpty()) return true;
    std::vector<CW32DatabaseRecord> rows;
    const QString name = CW32Database::QuoteName(column);
    if (!Query(rows,
               QStringLiteral("SELECT DISTINCT %1 FROM \"Results\" WHERE \"UID\" <> 0").arg(name),
               {}))
        return false;
    for (const CW32DatabaseRecord& row : rows)
        if (row.GetValue(0).compare(wanted, Qt::CaseInsensitive) == 0) matches << row.GetValue(0);
    return true;
}

bool ReportSource::Prepare() {
    // Stops at the first failed read; the later lists stay as they were.
    return Resolve(QStringLiteral("Site"), m_options.m_strSite, m_sites) &&
           Resolve(QStringLiteral("Location"), m_options.m_strLocation, m_locations) &&
           Resolve(QStringLiteral("Protocol"), m_options.m_strProtocol, m_protocols);
}

void ReportSource::NameClause(const QString& column, const QStringList& names, QStringList& terms,
                              QVariantList& values) {
    if (names.isEmpty()) {
        terms << QStringLiteral("1 = 0"); // asked for a name no result has
        return;
    }
    QStringList marks;
    for (const QString& name : names) {
        marks << QStringLiteral("?");
        values << name;
    }
    // Example: North and NORTH give "Site" IN (?,?), with both texts appended in that order.
    terms << QStringLiteral("%1 IN (%2)").arg(CW32Database::QuoteName(column), marks.join(','));
}

QString ReportSource::ValidTime() const {
    return ValidTimeDateTerm(m_bServer); // the reports' indexes are made with the same terms
}

QString ReportSource::NameTerms(QVariantList& values) const {
    QStringList terms{QStringLiteral("\"UID\" <> 0")};
    // A name with no match still adds a term, 1 = 0, so the report comes back empty rather than
    // unfiltered.
    if (!m_options.m_strSite.isEmpty()) NameClause(QStringLiteral("Site"), m_sites, terms, values);
    if (!m_options.m_strLocation.isEmpty())
        NameClause(QStringLiteral("Location"), m_locations, terms, values);
    if (!m_options.m_strProtocol.isEmpty())
        NameClause(QStringLiteral("Protocol"), m_protocols, terms, values);
    return terms.join(QStringLiteral(" AND "));
}

QString ReportSource::RangeTerms(QVariantList& values) const {
    QStringList terms;
    if (m_options.m_from.isValid()) {
        terms << QStringLiteral("\"TimeDate\" >= ?");
        values << TimeDateFloor(m_options.m_from);
    }
    if (m_options.m_to.isValid()) {
        terms << QStringLiteral("\"TimeDate\" <= ?");
        values << TimeDateCeiling(m_options.m_to);
    }
    return terms.join(QStringLiteral(" AND "));
}

QString ReportSource::Where(bool range, QVariantList& values) const {
    // NameTerms' values come before RangeTerms', as the terms do in the text.
    QString where = QStringLiteral("WHERE %1 AND %2").arg(NameTerms(values), ValidTime());
    const QString inside = range ? RangeTerms(values) : QString();
    return inside.isEmpty() ? where : where + QStringLiteral(" AND ") + inside;
}

bool ReportSource::CountUndated(qint64& count) {
    QVariantList values;
    std::vector<CW32DatabaseRecord> rows;
    // COALESCE makes an unknown validity false, so NOT counts both invalid and unknown times.
    const QString sql =
        QStringLiteral("SELECT COUNT(*) FROM \"Results\" WHERE %1 AND NOT COALESCE(%2, 1 = 0)")
            .arg(NameTerms(values), ValidTime());
    if (!Query(rows, sql, values) || rows.empty()) return false;
    // The count is written only after a row came back.
    count = rows.front().GetValue(0).toLongLong();
    return true;
}

QString ReportSource::TimeOrder() const {
    // The server's collation would order ResultIDs by its locale; bytes order them alike here
    // and in SQLite.
    return m_bServer ? QStringLiteral("\"TimeDate\" COLLATE \"C\", \"ResultID\" COLLATE \"C\"")
                     : QStringLiteral("\"TimeDate\", \"ResultID\"");
}

QString ReportSource::ClassFlag(const char* code) {
    // Summed, it counts a class; FollowUpSelect takes its MAX over later rows.
    return QStringLiteral("CASE WHEN TRIM(\"Status\") = '%1' THEN 1 ELSE 0 END")
        .arg(QLatin1String(code));
}
