#pragma once
// Helpers for driving real dialogs: act on the next modal window from the event loop that
// runs it, and find controls by object name.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

// Runs `act` with the next modal widget (other than `except`) once it is shown. Gives up
// after a few seconds so a missing dialog fails the test instead of hanging it.
inline void WhenModal(std::function<void(QWidget*)> act, QWidget* except = nullptr) {
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act, except] {
        QWidget* modal = QApplication::activeModalWidget();
        const bool ready = modal && modal != except && modal->isVisible();
        if (!ready && clock->elapsed() < 5000) return;
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (ready) act(modal);
    });
    timer->start();
}

template <typename T> T* Child(QWidget* parent, const char* name) {
    return parent->findChild<T*>(QString::fromLatin1(name));
}

// Saves a picture of the widget when PQ47_SHOTS names a folder (for looking at layouts).
inline void SaveShot(QWidget* widget, const QString& name) {
    const QString dir = qEnvironmentVariable("PQ47_SHOTS");
    if (!dir.isEmpty()) widget->grab().save(dir + "/" + name + ".png");
}

// Runs the event loop until `done` holds or the time is up; whether it held.
template <typename F> bool WaitUntil(F done, int ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QTest::qWait(10);
    }
    return true;
}

// Runs `act` as soon as the event loop turns (from inside a nested wait).
inline void Soon(std::function<void()> act) {
    QTimer::singleShot(0, act);
}

// Answers the modal dialogs a piece of code opens, one step per new dialog, in order. A dialog
// that appears when no step is left is rejected and counted, so a test never hangs on it.
class CModalScript {
public:
    using Step = std::function<void(QWidget*)>;
    CModalScript() {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_timer.start();
    }
    CModalScript& Then(Step step) {
        m_steps.append(std::move(step));
        return *this;
    }
    int Left() const { return m_steps.size(); }
    int m_nUnexpected = 0;

private:
    void Tick() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == m_last.data()) return;
        m_last = modal;
        if (m_steps.isEmpty()) {
            ++m_nUnexpected;
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
            return;
        }
        m_steps.takeFirst()(modal);
    }
    QTimer m_timer;
    QList<Step> m_steps;
    QPointer<QWidget> m_last;
};
