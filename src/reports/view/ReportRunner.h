#pragma once
// Runs the reports on a thread of their own over a connection of their own, so a count over a
// million results never freezes the window. Each request gets a serial; a request overtaken by
// a newer one of the same kind before it starts is skipped, and its answer never comes.
#include "reports/core/ReportTable.h"

#include <QObject>
#include <QThread>
#include <array>
#include <atomic>
#include <functional>
#include <memory>

class CW32Database;
class ReportWorker;

// Where the reports read: a server target, or else the SQLite file.
struct ReportDatabase {
    QString m_strServer;
    QString m_strFile;
};

// Connects `db` for reading to where the reports read; false with the database's reason.
bool ConnectReports(CW32Database& db, const ReportDatabase& database);

// The distinct (site, location, protocol) triples of the results, for the pickers.
using ReportNames = QList<QStringList>;

class ReportRunner : public QObject {
    Q_OBJECT
public:
    explicit ReportRunner(const ReportDatabase& database, QObject* parent = nullptr);
    // Waits for a running query to end.
    ~ReportRunner() override;

    // The report's answer comes back through ReportReady with the returned serial.
    int Run(ReportKind kind, const ReportOptions& options);
    // The names come back through NamesReady.
    void LoadNames();
    // Runs `job` with the connection on the thread, then `done` here with the job's answer
    // (empty when it went well, else why not).
    void Call(std::function<QString(CW32Database&)> job, std::function<void(QString)> done);

signals:
    void ReportReady(int serial, ReportKind kind, std::shared_ptr<const ReportTable> table,
                     const QString& error);
    void NamesReady(const ReportNames& names, const QString& error);

private:
    // Posts `job` to the thread; it runs there with the connection.
    void Post(std::function<void(ReportWorker&)> job);

    QThread m_thread;
    ReportWorker* m_pWorker;
    int m_nSerial = 0;
    std::array<std::atomic<int>, 4> m_latest{}; // by kind
};
