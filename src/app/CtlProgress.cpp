#include "app/CtlProgress.h"

#include "app/CtlCommand.h"
#include "platform/W32Format.h"
#include "platform/W32Wait.h"

namespace {
bool Valid(int index) {
    return index == 0 || index == 1;
}
} // namespace

void CCtlProgress::SetTitle(const QString& text) {
    CtlOut(W32Printable(text));
}

void CCtlProgress::SetLine(int line, const QString& text) {
    if (!Valid(line) || text == m_strLine[line]) return;
    m_strLine[line] = text;
    CtlOut((line ? QStringLiteral("    ") : QStringLiteral("  ")) + W32Printable(text));
}

void CCtlProgress::SetRange(int bar, int n) {
    if (!Valid(bar)) return;
    m_nRange[bar] = n > 0 ? n : 1;
    m_nPos[bar] = 0;
}

// Only the overall bar is worth a line: it counts the stages of the whole run. A long bar (a
// screen being read, say) prints at each tenth of the way, not at every step.
void CCtlProgress::Step(int bar, int) {
    if (!Valid(bar)) return;
    const int before = m_nPos[bar];
    m_nPos[bar] = qMin(before + 1, m_nRange[bar]);
    const int range = m_nRange[0];
    if (bar != 0 || range <= 1) return;
    if (range <= 100 || m_nPos[0] == range || m_nPos[0] * 10 / range != before * 10 / range)
        CtlOut(QStringLiteral("  [%1/%2]").arg(m_nPos[0]).arg(range));
}

void CCtlProgress::SetPos(int bar, int pos) {
    if (Valid(bar)) m_nPos[bar] = qBound(0, pos, m_nRange[bar]);
}

void CCtlProgress::Fill(int bar) {
    if (Valid(bar)) m_nPos[bar] = m_nRange[bar];
}

void CCtlProgress::AddEvent(const QString& text) {
    CtlOut(QStringLiteral("\u00BB ") + W32Printable(text));
}

void CCtlProgress::Finish(const QString& text, bool failed, int) {
    CtlOut((failed ? QStringLiteral("FAILED: ") : QString()) +
           W32Printable(text.section(QLatin1Char('\n'), 0, 0)));
}

void CCtlProgress::Pause(int) {
    W32Wait(-1);
}
