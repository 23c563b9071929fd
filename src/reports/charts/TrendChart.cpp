// The trend: results over time, the limits as lines, each point in its band's colour.
#include "reports/charts/BandColours.h"
#include "reports/charts/ChartBase.h"
#include "reports/core/ReportBands.h"

#include <QChartView>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QMouseEvent>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <map>

namespace {
// The straight-line distance between two places, in whatever units both share (here chart pixels).
qreal Distance(const QPointF& a, const QPointF& b) {
    return QLineF(a, b).length();
}

// The distance from p to the segment a–b: p is projected onto the line, and the position t is
// clamped to [0, 1] so it stays within the segment. For example, a (0,0), b (10,0) and p (5,3)
// give t 0.5 and a distance of 3; a zero-length segment measures to a.
qreal SegmentDistance(const QPointF& a, const QPointF& b, const QPointF& p) {
    const QPointF ab = b - a;
    const qreal length = QPointF::dotProduct(ab, ab);
    const qreal t =
        length > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length, 0.0, 1.0) : 0.0;
    return Distance(a + t * ab, p);
}

// Calls `hit` with the place of each double-click on a widget; a hit is taken, a miss goes on.
class DoubleClicks : public QObject {
public:
    DoubleClicks(QObject* parent, std::function<bool(QPoint)> hit)
        : QObject(parent), m_hit(std::move(hit)) {}

    // Only left-button double-clicks reach the hit test. Returning true consumes the event, while
    // a miss or any other event passes on to the view.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonDblClick)
            return QObject::eventFilter(watched, event);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        return mouse->button() == Qt::LeftButton && m_hit(mouse->position().toPoint());
    }

private:
    std::function<bool(QPoint)> m_hit;
};

struct Point {
    qreal time = 0; // ms since the epoch
    qreal result = 0;
    QString band, colourKey, lower, upper;
    int row = 0; // in the trend table
};

// Rows whose result is not a number, or whose date is not in "yyyy-MM-dd HH:mm" form, are skipped,
// so a missing Result or Date column leaves no points. `row` still holds the table index for
// double-click lookups.
std::vector<Point> Points(const ReportTable& trend) {
    const QStringList& c = trend.m_columns;
    const qsizetype date = c.indexOf(QStringLiteral("Date")), result = c.indexOf("Result"),
                    protocol = c.indexOf("Protocol"), band = c.indexOf("Band"),
                    lower = c.indexOf("LowerLimit"), upper = c.indexOf("UpperLimit");
    std::vector<Point> points;
    for (int r = 0; r < trend.m_rows.size(); ++r) {
        const QStringList& row = trend.m_rows[r];
        bool ok = false;
        const qreal value = row.value(result).toDouble(&ok);
        const QDateTime when =
            QDateTime::fromString(row.value(date), QStringLiteral("yyyy-MM-dd HH:mm"));
        if (!ok || !when.isValid()) continue; // a result without a reading has no point
        points.push_back({qreal(when.toMSecsSinceEpoch()), value, row.value(band),
                          BandColourKey(row.value(protocol), row.value(band)), row.value(lower),
                          row.value(upper), r});
    }
    return points;
}

// The lowest and highest positive result (with the limits too when asked); 0, 0 when none.
std::pair<qreal, qreal> PositiveSpan(const std::vector<Point>& points, bool limits) {
    // A low of 0 means nothing has been seen yet, since only positive values are taken.
    qreal low = 0, high = 0;
    auto take = [&](qreal v) {
        if (v <= 0) return;
        low = low == 0 ? v : std::min(low, v);
        high = std::max(high, v);
    };
    for (const Point& p : points) {
        take(p.result);
        if (!limits) continue;
        take(p.lower.toDouble());
        take(p.upper.toDouble());
    }
    return {low, high};
}

class TrendChart : public ChartBase {
public:
    TrendChart(const ReportTable& trend, const QHash<QString, QColor>& colours)
        : ChartBase(QStringLiteral("trendChart"), QObject::tr("Results over time")),
          m_points(Points(trend)) {
        // The results alone choose the scale: it is logarithmic when they span more than two
        // decades, for example 0.5 to 80 (ratio 160). The limits then widen the span shown, and
        // the floor is the power of ten at or below its low end; for example, 0.5 gives 0.1.
        const auto [low, high] = PositiveSpan(m_points, false);
        m_bLog = low > 0 && high / low > 100;
        const auto [shownLow, shownHigh] = PositiveSpan(m_points, true);
        m_floor = m_bLog ? std::pow(10.0, std::floor(std::log10(shownLow))) : 0;
        AddAxes(shownHigh);
        AddResultLine();
        AddLimit(QObject::tr("Lower limit"), &Point::lower, Qt::DashLine);
        AddLimit(QObject::tr("Upper limit"), &Point::upper, Qt::DashDotLine);
        AddBandPoints(colours);
    }

    // The filter is parented to the viewport and goes with it. A double-click is mapped from view
    // to scene to chart coordinates before the hit test; only a hit is consumed and reported.
    void onActivated(std::function<void(int row)> activated) override {
        auto* view = qobject_cast<QChartView*>(widget());
        if (!view || !m_line) return;
        auto* filter = new DoubleClicks(view->viewport(), [this, view, activated](QPoint at) {
            const int row = Hit(Chart()->mapFromScene(view->mapToScene(at)));
            if (row >= 0) activated(row);
            return row >= 0;
        });
        view->viewport()->installEventFilter(filter);
    }

private:
    // The row of the point under a place of the chart, else of the nearer end of the result
    // line's segment under it; -1 when the place is on neither.
    int Hit(const QPointF& place) const {
        // The nearest point within 9 pixels wins. Failing that, the first segment of the result
        // line within 5 pixels gives the row of its nearer end. Positions are mapped through the
        // result line's axes, so they match what is drawn.
        constexpr qreal kPointReach = 9, kLineReach = 5; // pixels
        QList<QPointF> drawn;
        for (const Point& p : m_points)
            drawn << Chart()->mapToPosition(QPointF(p.time, Y(p.result)), m_line);
        int nearest = -1;
        for (int i = 0; i < drawn.size(); ++i)
            if (nearest < 0 || Distance(drawn[i], place) < Distance(drawn[nearest], place))
                nearest = i;
        if (nearest >= 0 && Distance(drawn[nearest], place) <= kPointReach)
            return m_points[size_t(nearest)].row;
        for (int i = 1; i < drawn.size(); ++i)
            if (SegmentDistance(drawn[i - 1], drawn[i], place) <= kLineReach) {
                const bool first = Distance(drawn[i - 1], place) <= Distance(drawn[i], place);
                return m_points[size_t(first ? i - 1 : i)].row;
            }
        return -1;
    }

    // On a logarithmic axis a result of zero or less sits on the axis' floor.
    qreal Y(qreal value) const { return m_bLog ? std::max(value, m_floor) : value; }

    // Every series shares the one time axis and the one value axis made in AddAxes, so AddAxes
    // must run first.
    void Attach(QXYSeries* series) { Plot(series, m_time, m_value); }

    void AddAxes(qreal high) {
        m_time = new QDateTimeAxis;
        m_time->setFormat(QStringLiteral("yyyy-MM-dd"));
        StyleAxis(m_time, QObject::tr("Date"));
        qreal first = m_points.empty() ? 0 : m_points.front().time;
        qreal last = m_points.empty() ? 0 : m_points.back().time;
        const qreal day = 24 * 3600 * 1000.0;
        // A single point, or points within one day, get half a day on either side. The margin then
        // adds a fortieth of the span, for example 36 minutes for that one day.
        if (last - first < day) first -= day / 2, last += day / 2; // one day or less: widen
        const qreal margin = (last - first) / 40; // the first and last point drawn whole
        first -= margin, last += margin;
        m_time->setRange(QDateTime::fromMSecsSinceEpoch(qint64(first)),
                         QDateTime::fromMSecsSinceEpoch(qint64(last)));
        if (m_bLog) {
            auto* axis = new QLogValueAxis;
            axis->setBase(10);
            axis->setLabelFormat(QStringLiteral("%g"));
            // The top is the power of ten at or above the highest shown value; for example, 80
            // gives 100.
            axis->setRange(m_floor, std::pow(10.0, std::ceil(std::log10(high))));
            m_value = axis;
        } else {
            auto* axis = new QValueAxis;
            // The linear range starts at 0 or at the lowest result, and ends 5 % above the largest
            // of 1, the shown span and the results.
            qreal bottom = 0, top = std::max<qreal>(high, 1);
            for (const Point& p : m_points)
                bottom = std::min(bottom, p.result), top = std::max(top, p.result);
            axis->setRange(bottom, top * 1.05);
            axis->applyNiceNumbers();
            m_value = axis;
        }
        StyleAxis(m_value, QObject::tr("Result"));
        // The axes are added directly rather than through Plot, so they appear even when no series
        // is attached.
        Chart()->addAxis(m_time, Qt::AlignBottom); // shown even without a result to plot
        Chart()->addAxis(m_value, Qt::AlignLeft);
    }

    void AddResultLine() {
        auto* line = new QLineSeries;
        line->setName(QObject::tr("Result"));
        line->setPen(QPen(QColor(0x70, 0x70, 0x70), 1.5));
        for (const Point& p : m_points)
            line->append(p.time, Y(p.result));
        Attach(line);
        // Kept for Hit and onActivated, which map positions through this series and do nothing
        // without it.
        m_line = line;
    }

    // A limit as stored per result: a line that steps where it changes.
    void AddLimit(const QString& name, QString Point::*limit, Qt::PenStyle style) {
        auto* line = new QLineSeries;
        line->setName(name);
        line->setPen(QPen(QColor(0x40, 0x40, 0x40), 1.5, style));
        for (const Point& p : m_points) {
            bool ok = false;
            const qreal value = (p.*limit).toDouble(&ok);
            // Values that are not numbers, or that are not positive on a logarithmic axis, are
            // skipped; the line joins the readings on either side.
            if (!ok || (m_bLog && value <= 0)) continue;
            // A change adds a corner at the new time with the old value, so the line steps: 5, 5,
            // 7 at t1, t2, t3 becomes (t1,5), (t2,5), (t3,5), (t3,7).
            if (line->count() > 0 && line->at(line->count() - 1).y() != value)
                line->append(p.time, line->at(line->count() - 1).y());
            line->append(p.time, value);
        }
        // A limit with no usable value gets no series; the line is deleted because the chart never
        // took it.
        if (line->count() == 0) {
            delete line;
            return;
        }
        // A single reading is stretched to the end of the time axis so that it draws as a line.
        if (line->count() == 1) line->append(m_time->max().toMSecsSinceEpoch(), line->at(0).y());
        Attach(line);
    }

    void AddBandPoints(const QHash<QString, QColor>& colours) {
        // One series per band name and colour, so the legend names the bands.
        std::map<std::pair<QString, QRgb>, QScatterSeries*> series;
        for (const Point& p : m_points) {
            // A point whose key has no colour gets the fallback colour that BandColour gives for
            // an empty name.
            const QColor colour = colours.value(p.colourKey, BandColour(QString()));
            QScatterSeries*& s = series[{p.band, colour.rgb()}];
            if (!s) {
                s = new QScatterSeries;
                s->setName(p.band.isEmpty() ? QObject::tr("No band") : p.band);
                s->setColor(colour);
                s->setBorderColor(colour.darker(140));
                s->setMarkerSize(9);
            }
            s->append(p.time, Y(p.result));
        }
        for (auto& entry : series)
            Attach(entry.second);
    }

    std::vector<Point> m_points;
    bool m_bLog = false;
    qreal m_floor = 0;
    QDateTimeAxis* m_time = nullptr;
    QAbstractAxis* m_value = nullptr;
    QLineSeries* m_line = nullptr; // owned by the chart
};
} // namespace

std::unique_ptr<ReportChart> MakeTrendChart(const ReportTable& trend,
                                            const QHash<QString, QColor>& bandColours) {
    return std::make_unique<TrendChart>(trend, bandColours);
}
