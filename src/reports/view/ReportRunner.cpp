/*
 * Runs every report query on one worker thread. Each public call wraps its work in a job, and Post
 * queues that job to a ReportWorker living on m_thread. There the job takes the worker's
 * connection, made on first use, does its reading, and queues its answer back to the runner as a
 * signal or a callback. Run records its serial in the kind's m_latest slot, and a job whose slot
 * has since moved on returns before it touches the database. Jobs run one at a time in the order
 * posted, so the destructor's quit job ends the thread only after every job posted before it.
 */
#include "reports/view/ReportRunner.h"

#include "db/CorrectiveActions.h"
#include "db/W32Database.h"
#include "reports/core/ReportActions.h"
#include "reports/core/ReportKinds.h"

#include <QMetaObject>

// Any non-empty server name wins; the file is used only when m_strServer is empty.
bool ConnectReports(CW32Database& db, const ReportDatabase& database) {
    return database.m_strServer.isEmpty() ? db.ConnectFile(false, database.m_strFile)
                                          : db.ConnectServer(false, database.m_strServer);
}

// Lives on the runner's thread; the connection is made, used and dropped there, as Qt's SQL
// connections must stay on one thread.
class ReportWorker : public QObject {
public:
    explicit ReportWorker(const ReportDatabase& database) : m_database(database) {}

    // The connection, made on first use; null with the reason in `error`.
    CW32Database* Connection(QString& error) {
        // A connection that has dropped is replaced rather than reused.
        if (m_db && m_db->IsConnected()) return m_db.get();
        m_db = std::make_unique<CW32Database>();
        if (ConnectReports(*m_db, m_database)) return m_db.get();
        // The reason is read before the object goes, and m_db is left null so the next job tries
        // to connect again.
        error = m_db->LastError();
        m_db.reset();
        return nullptr;
    }
    // Called from the destructor's last job, so the connection is dropped on the thread that made
    // it.
    void Close() { m_db.reset(); }

private:
    ReportDatabase m_database;
    // Null until a job first needs it, and again after a failed connect or Close.
    std::unique_ptr<CW32Database> m_db;
};

namespace {
int KindIndex(ReportKind kind) {
    return static_cast<int>(kind);
}

// Fills `names` with the first three values of each distinct row; a failed query leaves `names` as
// it was and only sets `error`.
bool ReadNames(CW32Database& db, ReportNames& names, QString& error) {
    std::vector<CW32DatabaseRecord> rows;
    if (!db.QueryData(rows,
                      QStringLiteral("SELECT DISTINCT \"Site\", \"Location\", \"Protocol\" FROM "
                                     "\"Results\" WHERE \"UID\" <> 0"))) {
        error = QObject::tr("The Results table could not be read: %1").arg(db.LastError());
        return false;
    }
    names.reserve(qsizetype(rows.size()));
    for (const CW32DatabaseRecord& row : rows)
        names << row.GetValues().mid(0, 3);
    return true;
}
} // namespace

ReportRunner::ReportRunner(const ReportDatabase& database, QObject* parent)
    : QObject(parent), m_pWorker(new ReportWorker(database)) {
    m_thread.setObjectName(QStringLiteral("reports"));
    // The worker is moved before the thread starts, so none of its events is ever handled on this
    // thread.
    m_pWorker->moveToThread(&m_thread);
    m_thread.start();
}

// Every Run job still queued then finds that its serial no longer matches, and it returns without
// querying; LoadNames and Call jobs already queued still run.
ReportRunner::~ReportRunner() {
    for (std::atomic<int>& latest : m_latest)
        latest = -1; // the queued requests are skipped
    Post([](ReportWorker& worker) {
        worker.Close();
        QThread::currentThread()->quit();
    });
    // Blocks until the quit job has run, which makes it valid to delete the worker afterwards and
    // for jobs to have used `this`.
    m_thread.wait();
    delete m_pWorker;
}

void ReportRunner::Post(std::function<void(ReportWorker&)> job) {
    ReportWorker* worker = m_pWorker;
    QMetaObject::invokeMethod(
        worker, [worker, job = std::move(job)] { job(*worker); }, Qt::QueuedConnection);
}

int ReportRunner::Run(ReportKind kind, const ReportOptions& options) {
    // m_nSerial is touched only on the calling thread; the first serial is 1, so neither 0 nor -1
    // ever matches a real request.
    const int serial = ++m_nSerial;
    // The slot is written before the job is posted, so a later request of the same kind overtakes
    // this one even while it waits in the queue. Each kind has its own slot, so a Trend request
    // never cancels a Summary one.
    m_latest[size_t(KindIndex(kind))] = serial;
    std::atomic<int>* latest = &m_latest[size_t(KindIndex(kind))];
    Post([this, serial, kind, options, latest](ReportWorker& worker) {
        if (latest->load() != serial) return; // overtaken before it started
        auto table = std::make_shared<ReportTable>();
        QString error;
        if (CW32Database* db = worker.Connection(error))
            if (MakeReport(*db, kind, options, *table, &error) && kind == ReportKind::Failures) {
                std::vector<CorrectiveAction> actions;
                if (ReadFailureActions(*db, *table, actions, &error))
                    AddLatestActions(*table, actions);
            }
        // The runner outlives every job: it waits for the thread before it goes.
        QMetaObject::invokeMethod(
            this,
            [this, serial, kind, table, error] { emit ReportReady(serial, kind, table, error); },
            Qt::QueuedConnection);
    });
    return serial;
}

void ReportRunner::LoadNames() {
    // Names carry no serial: every call is answered, with an empty list and the reason when the
    // connection or the query fails.
    Post([this](ReportWorker& worker) {
        ReportNames names;
        QString error;
        if (CW32Database* db = worker.Connection(error)) ReadNames(*db, names, error);
        QMetaObject::invokeMethod(
            this, [this, names, error] { emit NamesReady(names, error); }, Qt::QueuedConnection);
    });
}

void ReportRunner::Call(std::function<QString(CW32Database&)> job,
                        std::function<void(QString)> done) {
    // `done` runs back on the runner's thread through a queued call; when no connection can be
    // made, `job` never runs and `done` gets the connection's reason.
    Post([this, job = std::move(job), done = std::move(done)](ReportWorker& worker) {
        QString error;
        if (CW32Database* db = worker.Connection(error)) error = job(*db);
        QMetaObject::invokeMethod(
            this, [done, error] { done(error); }, Qt::QueuedConnection);
    });
}
