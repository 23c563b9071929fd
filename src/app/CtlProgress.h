#pragma once
// The progress report of pq47ctl: lines on stdout, no pauses (nobody watches an unattended run).
#include "app/CtlProgressBase.h"

#include <QString>

class CCtlProgress : public CCtlProgressBase {
public:
    void SetLine(int line, const QString& text) override;
    void Finish(const QString& text, bool failed, int waitMs) override;
    void Pause(int) override;

protected:
    void Print(const QString& line) override;
    void Moved(int before, bool bStep) override;

private:
    QString m_strLine[2];
};
