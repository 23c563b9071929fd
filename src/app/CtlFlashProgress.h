#pragma once
// The report of pq47ctl flash: status lines as they come and a bar of the download, redrawn in
// place on a terminal and printed at each tenth of the way otherwise.
#include "app/CtlProgressBase.h"

class CFlashProgress : public CCtlProgressBase {
public:
    CFlashProgress();
    void SetLine(int, const QString& text) override { Print(QStringLiteral("  ") + text); }
    void Pause(int) override {}

protected:
    void Print(const QString& line) override;
    void Ranged() override { EndBar(); }
    void Moved(int, bool) override { Draw(); }

private:
    void Draw();
    void EndBar();

    bool m_bTerminal = false;
    int m_nShown = -1; // percent on screen, -1 when no bar is open
};
