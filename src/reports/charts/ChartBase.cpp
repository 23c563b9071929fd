#include "reports/charts/ChartBase.h"

#include <QGraphicsScene>
#include <QPainter>

ChartBase::ChartBase(const QString& objectName, const QString& title)
    : m_view(new QChartView), m_chart(new QChart) {
    m_chart->setTitle(title);
    m_chart->setTitleFont(PixelFont(15, true));
    m_chart->setAnimationOptions(QChart::NoAnimation);
    m_chart->setBackgroundRoundness(0);
    m_chart->setDropShadowEnabled(false);
    m_chart->legend()->setFont(PixelFont(12));
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    m_view->setChart(m_chart); // the view owns the chart
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setObjectName(objectName);
    m_view->setMinimumSize(320, 220);
}

ChartBase::~ChartBase() {
    // A view given to a window belongs to it; one never shown is ours.
    if (m_view && !m_view->parent()) delete m_view.data();
}

QWidget* ChartBase::widget() {
    return m_view;
}

QFont ChartBase::PixelFont(int pixels, bool bold) {
    QFont font;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void ChartBase::StyleAxis(QAbstractAxis* axis, const QString& title) {
    axis->setLabelsFont(PixelFont(11));
    axis->setTitleFont(PixelFont(12));
    axis->setTitleText(title);
}

void ChartBase::Plot(QAbstractSeries* series, QAbstractAxis* x, QAbstractAxis* y) {
    if (!m_chart->axes().contains(x)) m_chart->addAxis(x, Qt::AlignBottom);
    if (!m_chart->axes().contains(y)) m_chart->addAxis(y, Qt::AlignLeft);
    m_chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
}

void ChartBase::render(QPainter& painter, const QRectF& rect) {
    if (rect.isEmpty() || !m_chart || !m_chart->scene()) return;
    // Laid out at a screen-like width, then scaled into the rectangle: the text keeps its size
    // next to the plot whatever the device's resolution.
    const qreal width = 900;
    const QSizeF layout(width, width * rect.height() / rect.width());
    const QRectF before = m_chart->geometry();
    m_chart->setGeometry(QRectF(QPointF(0, 0), layout));
    m_chart->scene()->render(&painter, rect, QRectF(QPointF(0, 0), layout), Qt::IgnoreAspectRatio);
    m_chart->setGeometry(before);
}
