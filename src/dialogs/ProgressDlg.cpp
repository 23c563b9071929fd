/*
 * Shows the progress of a long operation in a fixed-width top-level dialog: a title strip, two
 * lines with bars, unit lines, an event log, and a status row with Cancel and OK. Widgets start
 * hidden and are revealed on first use, and each change calls Fit to match the height to the
 * layout. A given owner is disabled for the dialog's lifetime, and its window becomes the
 * transient parent. Finish either returns at once or shows OK and waits for Acknowledge; in
 * no-wait mode it returns at once, and WhenAcknowledged defers work until OK.
 */
#include "dialogs/ProgressDlg.h"

#include "dialogs/UnitLinesWidget.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {
constexpr int kWidth = 380; // 246 dialog units of the 8-point dialog font
constexpr int kGap = 18;    // the gap under the title strip, kept below the lowest control
constexpr int kMargin = 18; // left and right margins
constexpr int kBarHeight = 10;

QLabel* MakeLabel(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->hide();
    return label;
}

QProgressBar* MakeBar(QWidget* parent, const QString& name) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setTextVisible(false);
    bar->setFixedHeight(kBarHeight);
    // A range of 0 to 1 keeps the bar determinate, since an empty range makes Qt show a busy
    // indicator.
    bar->setRange(0, 1);
    bar->setValue(0);
    bar->hide();
    return bar;
}
} // namespace

CProgressDlg::CProgressDlg(QWidget* owner, bool unattended)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint), m_owner(owner),
      m_bUnattended(unattended) {
    setObjectName(QStringLiteral("progressDlg"));
    setFixedWidth(kWidth);

    QFont bold = font();
    bold.setBold(true);
    QFont italic = font();
    italic.setItalic(true);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("progressTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFont(bold);
    m_title->setAutoFillBackground(true);
    QPalette strip = m_title->palette();
    strip.setColor(QPalette::Window, Qt::black);
    strip.setColor(QPalette::WindowText, Qt::white);
    m_title->setPalette(strip);
    m_title->setMinimumHeight(29);

    for (int i = 0; i < 2; ++i) {
        m_lines[i] = MakeLabel(this, QStringLiteral("progressLine%1").arg(i));
        m_bars[i] = MakeBar(this, QStringLiteral("progressBar%1").arg(i));
    }
    m_events = MakeLabel(this, QStringLiteral("progressEvents"));
    m_events->setFont(italic);
    m_events->setWordWrap(true);
    m_status = MakeLabel(this, QStringLiteral("progressStatus"));
    m_status->setFont(bold);
    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setObjectName(QStringLiteral("progressOk"));
    m_ok->hide();
    connect(m_ok, &QPushButton::clicked, this, &CProgressDlg::Acknowledge);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("progressCancel"));
    m_cancel->hide();
    connect(m_cancel, &QPushButton::clicked, this, &CProgressDlg::CancelWork);
    m_units = new UnitLinesWidget(this);
    m_units->hide();

    auto* body = new QVBoxLayout;
    body->setContentsMargins(kMargin, kGap, kMargin, kGap);
    body->setSpacing(6);
    for (int i = 0; i < 2; ++i) {
        body->addWidget(m_lines[i]);
        body->addWidget(m_bars[i]);
    }
    body->addWidget(m_units);
    body->addWidget(m_events);
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_cancel);
    statusRow->addWidget(m_ok);
    body->addSpacing(4);
    body->addLayout(statusRow);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_title);
    outer->addLayout(body);
    outer->addStretch(1);
    Fit();

    if (m_owner) {
        // The destructor enables the owner again.
        m_owner->setEnabled(false);
        // Creating the native window now makes windowHandle() non-null for setTransientParent.
        create();
        if (QWidget* top = m_owner->window(); top->windowHandle())
            windowHandle()->setTransientParent(top->windowHandle());
    }
}

CProgressDlg::~CProgressDlg() {
    if (m_owner) m_owner->setEnabled(true);
}

void CProgressDlg::Fit() {
    // Activating first makes the size hint reflect widgets just shown or hidden.
    layout()->activate();
    setFixedHeight(layout()->sizeHint().height());
}

void CProgressDlg::Reveal(QWidget* widget) {
    // isVisibleTo checks visibility relative to the dialog, so it works before the dialog itself
    // is shown.
    if (!widget->isVisibleTo(this)) {
        widget->show();
        Fit();
    }
}

void CProgressDlg::SetTitle(const QString& text) {
    m_title->setText(text);
    setWindowTitle(text);
    Fit();
}

void CProgressDlg::SetLine(int line, const QString& text) {
    if (line != 0 && line != 1) return;
    m_lines[line]->setText(text);
    Reveal(m_lines[line]);
}

void CProgressDlg::SetRange(int bar, int n) {
    if (bar != 0 && bar != 1) return;
    // A count of 0 or less becomes 1, so the bar stays determinate as in MakeBar.
    m_bars[bar]->setRange(0, n > 0 ? n : 1);
    m_bars[bar]->setValue(0);
    Reveal(m_bars[bar]);
    m_bars[bar]->repaint();
    Pause(250);
}

void CProgressDlg::Step(int bar, int waitMs) {
    if (bar != 0 && bar != 1) return;
    QProgressBar* b = m_bars[bar];
    // Clamped, so extra steps leave the bar full. A negative waitMs skips the pause.
    b->setValue(qMin(b->value() + 1, b->maximum()));
    if (waitMs >= 0) Pause(waitMs);
}

void CProgressDlg::SetPos(int bar, int pos) {
    if (bar == 0 || bar == 1) m_bars[bar]->setValue(qBound(0, pos, m_bars[bar]->maximum()));
}

void CProgressDlg::Fill(int bar) {
    if (bar != 0 && bar != 1) return;
    m_bars[bar]->setValue(m_bars[bar]->maximum());
    m_bars[bar]->repaint();
    Pause(500);
}

void CProgressDlg::AddEvent(const QString& text) {
    if (!m_strEvents.isEmpty()) m_strEvents += QLatin1Char('\n');
    // Each event becomes its own line with a » mark in front.
    m_strEvents += QStringLiteral("\u00bb ") + text;
    m_events->setText(m_strEvents);
    m_events->show();
    Fit();
}

void CProgressDlg::Show() {
    if (!m_bNoWaits) W32Wait(-1);
    if (m_owner) {
        const QRect frame = m_owner->window()->frameGeometry();
        // Centres the dialog over the owner's window frame.
        move(frame.center() - rect().center());
    }
    show();
    raise();
    Pause(500);
}

void CProgressDlg::Finish(const QString& text, bool failed, int waitMs) {
    m_cancel->hide();
    // Only the first line of the text is shown in the status row.
    m_status->setText(text.section(QLatin1Char('\n'), 0, 0));
    QPalette colours = m_status->palette();
    colours.setColor(QPalette::WindowText, failed ? QColor(255, 0, 0) : QColor(0, 0, 0));
    m_status->setPalette(colours);
    m_status->show();
    // A non-zero wait or unattended mode finishes without OK. A positive wait pauses that long,
    // and a negative one returns at once.
    if (waitMs != 0 || m_bUnattended) {
        Fit();
        if (waitMs > 0) Pause(waitMs);
        return;
    }
    m_ok->setEnabled(true);
    m_ok->show();
    m_ok->setDefault(true);
    Fit();
    if (!isVisible()) show();
    m_ok->setFocus();
    // Reset so that an earlier acknowledgement cannot end this wait.
    m_bAcknowledged = false;
    m_bWaiting = true;
    // In no-wait mode Finish returns with m_bWaiting still set. Acknowledge later clears it and
    // runs any deferred callback.
    emit awaitingOk();
    if (m_bNoWaits) return; // WhenAcknowledged
    // Waits in spans of up to 60 seconds and rechecks the flag and any quit request after each
    // wake; Acknowledge wakes it early.
    while (!m_bAcknowledged && !W32QuitRequested())
        m_waiter.Wait(60000);
    m_bWaiting = false;
}

void CProgressDlg::Pause(int ms) {
    if (!m_bNoWaits) W32Wait(ms);
}

void CProgressDlg::Acknowledge() {
    // Clicks and Escape are ignored unless OK is being awaited.
    if (!m_bWaiting) return;
    m_ok->setEnabled(false);
    m_bAcknowledged = true;
    // In blocking mode, the loop in Finish clears m_bWaiting itself after it wakes.
    if (m_bNoWaits) m_bWaiting = false;
    m_waiter.Wake();
    // exchange clears m_then before calling it, so the callback runs at most once.
    if (m_then) std::exchange(m_then, nullptr)();
}

void CProgressDlg::WhenAcknowledged(std::function<void()> then) {
    // Runs the callback at once unless OK is shown and not yet pressed.
    if (m_bWaiting && !m_bAcknowledged)
        m_then = std::move(then);
    else
        then();
}

void CProgressDlg::reject() {
    // Escape and closing the window cancel the work while Cancel is shown; otherwise they count as
    // OK.
    if (m_pCancel && m_cancel->isVisible())
        CancelWork();
    else
        Acknowledge();
}

void CProgressDlg::SetCancel(CW32Cancel* cancel) {
    CW32Progress::SetCancel(cancel);
    // Shown whenever a cancel object is set, but disabled if that object was already cancelled.
    m_cancel->setEnabled(cancel && !cancel->IsCancelled());
    m_cancel->setVisible(cancel != nullptr);
    Fit();
}

void CProgressDlg::CancelWork() {
    if (!m_pCancel) return;
    // Only requests cancellation; the status line says so until Finish replaces it.
    m_pCancel->Cancel();
    m_cancel->setEnabled(false);
    m_status->setText(tr("Cancelling..."));
    m_status->show();
    Fit();
}

void CProgressDlg::RevealUnits() {
    // The run's own second line gives way to the lines of its Units.
    m_lines[1]->hide();
    m_bars[1]->hide();
    // Reveal refits only on first show, so the Fit below accounts for the hidden second line and
    // bar.
    Reveal(m_units);
    Fit();
}

void CProgressDlg::UnitStage(int unit, const QString& name, const QString& stage) {
    m_units->SetStage(unit, name, stage);
    RevealUnits();
}

void CProgressDlg::UnitBar(int unit, int pos, int max) {
    m_units->SetBar(unit, pos, max);
    RevealUnits();
}

void CProgressDlg::UnitOutcome(int unit, const QString& outcome, bool failed) {
    m_units->SetOutcome(unit, outcome, failed);
    RevealUnits();
}

void CProgressDlg::closeEvent(QCloseEvent* event) {
    // The operation owns the dialog; closing it only answers the final OK.
    event->ignore();
    reject();
}
