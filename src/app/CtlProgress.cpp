#include "app/CtlProgress.h"

#include "app/CtlCommand.h"
#include "platform/W32Format.h"
#include "platform/W32Wait.h"

#include <unistd.h>

CCtlProgress::CCtlProgress() : m_units(::isatty(STDOUT_FILENO) == 1) {}

void CCtlProgress::SetLine(int line, const QString& text) {
    if ((line != 0 && line != 1) || text == m_strLine[line]) return;
    m_strLine[line] = text;
    Print((line ? QStringLiteral("    ") : QStringLiteral("  ")) + text);
}

void CCtlProgress::Finish(const QString& text, bool failed, int waitMs) {
    CCtlProgressBase::Finish(text.section(QLatin1Char('\n'), 0, 0), failed, waitMs);
}

void CCtlProgress::Pause(int) {
    W32Wait(-1);
}

void CCtlProgress::Print(const QString& line) {
    m_units.Print(line);
}

void CCtlProgress::UnitStage(int unit, const QString& name, const QString& stage) {
    m_units.Stage(unit, name, stage);
}

void CCtlProgress::UnitBar(int unit, int pos, int max) {
    m_units.Bar(unit, pos, max);
}

void CCtlProgress::UnitOutcome(int unit, const QString& outcome, bool failed) {
    m_units.Outcome(unit, outcome, failed);
}

// Only the overall bar is worth a line: it counts the stages of the whole run. A long bar (a
// screen being read, say) prints at each tenth of the way, not at every step.
void CCtlProgress::Moved(int before, bool bStep) {
    if (!bStep || m_nRange <= 1) return;
    if (m_nRange <= 100 || m_nPos == m_nRange || m_nPos * 10 / m_nRange != before * 10 / m_nRange)
        Print(QStringLiteral("  [%1/%2]").arg(m_nPos).arg(m_nRange));
}
