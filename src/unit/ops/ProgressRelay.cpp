#include "unit/ops/ProgressRelay.h"

#include "platform/W32MainThread.h"
#include "platform/W32Wait.h"

ProgressRelay::ProgressRelay(CW32Progress& target)
    : m_target(target), m_context(std::make_unique<QObject>()) {
    m_target.SetNoWaits(true);
}

ProgressRelay::~ProgressRelay() {
    m_target.SetNoWaits(false);
}

// Posted with copies of what they carry; the reporting thread does not wait for them.
template <typename F> void ProgressRelay::Post(F&& report) {
    if (W32OnMainThreadNow()) {
        report(m_target);
        return;
    }
    W32PostTo(m_context.get(), [t = &m_target, report = std::forward<F>(report)] { report(*t); });
}

void ProgressRelay::SetTitle(const QString& text) {
    Post([text](CW32Progress& t) { t.SetTitle(text); });
}

void ProgressRelay::SetLine(int line, const QString& text) {
    // Told before the run goes on, so what the person sees (and cancels) is where it is.
    W32OnMainThread([this, line, &text] { m_target.SetLine(line, text); });
}

void ProgressRelay::SetRange(int bar, int n) {
    Post([bar, n](CW32Progress& t) { t.SetRange(bar, n); });
    Pause(250);
}

void ProgressRelay::Step(int bar, int waitMs) {
    Post([bar](CW32Progress& t) { t.Step(bar); });
    if (waitMs >= 0) Pause(waitMs);
}

void ProgressRelay::SetPos(int bar, int pos) {
    Post([bar, pos](CW32Progress& t) { t.SetPos(bar, pos); });
}

void ProgressRelay::Fill(int bar) {
    Post([bar](CW32Progress& t) { t.Fill(bar); });
    Pause(500);
}

void ProgressRelay::AddEvent(const QString& text) {
    Post([text](CW32Progress& t) { t.AddEvent(text); });
}

void ProgressRelay::Show() {
    Post([](CW32Progress& t) { t.Show(); });
    Pause(500);
}

void ProgressRelay::Finish(const QString& text, bool failed, int waitMs) {
    Post([text, failed, waitMs](CW32Progress& t) { t.Finish(text, failed, waitMs); });
    if (waitMs > 0) Pause(waitMs);
}

void ProgressRelay::Pause(int ms) {
    // The main thread never stops for the eye; a worker sleeps (a cancel ends the sleep).
    if (!W32OnMainThreadNow()) W32Wait(ms);
}

void ProgressRelay::UnitStage(int unit, const QString& name, const QString& stage) {
    Post([unit, name, stage](CW32Progress& t) { t.UnitStage(unit, name, stage); });
}

void ProgressRelay::UnitBar(int unit, int pos, int max) {
    Post([unit, pos, max](CW32Progress& t) { t.UnitBar(unit, pos, max); });
}

void ProgressRelay::UnitOutcome(int unit, const QString& outcome, bool failed) {
    Post([unit, outcome, failed](CW32Progress& t) { t.UnitOutcome(unit, outcome, failed); });
}

void ProgressRelay::SetCancel(CW32Cancel* cancel) {
    CW32Progress::SetCancel(cancel);
    Post([cancel](CW32Progress& t) { t.SetCancel(cancel); });
}
