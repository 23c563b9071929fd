#include "platform/W32Wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMutex>
#include <QTimer>

namespace {
std::atomic<bool> g_quit{false};
thread_local const CW32Cancel* t_cancel = nullptr;
thread_local int t_deferrals = 0;

// Every wait in progress, on any thread, with the cancel its thread obeys.
struct SLoop {
    QEventLoop* loop;
    const CW32Cancel* cancel;
};
QMutex g_loopsMutex;
QList<SLoop> g_loops;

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

// Ends the waits in progress of threads with `cancel`, or every wait when it is null. Posted, so
// a loop about to start takes it too; a loop gone by then drops it.
void EndWaits(const CW32Cancel* cancel) {
    QMutexLocker lock(&g_loopsMutex);
    for (const SLoop& entry : std::as_const(g_loops))
        if (!cancel || entry.cancel == cancel)
            QMetaObject::invokeMethod(
                entry.loop, [loop = entry.loop] { loop->exit(1); }, Qt::QueuedConnection);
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
    EndWaits(nullptr);
    if (QuitHandler()) QuitHandler()();
}

bool W32QuitRequested() {
    if (t_deferrals > 0) return false;
    return g_quit || (t_cancel && t_cancel->IsCancelled());
}
void W32ClearQuit() {
    g_quit = false;
}

CW32QuitDeferral::CW32QuitDeferral() {
    ++t_deferrals;
}

CW32QuitDeferral::~CW32QuitDeferral() {
    --t_deferrals;
}

void CW32Cancel::Cancel() {
    m_bCancelled = true;
    EndWaits(this);
}

void W32SetThreadCancel(const CW32Cancel* cancel) {
    t_cancel = cancel;
}

struct CW32Waiter::Impl {
    QEventLoop* loop = nullptr;
    std::atomic<bool> woken = false;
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
    if (W32QuitRequested()) return false;
    m_pImpl->woken = false;
    if (!QCoreApplication::instance()) {
        return false;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&loop] { loop.exit(0); });
    m_pImpl->loop = &loop;
    {
        QMutexLocker lock(&g_loopsMutex);
        g_loops.append({&loop, t_cancel});
    }
    // A quit or cancel that came before the registration ends it here. One that comes during a
    // deferred closing step ends the loop but not the wait: the step runs to its end.
    const qint64 deadline = W32Millis() + qMax(ms, 0);
    for (qint64 left = deadline - W32Millis();
         !m_pImpl->woken && !W32QuitRequested() && (left > 0 || ms <= 0);
         left = deadline - W32Millis()) {
        timer.start(int(qMax<qint64>(left, 0)));
        loop.exec();
        if (ms <= 0) break;
    }
    {
        QMutexLocker lock(&g_loopsMutex);
        g_loops.removeIf([&loop](const SLoop& entry) { return entry.loop == &loop; });
    }
    m_pImpl->loop = nullptr;
    return !W32QuitRequested() && m_pImpl->woken;
}

bool W32Wait(int ms) {
    if (W32QuitRequested()) return false;
    if (ms < 0 || !QCoreApplication::instance()) {
        if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 0);
        return !W32QuitRequested();
    }
    CW32Waiter waiter;
    waiter.Wait(ms);
    return !W32QuitRequested();
}
