// The report charts over hand-made report tables: what they plot, and that a chart drawn onto a
// PDF page stays vectors with its labels as text.
#include "common/TempDir.h"
#include "reports/charts/BandColours.h"
#include "reports/charts/ReportChart.h"
#include "reports/core/ReportBands.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChartView>
#include <QLineSeries>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <gtest/gtest.h>

namespace {
// Trend fills each row in this order: Protocol is column 4, Result column 5, Band column 8 and the
// limits columns 9 and 10.
const QStringList kTrendColumns{"ResultID", "Date",   "Site", "Location",   "Protocol",  "Result",
                                "Units",    "Status", "Band", "LowerLimit", "UpperLimit"};

// One trend row a day from 2026-03-01: protocol, result, band, lower and upper limit.
ReportTable Trend(const QList<QStringList>& rows) {
    // ResultID and the day both count up from 1, the day zero-padded to two digits, so the third
    // row gets day 03. Site, location, units and status are the same in every row, and each input
    // row must hold five texts.
    ReportTable table;
    table.m_columns = kTrendColumns;
    int day = 1;
    for (const QStringList& r : rows)
        table.m_rows << QStringList{
            QString::number(day),
            QStringLiteral("2026-03-%1 10:00").arg(day++, 2, 10, QChar('0')),
            "Plant",
            "Sink",
            r[0],
            r[1],
            "RLU",
            "Good",
            r[2],
            r[3],
            r[4]};
    return table;
}

QChart* ChartOf(ReportChart& chart) {
    // Null when the chart's widget is not a QChartView, which the tests then assert against.
    auto* view = qobject_cast<QChartView*>(chart.widget());
    return view ? view->chart() : nullptr;
}

// Returns the first series with that name, cast to T; null when there is none or it has another
// type.
template <typename T> T* SeriesNamed(QChart* chart, const QString& name) {
    for (QAbstractSeries* s : chart->series())
        if (s->name() == name) return qobject_cast<T*>(s);
    return nullptr;
}

struct AxisCase {
    const char* what;
    QList<QStringList> rows;
    bool log;
};

// The axis turns logarithmic only when the largest positive result is more than 100 times the
// smallest. 400/5 = 80 and 200/2 = 100 stay linear, while 900/3 = 300 turns it. Zeros are ignored:
// 0 beside 1000 leaves a single positive result, but 0 beside 2 and 900 gives 450. The limits
// never count, and rows with no result are dropped.
TEST(ReportChartsTest, TrendAxisTurnsLogarithmicPastTwoDecadesOfResults) {
    const std::vector<AxisCase> cases = {
        {"80 times apart",
         {{"ATP", "5", "Pass", "10", "100"}, {"ATP", "400", "Fail", "10", "100"}},
         false},
        {"300 times apart",
         {{"ATP", "3", "Pass", "10", "100"}, {"ATP", "900", "Fail", "10", "100"}},
         true},
        {"exactly two decades",
         {{"ATP", "2", "Pass", "10", "100"}, {"ATP", "200", "Fail", "10", "100"}},
         false},
        {"zero beside one positive result",
         {{"ATP", "0", "Pass", "10", "100"}, {"ATP", "1000", "Fail", "10", "100"}},
         false},
        {"zero beside results far apart",
         {{"ATP", "0", "Pass", "", ""},
          {"ATP", "2", "Pass", "", ""},
          {"ATP", "900", "Fail", "", ""}},
         true},
        {"limits far apart do not count",
         {{"ATP", "50", "Pass", "1", "100000"}, {"ATP", "60", "Pass", "1", "100000"}},
         false},
        {"results without a reading are left out",
         {{"ATP", "4", "Pass", "", ""}, {"ATP", "", "", "", ""}, {"ATP", "9", "Pass", "", ""}},
         false},
    };
    for (const AxisCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto chart = MakeTrendChart(Trend(c.rows), {});
        QChart* qc = ChartOf(*chart);
        ASSERT_NE(qc, nullptr);
        const QList<QAbstractAxis*> axes = qc->axes(Qt::Vertical);
        ASSERT_EQ(axes.size(), 1);
        EXPECT_EQ(axes.front()->type() == QAbstractAxis::AxisTypeLogValue, c.log);
        // Every result with a reading is on the result line, none other.
        qsizetype readings = 0;
        // A result counts as a reading when its text is not empty.
        for (const QStringList& r : c.rows)
            readings += r[1].isEmpty() ? 0 : 1;
        QLineSeries* line = SeriesNamed<QLineSeries>(qc, QObject::tr("Result"));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->count(), readings);
    }
}

TEST(ReportChartsTest, TrendPointsTakeTheirProtocolsBandColour) {
    const ReportTable trend = Trend({{"ATP", "5", "Pass", "10", "100"},
                                     {"ATP", "400", "Fail", "10", "100"},
                                     {"Allergen", "1", "Pass", "10", "100"},
                                     {"ATP", "7", "Pass", "10", "100"},
                                     {"ATP", "8", "Odd", "10", "100"}});
    // Colours are keyed by protocol and band together. The Fail colour is built from "red" but
    // expected below as "RED", so band colour names match in any case.
    const QHash<QString, QColor> colours = {
        {BandColourKey("ATP", "Pass"), BandColour("GREEN")},
        {BandColourKey("ATP", "Fail"), BandColour("red")},
        {BandColourKey("Allergen", "Pass"), BandColour("BLUE")}};
    auto chart = MakeTrendChart(trend, colours);
    QChart* qc = ChartOf(*chart);
    ASSERT_NE(qc, nullptr);
    // Each result's time to the colour its point is drawn in.
    QMap<qint64, QColor> drawn;
    for (QAbstractSeries* s : qc->series())
        if (auto* scatter = qobject_cast<QScatterSeries*>(s))
            for (const QPointF& p : scatter->points())
                drawn.insert(qint64(p.x()), scatter->color());
    // Five distinct times, so no point hid another.
    ASSERT_EQ(drawn.size(), 5);
    // The fifth row's band "Odd" has no entry and is drawn in the "None" colour, the same colour
    // any unknown name such as "Teal" gets.
    const QList<QColor> expected = {BandColour("GREEN"), BandColour("RED"), BandColour("BLUE"),
                                    BandColour("GREEN"), BandColour("None")};
    EXPECT_EQ(drawn.values(), expected);
    EXPECT_NE(BandColour("GREEN"), BandColour("RED"));
    EXPECT_EQ(BandColour("Teal"), BandColour("None"));
}

// The lower limit holds at 10 for two rows and then steps to 20 at the third row's time, giving
// four points with the last two at one x. The third row has no upper limit, yet every upper point
// stays at 100.
TEST(ReportChartsTest, TrendLimitsStepWhereTheStoredLimitChanges) {
    auto chart = MakeTrendChart(Trend({{"ATP", "5", "Pass", "10", "100"},
                                       {"ATP", "6", "Pass", "10", "100"},
                                       {"ATP", "7", "Pass", "20", ""}}),
                                {});
    QChart* qc = ChartOf(*chart);
    ASSERT_NE(qc, nullptr);
    QLineSeries* lower = SeriesNamed<QLineSeries>(qc, QObject::tr("Lower limit"));
    QLineSeries* upper = SeriesNamed<QLineSeries>(qc, QObject::tr("Upper limit"));
    ASSERT_TRUE(lower && upper);
    QList<qreal> lowerValues;
    for (const QPointF& p : lower->points())
        lowerValues << p.y();
    EXPECT_EQ(lowerValues, (QList<qreal>{10, 10, 10, 20}));
    EXPECT_EQ(lower->at(2).x(), lower->at(3).x()); // the step is upright
    for (const QPointF& p : upper->points())
        EXPECT_EQ(p.y(), 100);
}

// Rows come out of period order and from two sites. The chart sorts the periods and sums each
// count across groups: for the earlier period Pass 4+2 = 6, Caution 0+1 = 1 and Fail 0+3 = 3; the
// later period has only the first row's 1, 1 and 1.
TEST(ReportChartsTest, SummaryStacksEveryGroupsCountsPerPeriod) {
    ReportTable summary;
    summary.m_columns = QStringList{"Site",    "Location", "Period", "Tests",   "Pass",
                                    "Caution", "Fail",     "Other",  "PassRate"};
    summary.m_rows = {{"Nord", "Sink", "2026-04", "3", "1", "1", "1", "0", "33.3"},
                      {"Nord", "Sink", "2026-03", "5", "4", "0", "0", "1", "100.0"},
                      {"Süd", "Sink", "2026-03", "6", "2", "1", "3", "0", "33.3"}};
    auto chart = MakeSummaryChart(summary);
    QChart* qc = ChartOf(*chart);
    ASSERT_NE(qc, nullptr);
    auto* periods = qobject_cast<QBarCategoryAxis*>(qc->axes(Qt::Horizontal).value(0));
    ASSERT_NE(periods, nullptr);
    EXPECT_EQ(periods->categories(), (QStringList{"2026-03", "2026-04"}));
    auto* series = qobject_cast<QStackedBarSeries*>(qc->series().value(0));
    ASSERT_NE(series, nullptr);
    QMap<QString, QList<qreal>> sets;
    for (QBarSet* set : series->barSets())
        for (int i = 0; i < set->count(); ++i)
            sets[set->label()] << set->at(i);
    EXPECT_EQ(sets.value(QObject::tr("Pass")), (QList<qreal>{6, 1}));
    EXPECT_EQ(sets.value(QObject::tr("Caution")), (QList<qreal>{1, 1}));
    EXPECT_EQ(sets.value(QObject::tr("Fail")), (QList<qreal>{3, 1}));
}

// Waits up to 30 seconds and returns standard output; a tool that fails to start or finish fails
// the expectation and gives whatever output it produced, often none.
QString Output(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(30000)) << qPrintable(program);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(ReportChartsTest, ChartOnAPdfPageIsVectorsWithTextLabels) {
    CTestDir dir;
    const QString file = dir.Path("chart.pdf");
    {
        QPdfWriter pdf(file);
        QPainter painter(&pdf);
        // This summary has no Location column, so the chart is also drawn from a table grouped by
        // site alone.
        auto summary = MakeSummaryChart(
            ReportTable{{"Site", "Period", "Tests", "Pass", "Caution", "Fail", "Other", "PassRate"},
                        {{"Nord", "2026-03", "5", "4", "0", "1", "0", "80.0"},
                         {"Nord", "2026-04", "2", "1", "1", "0", "0", "50.0"}}});
        auto trend = MakeTrendChart(
            Trend({{"ATP", "3", "Pass", "10", "100"}, {"ATP", "900", "Fail", "10", "100"}}), {});
        const QRectF page = painter.viewport();
        summary->render(painter, QRectF(0, 0, page.width(), page.height() / 2));
        trend->render(painter, QRectF(0, page.height() / 2, page.width(), page.height() / 2));
    }
    // pdfimages lists a two-line header and then one line per embedded image.
    const QStringList images = Output("pdfimages", {"-list", file}).split('\n', Qt::SkipEmptyParts);
    // Exactly two lines means only the header, with no raster image embedded, so both charts
    // stayed vectors.
    EXPECT_EQ(images.size(), 2) << qPrintable(images.join('\n'));
    const QString text = Output("pdftotext", {file, "-"});
    // Each label must come back as extractable text rather than as drawn shapes.
    for (const char* label : {"2026-03", "2026-04", "Pass", "Caution", "Fail", "Lower limit",
                              "Upper limit", "Results over time"})
        EXPECT_TRUE(text.contains(QLatin1String(label))) << label << "\n" << qPrintable(text);
}
} // namespace
