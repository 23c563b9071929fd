#pragma once
// Helpers for driving real dialogs: act on the next modal window from the event loop that
// runs it, and find controls by object name.
#include <QApplication>
#include <QElapsedTimer>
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

// Runs `act` as soon as the event loop turns (from inside a nested wait).
inline void Soon(std::function<void()> act) {
    QTimer::singleShot(0, act);
}
