/*
 * Feeds keyboard-style scanner input into the barcode edit and passes it to the USB Unit picked in
 * the list. Every key press on the dialog or its children reaches HandleKey through the event
 * filter; UpdateControls derives the key, automatic and manual flags that HandleKey, Send and
 * AutoSendDue obey. A send disables the controls, runs PassUnitBarcode on a self-deleting thread,
 * then Sent shows the outcome colour and ReadyAgain restores the controls and emits SendEnded.
 * SetFrame and Paint keep the edit's frame colour in step with whether Units are listed and
 * whether the window is active.
 */
#include "dialogs/BarcodeDlg.h"

#include "unit/ops/UnitBarcode.h"
#include "unit/protocol/Q47CommsRouter.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <memory>

void CDropRefreshCombo::showPopup() {
    emit AboutToDrop();
    QComboBox::showPopup();
}

namespace {
QPushButton* MakeButton(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false); // a scanner's Enter must not press anything
    return button;
}

bool IsPrintable(const QString& text) {
    // Only a single printable character counts, so Enter, Tab, arrows and multi-character key
    // texts go the non-printable way in HandleKey.
    return text.size() == 1 && text[0].isPrint();
}
} // namespace

CBarcodeDlg::CBarcodeDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("barcodeDlg"));
    setWindowTitle(tr("Barcode Data Pass-through"));
    m_list = new CDropRefreshCombo(this);
    m_list->setObjectName(QStringLiteral("targetUnit"));
    m_list->setMinimumWidth(170);
    m_refresh = MakeButton(tr("Refresh"), "refresh", this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("barcodeText"));
    m_edit->setMaxLength(kMaxText);
    m_clear = MakeButton(tr("X"), "clearText", this);
    m_clear->setToolTip(tr("Clear"));
    m_send = MakeButton(tr("Send"), "send", this);
    m_auto = new QCheckBox(tr("Auto Send Barcode Data"), this);
    m_auto->setObjectName(QStringLiteral("autoSend"));
    m_auto->setChecked(true);
    m_close = MakeButton(tr("Close"), "close", this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Target Unit#:"), this), 0, 0);
    grid->addWidget(m_list, 0, 1, 1, 2);
    grid->addWidget(m_refresh, 0, 3);
    grid->addWidget(new QLabel(tr("Barcode Data:"), this), 1, 0);
    grid->addWidget(m_edit, 1, 1);
    grid->addWidget(m_clear, 1, 2);
    grid->addWidget(m_send, 1, 3);
    grid->addWidget(m_auto, 2, 1, 1, 2);
    grid->addWidget(m_close, 2, 3);
    grid->setColumnStretch(1, 1);
    m_edit->setMinimumWidth(260);

    m_autoSend.setSingleShot(true);
    m_autoSend.setInterval(kAutoSendMs);
    connect(&m_autoSend, &QTimer::timeout, this, &CBarcodeDlg::AutoSendDue);
    connect(m_list, &CDropRefreshCombo::AboutToDrop, this, &CBarcodeDlg::Refresh);
    // Opening the popup emits AboutToDrop, so the Refresh button and a drop-down both reload the
    // Unit list before it is shown.
    connect(m_refresh, &QPushButton::clicked, m_list, &QComboBox::showPopup);
    connect(m_clear, &QPushButton::clicked, this, &CBarcodeDlg::Clear);
    connect(m_send, &QPushButton::clicked, this, [this] {
        if (!m_edit->text().isEmpty()) Send();
    });
    connect(m_auto, &QCheckBox::toggled, this, [this] {
        UpdateControls(true);
        // When automatic mode is switched on, text already typed is sent at once.
        AutoSendDue();
    });
    connect(m_edit, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_send->setEnabled(m_bManual && !text.isEmpty()); });
    connect(m_close, &QPushButton::clicked, this, &CBarcodeDlg::reject);
    // Only widgets existing now get the filter; the dialog itself is added so keys with no focused
    // child are seen too.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    installEventFilter(this);
    Refresh();
}

void CBarcodeDlg::Refresh() {
    const QString selected = m_list->currentText();
    QStringList units;
    CQ47CommsRouter::ListUsbUnits(units, true);
    m_units = units;
    // Silences the combo while it is emptied and refilled so the clearing does not report a change
    // of selection.
    const QSignalBlocker block(m_list);
    m_list->clear();
    m_list->addItems(m_units);
    // The previous Unit stays chosen if it is still listed; otherwise indexOf gives -1 and the
    // first entry is taken.
    m_list->setCurrentIndex(qMax(0, m_units.indexOf(selected)));
    UpdateControls(true);
}

void CBarcodeDlg::UpdateControls(bool enabled) {
    const bool listed = !m_units.isEmpty();
    m_bKeys = enabled && listed;
    // Automatic mode does not depend on enabled, so during a send the keys are still swallowed as
    // automatic, while m_bKeys stops them from being added.
    m_bAuto = listed && m_auto->isChecked();
    m_bManual = enabled && listed && !m_auto->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(m_refresh), static_cast<QWidget*>(m_clear),
                       static_cast<QWidget*>(m_close)})
        w->setEnabled(enabled);
    m_edit->setEnabled(listed);
    // Outside manual mode the edit only receives text that HandleKey appends.
    m_edit->setReadOnly(!m_bManual);
    m_send->setEnabled(m_bManual && !m_edit->text().isEmpty());
    SetFrame();
}

void CBarcodeDlg::SetFrame() {
    if (m_units.isEmpty()) {
        m_frame = QColor(128, 128, 128);
    } else if (isActiveWindow()) {
        m_frame = QColor(0, 128, 0);
    } else {
        // A scanner's keys would go to another window: draw attention to this one.
        if (isVisible()) QApplication::alert(this, 4 * 250);
        m_frame = QColor(255, 0, 0);
    }
    Paint();
}

void CBarcodeDlg::Paint() {
    // The style sheet is scoped to the edit's object name so it does not cascade to other widgets.
    m_edit->setStyleSheet(QStringLiteral("QLineEdit#barcodeText { border: 2px solid %1; "
                                         "color: %2; padding: 2px; }")
                              .arg(m_frame.name(), m_text.name()));
    emit Painted(m_frame, m_text);
}

void CBarcodeDlg::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) SetFrame();
    QDialog::changeEvent(event);
}

bool CBarcodeDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress)
        return HandleKey(watched, static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

bool CBarcodeDlg::HandleKey(QObject* watched, QKeyEvent* key) {
    const QString text = key->text();
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (!IsPrintable(text)) return m_bAuto && enter; // a scanner's closing Enter does nothing
    // Printable keys with no Unit listed, or during a send, are swallowed.
    if (!m_bKeys) return true;
    if (m_bAuto) {
        if (m_edit->text().size() < kMaxText) m_edit->setText(m_edit->text() + text);
        // Every key restarts the single-shot timer, so the send happens kAutoSendMs after the last
        // key; characters past kMaxText are dropped but still restart it.
        m_autoSend.start();
        return true;
    }
    // In manual mode an ASCII key typed while a button or the list has focus is moved to the edit
    // as a copy, because the original is consumed by returning true; keys typed in the edit fall
    // through to normal handling.
    if (m_bManual && watched != m_edit && text[0].unicode() < 128) {
        m_edit->setFocus();
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), text);
        QCoreApplication::sendEvent(m_edit, &copy);
        return true;
    }
    return false;
}

void CBarcodeDlg::AutoSendDue() {
    m_autoSend.stop();
    if (m_bAuto && !m_edit->text().isEmpty()) Send();
}

void CBarcodeDlg::Send() {
    // A second send while one is running, or with no Unit listed, does nothing.
    if (m_bSending || m_units.isEmpty()) return;
    m_bSending = true;
    UpdateControls(false);
    m_text = QColor(0, 0, 255);
    Paint();
    // Counts attempts, whatever their outcome.
    ++m_nSent;
    // The thread carries copies only and goes by itself: the dialog may be gone when it ends.
    auto outcome = std::make_shared<int>(-1);
    QThread* sender =
        QThread::create([outcome, unit = m_list->currentText(), text = m_edit->text()] {
            *outcome = PassUnitBarcode(unit, text);
        });
    connect(sender, &QThread::finished, sender, &QObject::deleteLater);
    // With this as context the handler runs in the dialog's thread and is dropped if the dialog is
    // destroyed first.
    connect(sender, &QThread::finished, this, [this, outcome] { Sent(*outcome); });
    sender->start();
}

// The outcome's colour stays for a moment before the edit is cleared for the next barcode.
void CBarcodeDlg::Sent(int outcome) {
    // A failure skips the coloured pause and makes the dialog ready at once, leaving the text in
    // the edit.
    if (outcome < 0) {
        ReadyAgain(outcome);
        return;
    }
    // Code 0 gives green text, any other code red.
    m_text = outcome == 0 ? QColor(0, 128, 0) : QColor(255, 0, 0);
    Paint();
    QTimer::singleShot(500, this, [this, outcome] {
        m_edit->clear();
        ReadyAgain(outcome);
    });
}

void CBarcodeDlg::ReadyAgain(int outcome) {
    m_text = Qt::black;
    m_bSending = false;
    UpdateControls(true);
    emit SendEnded(outcome);
}

void CBarcodeDlg::Clear() {
    m_edit->clear();
    m_text = Qt::black;
    UpdateControls(true);
}

void CBarcodeDlg::done(int result) {
    if (m_bSending) return; // the Unit is being spoken to; close when it has answered
    // Stops a pending automatic send from firing after the dialog has closed.
    m_autoSend.stop();
    QDialog::done(result);
}
