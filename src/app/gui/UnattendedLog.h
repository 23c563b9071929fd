#pragma once
// What an unattended run (/sync) leaves behind for whoever looks afterwards: its lines on
// standard error, as the program's own, and with the time in front in Sync.log of the data
// folder. Qt's own notices (the offscreen platform's, say) are kept off standard error.
#include "platform/W32Progress.h"

#include <QHash>
#include <QString>
#include <memory>

class CUnattendedLog {
public:
    explicit CUnattendedLog(const QString& dataDir);
    static QString FileName() { return QStringLiteral("Sync.log"); }
    const QString& Path() const { return m_strPath; }
    // One line to standard error ("App name: text") and, timestamped, to the log file.
    void Write(const QString& text) const;

private:
    QString m_strPath;
};

// Passes on only the program's own trace categories; everything else Qt would print goes.
void KeepStderrToOwnLines();

// The progress report of /sync: the dialog as ever, and in the log what matters afterwards:
// each Unit's start, its events and the stage it ended at, and the final status.
class CUnattendedProgress : public CW32Progress {
public:
    CUnattendedProgress(std::unique_ptr<CW32Progress> shown, const CUnattendedLog& log);
    ~CUnattendedProgress() override;

    void SetTitle(const QString& text) override;
    void SetLine(int line, const QString& text) override;
    void SetRange(int bar, int n) override { m_pShown->SetRange(bar, n); }
    void Step(int bar, int waitMs = -1) override { m_pShown->Step(bar, waitMs); }
    void SetPos(int bar, int pos) override { m_pShown->SetPos(bar, pos); }
    void Fill(int bar) override { m_pShown->Fill(bar); }
    void AddEvent(const QString& text) override;
    void Show() override { m_pShown->Show(); }
    void Finish(const QString& text, bool failed, int waitMs) override;
    void Pause(int ms) override { m_pShown->Pause(ms); }
    // Each Unit's start and outcome go to the log; its stages and bar to the dialog only.
    void UnitStage(int unit, const QString& name, const QString& stage) override;
    void UnitBar(int unit, int pos, int max) override { m_pShown->UnitBar(unit, pos, max); }
    void UnitOutcome(int unit, const QString& outcome, bool failed) override;
    void SetCancel(CW32Cancel* cancel) override { m_pShown->SetCancel(cancel); }
    void SetNoWaits(bool noWaits) override {
        CW32Progress::SetNoWaits(noWaits);
        m_pShown->SetNoWaits(noWaits);
    }
    void WhenAcknowledged(std::function<void()> then) override {
        m_pShown->WhenAcknowledged(std::move(then));
    }

private:
    // The stage line of the Unit that just ended: "Complete", or where it stopped.
    void WriteStage();

    std::unique_ptr<CW32Progress> m_pShown;
    const CUnattendedLog& m_log;
    QString m_strLine; // line 0 as last written
    QString m_strStage;
    QHash<int, QString> m_units; // the Units started, by their position in the run
};
