#pragma once
// The lines of the Units worked on at once in the progress window: per Unit its name, the stage
// it is in (then its outcome, red when it failed) and its own bar.
#include <QMap>
#include <QWidget>

class QGridLayout;
class QLabel;
class QProgressBar;

class UnitLinesWidget : public QWidget {
    Q_OBJECT
public:
    explicit UnitLinesWidget(QWidget* parent);

    void SetStage(int unit, const QString& name, const QString& stage);
    void SetBar(int unit, int pos, int max);
    void SetOutcome(int unit, const QString& outcome, bool failed);
    int Count() const { return int(m_rows.size()); }

private:
    struct SRow {
        QLabel* m_name = nullptr;
        QLabel* m_stage = nullptr;
        QProgressBar* m_bar = nullptr;
    };
    SRow& Row(int unit);

    QGridLayout* m_grid;
    QMap<int, SRow> m_rows;
};
