#pragma once
// The report window of long operations: a title strip, two lines each with a bar, an event list
// and a final status with OK. It is modeless and grows as it is filled; its owner is disabled
// while it exists. Every pause runs the event loop, unless the report is driven from a worker
// (NoWaits): then nothing of it waits and the OK is waited for with WhenAcknowledged.
#include "platform/W32Progress.h"
#include "platform/W32Wait.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;
class UnitLinesWidget;

class CProgressDlg : public QDialog, public CW32Progress {
    Q_OBJECT
public:
    // owner may be null. Unattended: Finish never waits for OK.
    explicit CProgressDlg(QWidget* owner, bool unattended = false);
    ~CProgressDlg() override;

    void SetTitle(const QString& text) override;
    void SetLine(int line, const QString& text) override;
    void SetRange(int bar, int n) override;
    void Step(int bar, int waitMs = -1) override;
    void SetPos(int bar, int pos) override;
    void Fill(int bar) override;
    void AddEvent(const QString& text) override;
    void Show() override;
    void Finish(const QString& text, bool failed, int waitMs) override;
    void Pause(int ms) override;
    void UnitStage(int unit, const QString& name, const QString& stage) override;
    void UnitBar(int unit, int pos, int max) override;
    void UnitOutcome(int unit, const QString& outcome, bool failed) override;
    void SetCancel(CW32Cancel* cancel) override;
    void WhenAcknowledged(std::function<void()> then) override;

    QString EventText() const { return m_strEvents; }

signals:
    // The final status is shown and waits for OK.
    void awaitingOk();

protected:
    // Escape and the close box cancel the work while it runs, then end the final wait.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Reveal(QWidget* widget);
    void Fit();
    void Acknowledge();
    void CancelWork();
    void RevealUnits();

    QPointer<QWidget> m_owner;
    bool m_bUnattended;
    QLabel* m_title;
    QLabel* m_lines[2];
    QProgressBar* m_bars[2];
    QLabel* m_events;
    QLabel* m_status;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    UnitLinesWidget* m_units;
    QString m_strEvents;
    bool m_bWaiting = false;
    bool m_bAcknowledged = false;
    CW32Waiter m_waiter;
    std::function<void()> m_then; // what waits for the OK of a report driven from a worker
};
