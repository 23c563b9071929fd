#pragma once
// Work that belongs to the main thread (the person at the screen, the database's one owner) asked
// for from a worker thread: the worker waits for the answer. On the main thread, or without an
// application, the work runs at once.
#include <QCoreApplication>
#include <QThread>
#include <type_traits>

inline bool W32OnMainThreadNow() {
    return !QCoreApplication::instance() ||
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

template <typename F> auto W32OnMainThread(F&& work) -> std::invoke_result_t<F> {
    using Result = std::invoke_result_t<F>;
    if (W32OnMainThreadNow()) return work();
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&work] { work(); }, Qt::BlockingQueuedConnection);
    } else {
        Result result{};
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { result = work(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

// Runs `work` on the thread of `context` later, unless `context` is gone by then; never waits.
template <typename F> void W32PostTo(QObject* context, F&& work) {
    QMetaObject::invokeMethod(context, std::forward<F>(work), Qt::QueuedConnection);
}
