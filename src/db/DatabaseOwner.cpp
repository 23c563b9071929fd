#include "db/DatabaseOwner.h"

DatabaseOwner::DatabaseOwner(const CQ47Database& opened) {
    m_thread.setObjectName(QStringLiteral("database owner"));
    m_context.moveToThread(&m_thread);
    m_thread.start();
    // Each piece of work connects for its length, as the window's saves do.
    OnThread([&] { m_db = std::make_unique<CQ47Database>(opened, CQ47Database::Side{}); });
}

DatabaseOwner::~DatabaseOwner() {
    // A connection belongs to the thread that made it.
    OnThread([&] { m_db.reset(); });
    m_thread.quit();
    m_thread.wait();
}

void DatabaseOwner::OnThread(const std::function<void()>& work) {
    if (QThread::currentThread() == &m_thread)
        work();
    else
        QMetaObject::invokeMethod(&m_context, work, Qt::BlockingQueuedConnection);
}
