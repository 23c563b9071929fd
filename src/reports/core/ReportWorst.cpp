// worst: per location the tests, fails, repeat fails (a Fail right after a Fail of the same
// site, location and protocol inside the range) and the latest Fail, counted in the database.
#include "db/W32Database.h"
#include "reports/core/ReportKinds.h"
#include "reports/core/ReportRules.h"
#include "reports/core/ReportSource.h"

#include <algorithm>

namespace {
QString WorstSql(const ReportSource& source, QVariantList& values) {
    // TRIM lets a status padded with spaces still count as a Fail.
    const QString fail = QStringLiteral("TRIM(\"Status\") = '%1'").arg(QLatin1String(kFailStatus));
    // LAG runs over the rows left after the WHERE, so a repeat fail only sees a previous result
    // inside the range; the partition keeps protocols apart, though the outer query then adds them
    // up per site and location.
    const QString inner =
        QStringLiteral("SELECT \"Site\", \"Location\", \"TimeDate\", \"Status\", "
                       "LAG(\"Status\") OVER (PARTITION BY \"Site\", \"Location\", \"Protocol\" "
                       "ORDER BY %1) AS \"Previous\" FROM \"Results\" %2")
            .arg(source.TimeOrder(), source.Where(true, values));
    // Per site and location: column 2 counts the results, 3 the fails, 4 the fails whose previous
    // result was a Fail, and 5 the latest Fail time, null when the location had none.
    return QStringLiteral("SELECT \"Site\", \"Location\", COUNT(*), SUM(CASE WHEN %1 THEN 1 ELSE "
                          "0 END), SUM(CASE WHEN %1 AND TRIM(\"Previous\") = '%2' THEN 1 ELSE 0 "
                          "END), MAX(CASE WHEN %1 THEN \"TimeDate\" END) FROM (%3) AS w GROUP BY "
                          "\"Site\", \"Location\"")
        .arg(fail, QLatin1String(kFailStatus), inner);
}

struct Location {
    QString site, location, lastFail;
    qint64 tests = 0, fails = 0, repeats = 0;
};

// Fail rate high to low (compared exactly), then fails, then names without letter case.
bool Worse(const Location& a, const Location& b) {
    // Rates are compared by cross-multiplying, with no rounding: 1 fail of 3 against 2 of 7 gives
    // 1*7 = 7 and 2*3 = 6, so the first is worse.
    const qint64 left = a.fails * b.tests, right = b.fails * a.tests;
    if (left != right) return left > right;
    if (a.fails != b.fails) return a.fails > b.fails;
    for (const auto& [x, y] : {std::pair(a.site, b.site), std::pair(a.location, b.location)}) {
        const int folded = x.compare(y, Qt::CaseInsensitive);
        if (folded != 0) return folded < 0;
    }
    // Names equal without letter case still get a strict order from the exact comparison, so the
    // sort sees a consistent ordering.
    return std::pair(a.site, a.location) < std::pair(b.site, b.location);
}
} // namespace

bool WorstReport(ReportSource& source, ReportTable& table) {
    QVariantList values;
    const QString sql = WorstSql(source, values);
    std::vector<CW32DatabaseRecord> rows;
    if (!source.Query(rows, sql, values)) return false;
    std::vector<Location> locations;
    for (const CW32DatabaseRecord& row : rows)
        locations.push_back({row.GetValue(0), row.GetValue(1), row.GetValue(5),
                             row.GetValue(2).toLongLong(), row.GetValue(3).toLongLong(),
                             row.GetValue(4).toLongLong()});
    std::sort(locations.begin(), locations.end(), &Worse);
    const int top = source.Options().m_nTop;
    // Zero or a negative count keeps every location; otherwise only the worst ones after sorting.
    if (top > 0 && int(locations.size()) > top) locations.resize(size_t(top));
    table.m_columns =
        QStringList{"Site", "Location", "Tests", "Fail", "FailRate", "RepeatFails", "LastFail"};
    for (const Location& l : locations)
        table.m_rows << QStringList{l.site,
                                    l.location,
                                    QString::number(l.tests),
                                    QString::number(l.fails),
                                    RateText(l.fails, l.tests),
                                    QString::number(l.repeats),
                                    FormatTimeDate(l.lastFail)};
    return true;
}

bool MakeReport(CW32Database& db, ReportKind kind, const ReportOptions& options, ReportTable& table,
                QString* error) {
    ReportSource source(db, options);
    // Cleared first so nothing from an earlier report remains; CountUndated then writes into the
    // fresh table.
    table = ReportTable();
    // The summary counts the undated results itself.
    bool ok =
        source.Prepare() && (kind == ReportKind::Summary || source.CountUndated(table.m_nUndated));
    if (ok) {
        switch (kind) {
        case ReportKind::Summary:
            ok = SummaryReport(source, table);
            break;
        case ReportKind::Trend:
            ok = TrendReport(source, table);
            break;
        case ReportKind::Failures:
            ok = FailuresReport(source, table);
            break;
        case ReportKind::Worst:
            ok = WorstReport(source, table);
            break;
        }
    }
    // The source's error is copied only on failure and only when a place for it was given.
    if (!ok && error) *error = source.Error();
    return ok;
}
