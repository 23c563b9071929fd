/*
 * Keeps one grid line per Unit number, made the first time any setter names that Unit, with a name
 * label, a stage label and a small bar. Lines are held in a map sorted by Unit, and a new Unit's
 * widgets are inserted at its sorted position, pushing later lines down, so Units may report in
 * any order. The stage text may later be replaced by the outcome, drawn red on failure.
 */
#include "dialogs/UnitLinesWidget.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

namespace {
constexpr int kBarHeight = 10;
constexpr int kBarWidth = 90;
} // namespace

UnitLinesWidget::UnitLinesWidget(QWidget* parent) : QWidget(parent), m_grid(new QGridLayout(this)) {
    setObjectName(QStringLiteral("unitLines"));
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(8);
    m_grid->setVerticalSpacing(4);
    m_grid->setColumnStretch(1, 1);
}

UnitLinesWidget::SRow& UnitLinesWidget::Row(int unit) {
    auto it = m_rows.find(unit);
    if (it != m_rows.end()) return *it;
    SRow row;
    row.m_name = new QLabel(this);
    row.m_name->setObjectName(QStringLiteral("unitName%1").arg(unit));
    row.m_stage = new QLabel(this);
    row.m_stage->setObjectName(QStringLiteral("unitStage%1").arg(unit));
    row.m_bar = new QProgressBar(this);
    row.m_bar->setObjectName(QStringLiteral("unitBar%1").arg(unit));
    row.m_bar->setTextVisible(false);
    row.m_bar->setFixedSize(kBarWidth, kBarHeight);
    // A range of 0..1 at value 0 shows an empty bar until SetBar gives the real range.
    row.m_bar->setRange(0, 1);
    row.m_bar->setValue(0);
    for (QLabel* label : {row.m_name, row.m_stage})
        label->setTextFormat(Qt::PlainText);
    // Rows stay in the order of the Units in the run, whichever reports first.
    const int line = int(std::distance(m_rows.begin(), m_rows.lowerBound(unit)));
    for (int r = m_grid->rowCount() - 1; r >= line; --r)
        for (int c = 0; c < 3; ++c)
            if (QLayoutItem* item = m_grid->itemAtPosition(r, c)) {
                QWidget* widget = item->widget();
                m_grid->removeWidget(widget);
                m_grid->addWidget(widget, r + 1, c);
            }
    m_grid->addWidget(row.m_name, line, 0);
    m_grid->addWidget(row.m_stage, line, 1);
    m_grid->addWidget(row.m_bar, line, 2);
    return *m_rows.insert(unit, row);
}

void UnitLinesWidget::SetStage(int unit, const QString& name, const QString& stage) {
    SRow& row = Row(unit);
    row.m_name->setText(name);
    row.m_stage->setText(stage);
}

void UnitLinesWidget::SetBar(int unit, int pos, int max) {
    QProgressBar* bar = Row(unit).m_bar;
    // A non-positive max still gets range 0..1 and pos is clamped into the range: SetBar(u, 7, 5)
    // shows 5 of 5, and SetBar(u, 3, 0) shows a full bar.
    bar->setRange(0, max > 0 ? max : 1);
    bar->setValue(qBound(0, pos, bar->maximum()));
}

void UnitLinesWidget::SetOutcome(int unit, const QString& outcome, bool failed) {
    SRow& row = Row(unit);
    row.m_stage->setText(outcome);
    QPalette colours = row.m_stage->palette();
    colours.setColor(QPalette::WindowText, failed ? QColor(255, 0, 0) : QColor(0, 0, 0));
    row.m_stage->setPalette(colours);
    // A failed Unit keeps its bar where it stopped; a success fills it.
    if (!failed) row.m_bar->setValue(row.m_bar->maximum());
}
