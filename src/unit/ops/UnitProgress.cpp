#include "unit/ops/UnitProgress.h"

#include "platform/W32MainThread.h"

// Reports are posted with copies of what they carry: the worker and this object may be gone
// when they arrive, the run's report and its context are not.

UnitProgress::UnitProgress(CW32Progress& target, QObject* context, int unit, const QString& name)
    : m_target(target), m_pContext(context), m_nUnit(unit), m_strName(name) {}

void UnitProgress::SetLine(int line, const QString& text) {
    if (line != 1) return;
    {
        QMutexLocker lock(&m_mutex);
        m_strStage = text;
    }
    // A new stage is told before it starts (the worker waits, after its earlier reports), so
    // what the person sees, and a Cancel given on it, belongs to that stage.
    W32OnMainThread([this, &text] { m_target.UnitStage(m_nUnit, m_strName, text); });
}

void UnitProgress::SetRange(int bar, int n) {
    if (bar != 1) return;
    m_nMax = n > 0 ? n : 1;
    m_nPos = 0;
    PostBar();
}

void UnitProgress::Step(int bar, int) {
    if (bar == 0) W32PostTo(m_pContext, [t = &m_target] { t->Step(0); });
    if (bar != 1) return;
    m_nPos = qMin(m_nPos + 1, m_nMax);
    PostBar();
}

void UnitProgress::SetPos(int bar, int pos) {
    if (bar != 1) return;
    m_nPos = qBound(0, pos, m_nMax);
    PostBar();
}

void UnitProgress::Fill(int bar) {
    if (bar != 1) return;
    m_nPos = m_nMax;
    PostBar();
}

void UnitProgress::PostBar() {
    W32PostTo(m_pContext,
              [t = &m_target, u = m_nUnit, p = m_nPos, m = m_nMax] { t->UnitBar(u, p, m); });
}

void UnitProgress::AddEvent(const QString& text) {
    W32PostTo(m_pContext, [t = &m_target, text] { t->AddEvent(text); });
}

void UnitProgress::Outcome(const QString& text, bool failed) {
    W32PostTo(m_pContext,
              [t = &m_target, u = m_nUnit, text, failed] { t->UnitOutcome(u, text, failed); });
}

QString UnitProgress::Stage() const {
    QMutexLocker lock(&m_mutex);
    return m_strStage;
}
