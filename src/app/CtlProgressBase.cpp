/*
 * Only bar 0 is tracked. Its range and position live here, every move is clamped into 0..range,
 * and each change is handed to the subclass's Ranged or Moved hook. Text calls go straight to
 * Print.
 */
#include "app/CtlProgressBase.h"

void CCtlProgressBase::SetRange(int bar, int n) {
    if (bar != 0) return;
    // A zero or negative count becomes 1, so the range is never empty.
    m_nRange = n > 0 ? n : 1;
    m_nPos = 0;
    Ranged();
}

void CCtlProgressBase::Step(int bar, int) {
    if (bar == 0) MoveTo(m_nPos + 1, true);
}

void CCtlProgressBase::SetPos(int bar, int pos) {
    if (bar == 0) MoveTo(pos, false);
}

void CCtlProgressBase::Fill(int bar) {
    if (bar == 0) MoveTo(m_nRange, false);
}

void CCtlProgressBase::AddEvent(const QString& text) {
    Print(QStringLiteral("\u00BB ") + text);
}

void CCtlProgressBase::Finish(const QString& text, bool failed, int) {
    Print((failed ? QStringLiteral("FAILED: ") : QString()) + text);
}

void CCtlProgressBase::MoveTo(int pos, bool bStep) {
    const int before = m_nPos;
    // Clamped before Moved sees it: with range 10, a Step at 10 stays 10 and SetPos(-3) gives 0.
    m_nPos = qBound(0, pos, m_nRange);
    Moved(before, bStep);
}
