#pragma once
// The progress report of pq47ctl: lines on stdout, no pauses (nobody watches an unattended run).
#include "app/CtlProgressBase.h"
#include "app/CtlUnitLines.h"

#include <QString>

class CCtlProgress : public CCtlProgressBase {
public:
    CCtlProgress();
    void SetLine(int line, const QString& text) override;
    void Finish(const QString& text, bool failed, int waitMs) override;
    void Pause(int) override;
    void UnitStage(int unit, const QString& name, const QString& stage) override;
    void UnitBar(int unit, int pos, int max) override;
    void UnitOutcome(int unit, const QString& outcome, bool failed) override;

protected:
    void Print(const QString& line) override;
    void Moved(int before, bool bStep) override;

private:
    QString m_strLine[2];
    CtlUnitLines m_units;
};
