#pragma once
// Scheduled synchronisation from the window, as `pq47ctl schedule` offers it: once a day at a
// time, or every so many minutes, hours or days; Enable and Disable, and what is scheduled now
// with the last run's exit status. Without a systemd user manager it shows the crontab line.
#include "app/ScheduleSpec.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;

class CScheduleDlg : public QDialog {
    Q_OBJECT
public:
    // `ctlProgram` is the pq47ctl the timer starts; `dataDir` the folder it synchronises into.
    CScheduleDlg(const QString& ctlProgram, const QString& dataDir, QWidget* parent = nullptr);

private:
    QWidget* BuildWhen();
    QWidget* BuildState();
    QStringList Command() const;
    // The schedule the controls say, or why they say none.
    QString Read(SScheduleSpec& spec) const;
    void Changed();
    void Enable();
    void Disable();
    void ShowState();

    QString m_strCtl;
    QString m_strDataDir;
    bool m_bSystemd;
    QRadioButton* m_daily;
    QRadioButton* m_repeat;
    QTimeEdit* m_at;
    QLineEdit* m_every;
    QLabel* m_problem;
    QLabel* m_state;
    QLabel* m_result;
    QLineEdit* m_cron;
    QLabel* m_cronCaption;
    QPushButton* m_enable;
    QPushButton* m_disable;
};
