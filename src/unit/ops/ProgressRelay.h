#pragma once
// A run's report as the thread that carries the run sees it: what that thread reports goes, in
// order, to the report on the main thread (a new line is told before the thread goes on); the
// pauses for the eye are taken on the reporting thread, so nothing of it waits on the main one.
// Reports made on the main thread go straight through.
#include "platform/W32Progress.h"

#include <QObject>
#include <memory>

class ProgressRelay : public CW32Progress {
public:
    // Made on the main thread, where `target` lives; `target` outlives the relay.
    explicit ProgressRelay(CW32Progress& target);
    ~ProgressRelay() override;

    // Lives on the main thread: what is posted to it is dropped once it is gone.
    QObject* Context() const { return m_context.get(); }

    void SetTitle(const QString& text) override;
    void SetLine(int line, const QString& text) override;
    void SetRange(int bar, int n) override;
    void Step(int bar, int waitMs = -1) override;
    void SetPos(int bar, int pos) override;
    void Fill(int bar) override;
    void AddEvent(const QString& text) override;
    void Show() override;
    void Finish(const QString& text, bool failed, int waitMs) override;
    void Pause(int ms) override;
    void UnitStage(int unit, const QString& name, const QString& stage) override;
    void UnitBar(int unit, int pos, int max) override;
    void UnitOutcome(int unit, const QString& outcome, bool failed) override;
    void SetCancel(CW32Cancel* cancel) override;

private:
    template <typename F> void Post(F&& report);

    CW32Progress& m_target;
    std::unique_ptr<QObject> m_context;
};
