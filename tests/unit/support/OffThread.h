#pragma once
// The Unit's link waits as a worker does, blocking its thread, while the peers of these tests
// answer from the test's own event loop: the link's side runs on a thread of its own and the
// test's loop turns until it is done. What it returns is read after its thread ended.
#include <QEventLoop>
#include <QThread>
#include <memory>
#include <type_traits>

template <typename F> auto OffThread(F&& work) -> std::invoke_result_t<F> {
    using Result = std::invoke_result_t<F>;
    QEventLoop loop;
    const auto run = [&loop](auto body) {
        std::unique_ptr<QThread> thread(QThread::create(body));
        QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
        thread->start();
        loop.exec();
        thread->wait();
    };
    if constexpr (std::is_void_v<Result>) {
        run([&] { work(); });
    } else {
        Result result{};
        run([&] { result = work(); });
        return result;
    }
}
