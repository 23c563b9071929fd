#pragma once
// The progress report of pq47ctl: lines on stdout, no pauses (nobody watches an unattended run).
#include "platform/W32Progress.h"

#include <QString>

class CCtlProgress : public CW32Progress {
public:
    void SetTitle(const QString& text) override;
    void SetLine(int line, const QString& text) override;
    void SetRange(int bar, int n) override;
    void Step(int bar, int waitMs = -1) override;
    void SetPos(int bar, int pos) override;
    void Fill(int bar) override;
    void AddEvent(const QString& text) override;
    void Show() override {}
    void Finish(const QString& text, bool failed, int waitMs) override;
    void Pause(int) override;

private:
    int m_nRange[2] = {1, 1};
    int m_nPos[2] = {0, 0};
    QString m_strLine[2];
};
