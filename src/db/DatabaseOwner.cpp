#include "db/DatabaseOwner.h"

DatabaseOwner::DatabaseOwner(const CQ47Database& opened) {
    m_thread.setObjectName(QStringLiteral("database owner"));
    m_context.moveToThread(&m_thread);
    m_thread.start();
    OnThread([&] {
        m_db = std::make_unique<CQ47Database>(opened, CQ47Database::Side{});
        // One connection for the whole run; a lost one is made again by the next piece of work.
        m_db->OpenConnection(true);
    });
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
