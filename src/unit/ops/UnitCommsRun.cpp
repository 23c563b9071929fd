// An operation's own thread. The main thread keeps its event loop meanwhile: it owns the
// database and the person at the screen, and the operation's threads ask it for both.
#include "db/DatabaseOwner.h"
#include "platform/W32MainThread.h"
#include "platform/W32Wait.h"
#include "unit/ops/ProgressRelay.h"
#include "unit/ops/UnitComms.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <utility>

void CUnitComms::Start(Operation operation, std::function<void(bool)> done) {
    if (m_thread) return; // one operation at a time
    m_bResult = false;
    m_thread = QThread::create([this, operation = std::move(operation)] {
        W32SetThreadCancel(&m_cancel);
        m_bResult = operation(*this);
        m_owner.reset(); // the database's writer ends with the run
        W32SetThreadCancel(nullptr);
    });
    m_thread->setParent(m_relay->Context());
    // Queued to the main thread behind everything the run posted there. The thread object goes
    // later: this runs from its own signal.
    QObject::connect(m_thread, &QThread::finished, m_relay->Context(),
                     [this, done = std::move(done)] {
                         QThread* ended = std::exchange(m_thread, nullptr);
                         ended->wait();
                         ended->deleteLater();
                         if (done) done(m_bResult);
                     });
    m_thread->start();
}

bool CUnitComms::Run(Operation operation) {
    QEventLoop loop;
    bool ok = false;
    Start(std::move(operation), [&loop, &ok](bool result) {
        ok = result;
        loop.quit();
    });
    loop.exec();
    return ok;
}

void CUnitComms::EndThread() {
    if (!m_thread) return;
    Cancel();
    QObject::disconnect(m_thread, nullptr, m_relay->Context(), nullptr);
    // The run may be waiting for an answer of this thread; it is given, then the run ends.
    while (!m_thread->wait(QDeadlineTimer(20)))
        QCoreApplication::sendPostedEvents();
    delete std::exchange(m_thread, nullptr);
}
