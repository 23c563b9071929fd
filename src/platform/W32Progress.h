#pragma once
// The progress report of long operations: a title, two lines each with a bar, an event list
// and a final status. The window program shows it as a dialog, pq47ctl prints it, tests record
// it. Line and bar indexes are 0 or 1; other indexes are ignored.
#include "platform/W32Wait.h"

#include <QString>
#include <functional>

class CW32Progress {
public:
    virtual ~CW32Progress() = default;
    virtual void SetTitle(const QString& text) = 0;
    virtual void SetLine(int line, const QString& text) = 0;
    // Range 0..n (0 taken as 1) at position 0, then a 250 ms pause.
    virtual void SetRange(int bar, int n) = 0;
    // Advances by one; waits waitMs afterwards when it is not negative.
    virtual void Step(int bar, int waitMs = -1) = 0;
    virtual void SetPos(int bar, int pos) = 0;
    // Sets the bar to its upper limit, then a 500 ms pause.
    virtual void Fill(int bar) = 0;
    // Appends "» " + text to the event list.
    virtual void AddEvent(const QString& text) = 0;
    virtual void Show() = 0;
    // Final status: the text's first line, red when failed. waitMs 0 waits for OK.
    virtual void Finish(const QString& text, bool failed, int waitMs) = 0;
    // A pause for the eye between steps.
    virtual void Pause(int ms) {
        if (!m_bNoWaits) W32Wait(ms);
    }
    // Driven from a worker thread: the pauses are taken there, so nothing of this report waits,
    // and the final status's wait for OK is WhenAcknowledged instead.
    virtual void SetNoWaits(bool noWaits) { m_bNoWaits = noWaits; }
    bool NoWaits() const { return m_bNoWaits; }
    // Runs `then` once the person has acknowledged the final status; at once when the report
    // waits for nobody.
    virtual void WhenAcknowledged(std::function<void()> then) { then(); }

    // Several Units worked on at once, each on a line of its own by its position in the run:
    // its name ("123456 USB"), the stage it is in, its own bar, and at the end its outcome. Never
    // pauses. A report without such lines shows the stage on line 1.
    virtual void UnitStage(int unit, const QString& name, const QString& stage) {
        Q_UNUSED(unit);
        Q_UNUSED(name);
        SetLine(1, stage);
    }
    virtual void UnitBar(int unit, int pos, int max) {
        Q_UNUSED(unit);
        Q_UNUSED(pos);
        Q_UNUSED(max);
    }
    virtual void UnitOutcome(int unit, const QString& outcome, bool failed) {
        Q_UNUSED(unit);
        Q_UNUSED(outcome);
        Q_UNUSED(failed);
    }
    // What a Cancel of the person ends; null when the work cannot be cancelled (any more).
    virtual void SetCancel(CW32Cancel* cancel) { m_pCancel = cancel; }

protected:
    CW32Cancel* m_pCancel = nullptr;
    bool m_bNoWaits = false;
};

// Reports to nobody and never pauses.
class CW32NullProgress : public CW32Progress {
public:
    void SetTitle(const QString&) override {}
    void SetLine(int, const QString&) override {}
    void SetRange(int, int) override {}
    void Step(int, int) override {}
    void SetPos(int, int) override {}
    void Fill(int) override {}
    void AddEvent(const QString&) override {}
    void Show() override {}
    void Finish(const QString&, bool, int) override {}
    void Pause(int) override {}
};
