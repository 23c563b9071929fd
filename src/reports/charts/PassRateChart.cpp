/*
 * Builds a grouped bar chart of pass rates from a summary table's Period, Pass, Caution and Fail
 * columns. Counts are summed per group and period. Each group then becomes one bar set with one
 * bar per period, and the periods are sorted as text on the category axis. The rate is pass over
 * pass plus caution plus fail, as a percent.
 */
#include "reports/charts/PassRateChart.h"

#include "reports/charts/ChartBase.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QValueAxis>
#include <map>
#include <set>

namespace {
struct Graded {
    qint64 pass = 0, graded = 0;
};

class PassRateChart : public ChartBase {
public:
    explicit PassRateChart(const ReportTable& summary)
        : ChartBase(QStringLiteral("passRateChart"), QObject::tr("Pass rate per period")) {
        const QStringList& c = summary.m_columns;
        const qsizetype period = c.indexOf("Period"), pass = c.indexOf("Pass"),
                        caution = c.indexOf("Caution"), fail = c.indexOf("Fail");
        // Group, then period, to the graded counts; every period is a category.
        std::map<QString, std::map<QString, Graded>> groups;
        std::set<QString> periods;
        for (const QStringList& row : summary.m_rows) {
            if (period < 0 || pass < 0 || caution < 0 || fail < 0) break;
            // The group is column 0 only when Period is not itself the first column; otherwise
            // every row falls into one unnamed group, shown as All.
            Graded& g = groups[period > 0 ? row.value(0) : QString()][row.value(period)];
            g.pass += row.value(pass).toLongLong();
            g.graded += row.value(pass).toLongLong() + row.value(caution).toLongLong() +
                        row.value(fail).toLongLong();
            periods.insert(row.value(period));
        }
        auto* series = new QBarSeries;
        for (const auto& [group, byPeriod] : groups) {
            auto* set = new QBarSet(group.isEmpty() ? QObject::tr("All") : group);
            for (const QString& p : periods) {
                const auto found = byPeriod.find(p);
                // A period with no graded results for this group, or with none at all, draws as 0
                // %; for example, 3 passes of 4 graded give 75.
                const bool rated = found != byPeriod.end() && found->second.graded > 0;
                *set << (rated ? 100.0 * qreal(found->second.pass) / qreal(found->second.graded)
                               : 0.0);
            }
            series->append(set);
        }
        auto* categories = new QBarCategoryAxis;
        categories->append(QStringList(periods.begin(), periods.end()));
        StyleAxis(categories, QObject::tr("Period"));
        auto* rate = new QValueAxis;
        rate->setRange(0, 100);
        rate->setLabelFormat(QStringLiteral("%d %%"));
        StyleAxis(rate, QObject::tr("Pass rate"));
        Plot(series, categories, rate);
    }
};
} // namespace

std::unique_ptr<ReportChart> MakePassRateChart(const ReportTable& summary) {
    return std::make_unique<PassRateChart>(summary);
}
