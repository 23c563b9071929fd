#pragma once
// Global Time and Date Format Settings, with a live preview of the chosen formats and
// "Synchronise Now" for the connected Units.
#include <QDialog>
#include <QTimer>
#include <functional>

class CQ47Database;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class CTimeDateDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPreviewMs = 5000;
    explicit CTimeDateDlg(CQ47Database& db, QWidget* parent = nullptr);

    // After the formats are saved: the window shows its dates again.
    std::function<void()> m_onSaved;
    // Synchronise Now's Unit run; by default the time synchronisation over the parent.
    std::function<void()> m_synchronise;

    void accept() override;
    bool PreviewRunning() const { return m_timer.isActive(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Preview();
    void Save();
    void SynchroniseNow();

    CQ47Database& m_db;
    QComboBox* m_time;
    QComboBox* m_date;
    QLineEdit* m_timePreview;
    QLineEdit* m_datePreview;
    QCheckBox* m_timeSync;
    QPushButton* m_syncNow;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QTimer m_timer;
};
