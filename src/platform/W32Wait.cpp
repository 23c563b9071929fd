#include "platform/W32Wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace {
bool g_quit = false;
QList<QEventLoop*> g_loops;

const QElapsedTimer& Clock() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock;
}

std::function<void()>& QuitHandler() {
    static std::function<void()> handler;
    return handler;
}
} // namespace

qint64 W32Millis() {
    return Clock().elapsed();
}

void W32SetQuitHandler(std::function<void()> handler) {
    QuitHandler() = std::move(handler);
}

void W32RequestQuit() {
    g_quit = true;
    for (QEventLoop* loop : g_loops)
        loop->exit(1);
    if (QuitHandler()) QuitHandler()();
}

bool W32QuitRequested() {
    return g_quit;
}
void W32ClearQuit() {
    g_quit = false;
}

CW32QuitDeferral::CW32QuitDeferral() : m_bQuit(g_quit) {
    g_quit = false;
}

CW32QuitDeferral::~CW32QuitDeferral() {
    g_quit = g_quit || m_bQuit;
}

struct CW32Waiter::Impl {
    QEventLoop* loop = nullptr;
    bool woken = false;
};

CW32Waiter::CW32Waiter() : m_pImpl(new Impl) {}
CW32Waiter::~CW32Waiter() {
    delete m_pImpl;
}

void CW32Waiter::Wake() {
    m_pImpl->woken = true;
    if (m_pImpl->loop) m_pImpl->loop->exit(0);
}

bool CW32Waiter::Wait(int ms) {
    if (g_quit) return false;
    m_pImpl->woken = false;
    if (!QCoreApplication::instance()) {
        return false;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&loop] { loop.exit(0); });
    timer.start(qMax(ms, 0));
    m_pImpl->loop = &loop;
    g_loops.append(&loop);
    loop.exec();
    g_loops.removeOne(&loop);
    m_pImpl->loop = nullptr;
    return !g_quit && m_pImpl->woken;
}

bool W32Wait(int ms) {
    if (g_quit) return false;
    if (ms < 0 || !QCoreApplication::instance()) {
        if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 0);
        return !g_quit;
    }
    CW32Waiter waiter;
    waiter.Wait(ms);
    return !g_quit;
}
