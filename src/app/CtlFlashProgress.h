#pragma once
// The report of pq47ctl flash: status lines as they come and a bar of the download, redrawn in
// place on a terminal and printed at each tenth of the way otherwise.
#include "platform/W32Progress.h"

class CFlashProgress : public CW32Progress {
public:
    CFlashProgress();
    void SetTitle(const QString& text) override;
    void SetLine(int line, const QString& text) override;
    void SetRange(int bar, int n) override;
    void Step(int bar, int waitMs = -1) override;
    void SetPos(int bar, int pos) override;
    void Fill(int bar) override;
    void AddEvent(const QString& text) override;
    void Show() override {}
    void Finish(const QString& text, bool failed, int waitMs) override;
    void Pause(int) override {}

private:
    void Draw();
    void EndBar();

    bool m_bTerminal = false;
    int m_nRange = 1;
    int m_nPos = 0;
    int m_nShown = -1; // percent on screen, -1 when no bar is open
};
