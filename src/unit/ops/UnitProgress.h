#pragma once
// One Unit's progress while several are worked on at once: what its worker reports goes, in
// order, to the run's report on the main thread as that Unit's own line; a new stage is
// reported before the worker goes on, the rest without waiting. Line 0 and the pauses
// belong to the run and are left out; bar 0 is the run's overall bar.
#include "platform/W32Progress.h"

#include <QMutex>
#include <QObject>
#include <QString>

class UnitProgress : public CW32Progress {
public:
    // `context` lives on the main thread; reports still on their way when it is gone are dropped.
    UnitProgress(CW32Progress& target, QObject* context, int unit, const QString& name);

    void SetTitle(const QString&) override {}
    void SetLine(int line, const QString& text) override;
    void SetRange(int bar, int n) override;
    void Step(int bar, int waitMs = -1) override;
    void SetPos(int bar, int pos) override;
    void Fill(int bar) override;
    void AddEvent(const QString& text) override;
    void Show() override {}
    void Finish(const QString&, bool, int) override {}
    void Pause(int) override {}

    void Outcome(const QString& text, bool failed);
    // The stage the Unit is in now (any thread).
    QString Stage() const;

private:
    void PostBar();

    CW32Progress& m_target;
    QObject* m_pContext;
    const int m_nUnit;
    const QString m_strName;
    mutable QMutex m_mutex;
    QString m_strStage;
    int m_nPos = 0;
    int m_nMax = 1;
};
