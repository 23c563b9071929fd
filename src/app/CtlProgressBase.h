#pragma once
// What pq47ctl's progress reports share: every text is a line on stdout, and only bar 0 is kept
// (a terminal has room for one bar). Subclasses say how a line goes out and what a move of the
// bar prints.
#include "platform/W32Progress.h"

#include <QString>

class CCtlProgressBase : public CW32Progress {
public:
    void SetTitle(const QString& text) override { Print(text); }
    void SetRange(int bar, int n) override;
    void Step(int bar, int waitMs = -1) override;
    void SetPos(int bar, int pos) override;
    void Fill(int bar) override;
    void AddEvent(const QString& text) override;
    void Show() override {}
    void Finish(const QString& text, bool failed, int waitMs) override;

protected:
    virtual void Print(const QString& line) = 0;
    // Bar 0 was given a new range, or moved from `before` (bStep: by Step).
    virtual void Ranged() {}
    virtual void Moved(int before, bool bStep) = 0;

    int m_nRange = 1;
    int m_nPos = 0;

private:
    void MoveTo(int pos, bool bStep);
};
