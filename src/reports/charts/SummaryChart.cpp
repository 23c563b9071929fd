// The summary as stacked pass/caution/fail bars, one bar per period over every group's rows.
#include "reports/charts/ChartBase.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <map>

namespace {
// The summed test counts of one period across all groups.
struct Counts {
    qint64 pass = 0, caution = 0, fail = 0;
};

// Period label to its summed counts, in label order (labels sort as time does).
std::map<QString, Counts> CountsByPeriod(const ReportTable& summary) {
    // The map sorts periods by label text, which gives both the bar order and the axis categories.
    std::map<QString, Counts> periods;
    const qsizetype period = summary.m_columns.indexOf(QStringLiteral("Period"));
    const qsizetype pass = summary.m_columns.indexOf(QStringLiteral("Pass"));
    const qsizetype caution = summary.m_columns.indexOf(QStringLiteral("Caution"));
    const qsizetype fail = summary.m_columns.indexOf(QStringLiteral("Fail"));
    // Without any one of the four columns, the chart is left with no bars.
    if (period < 0 || pass < 0 || caution < 0 || fail < 0) return periods;
    for (const QStringList& row : summary.m_rows) {
        // Rows of different groups in the same period add into one entry.
        Counts& c = periods[row.value(period)];
        c.pass += row.value(pass).toLongLong();
        c.caution += row.value(caution).toLongLong();
        c.fail += row.value(fail).toLongLong();
    }
    return periods;
}

QBarSet* Set(const QString& name, const QColor& colour) {
    auto* set = new QBarSet(name);
    set->setColor(colour);
    // The border is a darker shade of the fill, so adjacent stacked segments stay apart.
    set->setBorderColor(colour.darker(130));
    return set;
}

class SummaryChart : public ChartBase {
public:
    explicit SummaryChart(const ReportTable& summary)
        : ChartBase(QStringLiteral("summaryChart"), QObject::tr("Results per period")) {
        QBarSet* pass = Set(QObject::tr("Pass"), QColor(0x2e, 0x9e, 0x44));
        QBarSet* caution = Set(QObject::tr("Caution"), QColor(0xf2, 0xb1, 0x1b));
        QBarSet* fail = Set(QObject::tr("Fail"), QColor(0xd6, 0x2d, 0x2d));
        QStringList labels;
        qint64 highest = 0;
        // The three sets get one value per period in the same order as the labels, which keeps
        // each stack aligned with its category.
        for (const auto& [label, c] : CountsByPeriod(summary)) {
            labels << label;
            *pass << qreal(c.pass);
            *caution << qreal(c.caution);
            *fail << qreal(c.fail);
            // The tallest stack sets the axis top; for example, 10 pass, 2 caution and 1 fail make
            // 13.
            highest = std::max(highest, c.pass + c.caution + c.fail);
        }
        auto* series = new QStackedBarSeries;
        series->append({pass, caution, fail});
        auto* periods = new QBarCategoryAxis;
        periods->append(labels);
        StyleAxis(periods, QObject::tr("Period"));
        auto* tests = new QValueAxis;
        // The top is at least 1, so an empty summary still gets a valid range; nice numbers then
        // round the top up.
        tests->setRange(0, std::max<qint64>(highest, 1));
        tests->setLabelFormat(QStringLiteral("%d"));
        tests->applyNiceNumbers();
        StyleAxis(tests, QObject::tr("Tests"));
        Plot(series, periods, tests);
    }
};
} // namespace

std::unique_ptr<ReportChart> MakeSummaryChart(const ReportTable& summary) {
    return std::make_unique<SummaryChart>(summary);
}
