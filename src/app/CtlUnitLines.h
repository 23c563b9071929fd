#pragma once
// pq47ctl's lines of the Units worked on at once. On a terminal each Unit keeps one live line,
// redrawn in place below what was printed; otherwise every change of stage is a whole line of
// its own with the time, so lines of several Units never mix.
#include <QMap>
#include <QString>

class CtlUnitLines {
public:
    explicit CtlUnitLines(bool terminal);

    void Stage(int unit, const QString& name, const QString& stage);
    void Bar(int unit, int pos, int max);
    void Outcome(int unit, const QString& outcome, bool failed);
    // Prints a line above the live lines.
    void Print(const QString& line);

private:
    struct SLine {
        QString m_strName;
        QString m_strStage;
        int m_nPos = 0;
        int m_nMax = 0;
    };
    QString Text(const SLine& line) const;
    void Erase();
    void Draw();

    bool m_bTerminal;
    QMap<int, SLine> m_lines;
    int m_nDrawn = 0; // live lines on the screen now
};
