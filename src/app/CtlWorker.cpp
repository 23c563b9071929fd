#include "app/CtlWorker.h"

#include <QEventLoop>
#include <QThread>
#include <memory>

void CtlRunOnWorker(const std::function<void()>& work) {
    QEventLoop loop;
    const std::unique_ptr<QThread> thread(QThread::create(work));
    // Queued behind everything the work posted to this thread.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    thread->start();
    loop.exec();
    thread->wait();
}
