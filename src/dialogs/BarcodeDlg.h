#pragma once
// Barcode Data Pass-through: a scanner that types like a keyboard feeds the barcode text, which
// goes to the chosen USB Unit on request or, in automatic mode, 500 ms after the last key. The
// Unit is spoken to on a thread of its own; the dialog keeps its event loop meanwhile.
#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QTimer>

class QCheckBox;
class QLineEdit;
class QPushButton;

// A drop-down list that says when it is about to drop down, so it can be refreshed first.
class CDropRefreshCombo : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
signals:
    void AboutToDrop();
};

class CBarcodeDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kAutoSendMs = 500;
    static constexpr int kMaxText = 50;

    explicit CBarcodeDlg(QWidget* parent = nullptr);

    bool AcceptsKeys() const { return m_bKeys; }
    bool IsAutomatic() const { return m_bAuto; }
    bool IsManual() const { return m_bManual; }
    QColor FrameColour() const { return m_frame; }
    QColor TextColour() const { return m_text; }
    int SendCount() const { return m_nSent; }

signals:
    // The edit's frame and text colours were drawn anew.
    void Painted(const QColor& frame, const QColor& text);
    // A send is over and the dialog takes the next: the Unit's outcome code, -1 when the port
    // or the Unit failed.
    void SendEnded(int outcome);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void done(int result) override;

private:
    void Refresh();
    void UpdateControls(bool enabled);
    void SetFrame();
    void Paint();
    bool HandleKey(QObject* watched, QKeyEvent* key);
    void AutoSendDue();
    void Send();
    void Sent(int outcome);
    void ReadyAgain(int outcome);
    void Clear();

    QStringList m_units;
    CDropRefreshCombo* m_list;
    QPushButton* m_refresh;
    QLineEdit* m_edit;
    QPushButton* m_clear;
    QPushButton* m_send;
    QCheckBox* m_auto;
    QPushButton* m_close;
    QTimer m_autoSend;
    QColor m_frame = QColor(128, 128, 128);
    QColor m_text = Qt::black;
    bool m_bKeys = false;
    bool m_bAuto = false;
    bool m_bManual = false;
    bool m_bSending = false;
    int m_nSent = 0;
};
