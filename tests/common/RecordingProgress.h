#pragma once
// A progress report that keeps everything it is told, for tests; it never pauses.
#include "platform/W32Progress.h"

#include <QStringList>

class CRecordingProgress : public CW32Progress {
public:
    void SetTitle(const QString& text) override { m_log << "title: " + text; }
    void SetLine(int line, const QString& text) override {
        if (line == 0 || line == 1) m_lines[line] << text;
    }
    void SetRange(int bar, int n) override {
        if (bar != 0 && bar != 1) return;
        // A range of zero or less becomes 1, so Step's clamp always has a positive limit.
        m_range[bar] = n > 0 ? n : 1;
        m_pos[bar] = 0;
    }
    void Step(int bar, int = -1) override {
        if (bar == 0 || bar == 1) m_pos[bar] = qMin(m_pos[bar] + 1, m_range[bar]);
    }
    void SetPos(int bar, int pos) override {
        if (bar == 0 || bar == 1) m_pos[bar] = pos;
    }
    void Fill(int bar) override {
        if (bar == 0 || bar == 1) m_pos[bar] = m_range[bar];
    }
    void AddEvent(const QString& text) override { m_events << text; }
    void Show() override { m_bShown = true; }
    void Finish(const QString& text, bool failed, int waitMs) override {
        m_strStatus = text.section('\n', 0, 0);
        m_bFailed = failed;
        m_bWaitedForOk = waitMs == 0;
        m_bFinished = true;
    }
    void Pause(int) override {}

    QStringList m_log;
    QStringList m_lines[2];
    QStringList m_events;
    int m_range[2] = {1, 1};
    int m_pos[2] = {0, 0};
    bool m_bShown = false;
    bool m_bFinished = false;
    bool m_bFailed = false;
    bool m_bWaitedForOk = false;
    QString m_strStatus;
};
