// Synchronisation of every Unit at once: each on a worker thread of its own, in batches of at
// most the job limit, started and waited for by the run's own thread. Every Unit of a batch
// uploads first (the merges go through the database's owner one at a time); only when all have,
// each gets its configuration, so no Unit is sent a sample of the work list that another has just
// tested.
#include "platform/W32MainThread.h"
#include "platform/W32Progress.h"
#include "platform/W32Wait.h"
#include "unit/ops/ProgressRelay.h"
#include "unit/ops/UnitComms.h"
#include "unit/ops/UnitProgress.h"

#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <algorithm>

struct CUnitComms::SUnitRun {
    int m_nIndex = 0;
    QString m_strName;  // "123456 USB"
    QSemaphore m_go;    // released when every Unit of the batch has uploaded
    bool m_bOk = false; // every stage passed (or the Unit was left to another PC)
    QString m_strError;
    QString m_strStage; // where it was when it ended
    // On a server: the Unit's lock there, taken before the workers start (1 taken, 0 held by
    // another PC, -1 failed).
    std::unique_ptr<CW32Database> m_lock;
    int m_nTaken = 1;
    bool m_bUploaded = false;    // its results are stored and erased: its configuration follows
    bool m_bWorkListRead = true; // on a server: the work list was read again after the merges
};

namespace {
QString UnitName(const CQ47CommsDevice& device) {
    const QString digits = device.m_strName.section('/', -1);
    return QStringLiteral("%1 %2").arg(digits, device.m_nKind == CQ47CommsDevice::kUsb
                                                   ? QStringLiteral("USB")
                                                   : QStringLiteral("Wi-Fi"));
}
} // namespace

bool CUnitComms::SynchroniseUnits() {
    if (!HasUnits()) return false;
    // Two runs at once (the window and a timer, say) would both take the same results. A
    // database file is synchronised by one run at a time; on a server each Unit is locked there
    // on its own, so several PCs work on different Units at once.
    if (!m_db.OnServer() && m_syncLock.IsAlreadyRunning(QStringLiteral("pq47-sync")))
        return ReportFailure(QStringLiteral("Another synchronisation is already running.\n\n"
                                            "Please try again when it has finished."));
    m_progress.SetTitle(QStringLiteral("Synchronising Unit Data..."));
    m_progress.SetLine(0, QStringLiteral("Synchronising %1 Units...").arg(m_devices.size()));
    m_progress.SetRange(0, 7 * int(m_devices.size()));
    m_progress.SetCancel(&m_cancel);
    m_progress.Show();

    Owner(); // one writer of the database for every Unit's session
    std::vector<std::unique_ptr<SUnitRun>> units;
    for (int i = 0; i < m_devices.size(); ++i) {
        units.push_back(std::make_unique<SUnitRun>());
        units.back()->m_nIndex = i;
        units.back()->m_strName = UnitName(m_devices[i]);
    }
    const int jobs = m_nJobs > 0 ? qMin(m_nJobs, kMaxJobs) : kMaxJobs;
    for (size_t first = 0; first < units.size(); first += size_t(jobs)) {
        if (W32QuitRequested() || m_cancel.IsCancelled()) break;
        QList<SUnitRun*> batch;
        for (size_t i = first; i < units.size() && i < first + size_t(jobs); ++i)
            batch << units[i].get();
        SynchroniseBatch(batch);
    }
    QList<SUnitRun*> all;
    for (const auto& unit : units)
        all << unit.get();
    const bool success = FinishRun(all);
    m_progress.SetCancel(nullptr);
    return success;
}

// Runs the batch's workers and waits for them; meanwhile the main thread answers their requests
// and the database's owner takes their merges one at a time.
void CUnitComms::SynchroniseBatch(QList<SUnitRun*>& batch) {
    QMutex mutex;
    qsizetype arrived = 0;
    const auto arrive = [&] {
        QMutexLocker lock(&mutex);
        if (++arrived < batch.size()) return;
        // Other PCs merge meanwhile: the work list is read again after this batch's merges, so
        // a sample that another PC's Unit tested and stored by then is not sent. Only when a
        // Unit goes on to its configuration.
        const bool configures = std::any_of(batch.cbegin(), batch.cend(),
                                            [](const SUnitRun* unit) { return unit->m_bUploaded; });
        const bool read = !m_db.OnServer() || !configures || W32OnMainThread([this] {
            const bool ok = m_db.ReReadTable(m_db.Table(TBL_WORKLIST));
            if (m_onTableSaved) m_onTableSaved(TBL_WORKLIST);
            return ok;
        });
        for (SUnitRun* unit : std::as_const(batch)) {
            unit->m_bWorkListRead = read;
            unit->m_go.release();
        }
    };
    // The tables are read again once for the whole batch, before any worker holds a row of them.
    if (m_db.OnServer())
        W32OnMainThread([&] {
            for (SUnitRun* unit : std::as_const(batch))
                unit->m_nTaken = TakeServerUnit(unit->m_nIndex, unit->m_lock);
        });
    std::vector<std::unique_ptr<QThread>> threads;
    for (SUnitRun* unit : std::as_const(batch)) {
        threads.emplace_back(QThread::create([this, unit, &arrive] { RunUnit(*unit, arrive); }));
        threads.back()->start();
    }
    for (const auto& thread : threads)
        thread->wait();
    // The server's locks are connections of the main thread.
    W32OnMainThread([&] {
        for (SUnitRun* unit : std::as_const(batch))
            unit->m_lock.reset();
    });
}

// On the Unit's worker thread: the session lives and ends here, with the links it opened.
void CUnitComms::RunUnit(SUnitRun& unit, const std::function<void()>& arrived) {
    W32SetThreadCancel(&m_cancel);
    UnitProgress progress(m_progress, m_relay->Context(), unit.m_nIndex, unit.m_strName);
    progress.SetLine(1, QStringLiteral("Connecting..."));
    bool ok = false;
    {
        CUnitComms session(*this, unit.m_nIndex, progress);
        const UploadStep step = session.SyncUpload(unit.m_nTaken);
        unit.m_bUploaded = step == UploadStep::Uploaded;
        arrived();
        unit.m_go.acquire();
        if (step == UploadStep::Uploaded && !unit.m_bWorkListRead)
            session.ReportFailure(
                session.DatabaseFailure(QStringLiteral("Failed to read the sample work list.")));
        ok = step == UploadStep::Skipped || (step == UploadStep::Uploaded && unit.m_bWorkListRead &&
                                             !W32QuitRequested() && session.SyncConfigure());
        if (ok && step == UploadStep::Uploaded) progress.SetLine(1, QStringLiteral("Complete"));
        if (!ok && (step == UploadStep::Uploaded || step == UploadStep::FailedAfterOpen))
            session.ReportEvent(QStringLiteral("Failed to fully synchronise"));
        if (step != UploadStep::Skipped) progress.Fill(1);
        session.CloseUnit();
        unit.m_strError = session.LastError();
    }
    unit.m_strStage = progress.Stage();
    unit.m_bOk = ok;
    progress.Outcome(ok ? QStringLiteral("Complete") : unit.m_strError.section('\n', 0, 0), !ok);
    W32SetThreadCancel(nullptr);
}

CUnitComms::UploadStep CUnitComms::SyncUpload(int taken) {
    if (taken < 0 || W32QuitRequested()) return UploadStep::Failed;
    if (taken == 0) return UploadStep::Skipped;
    if (!OpenUnit(0, true)) {
        ReportEvent(m_bDatabaseFailed ? QStringLiteral("Failed to record the Unit in the database")
                                      : QStringLiteral("Failed to communicate with unit"));
        return UploadStep::OpenFailed;
    }
    if (m_versions.m_wFirmware < 100) {
        if (CheckSoftwareUpdate())
            ReportFailure(QStringLiteral("Upgraded Complete - Please Sync again..."), false);
        return UploadStep::FailedAfterOpen;
    }
    const bool uploaded = UploadResults();
    m_progress.Step(0);
    return uploaded ? UploadStep::Uploaded : UploadStep::FailedAfterOpen;
}

bool CUnitComms::SyncConfigure() {
    using Stage = bool (CUnitComms::*)();
    static const Stage kStages[] = {
        &CUnitComms::CheckSoftwareUpdate, &CUnitComms::ConfigureUnitSettings,
        &CUnitComms::UpdateUnitProtocols, &CUnitComms::UpdateUnitUsers,
        &CUnitComms::UpdateUnitWorkList,  &CUnitComms::RecordSyncTime};
    for (Stage stage : kStages) {
        if (W32QuitRequested()) return false;
        const bool passed = (this->*stage)();
        m_progress.Step(0);
        if (!passed) return false;
    }
    return true;
}

// The summary: each Unit's outcome, and the run's.
bool CUnitComms::FinishRun(const QList<SUnitRun*>& units) {
    const bool interrupted = W32QuitRequested() || m_cancel.IsCancelled();
    bool success = true;
    for (const SUnitRun* unit : units) {
        if (unit->m_bOk) continue;
        success = false;
        if (!unit->m_strError.isEmpty() && !interrupted) m_strLastError = unit->m_strError;
    }
    if (interrupted) {
        // What a stage cut short left undone is picked up by the next run.
        for (const SUnitRun* unit : units) {
            const QString state =
                unit->m_bOk ? QStringLiteral("complete")
                : unit->m_strStage.isEmpty()
                    ? QStringLiteral("not started")
                    : QStringLiteral("interrupted at \"%1\"; what was not saved stays on the Unit")
                          .arg(unit->m_strStage);
            m_progress.AddEvent(QStringLiteral("Unit %1: %2").arg(unit->m_strName, state));
        }
        success = ReportFailure(QStringLiteral("Synchronisation interrupted."), false);
    }
    if (success) {
        m_progress.SetLine(0, QStringLiteral("Synchronisation Complete"));
        m_progress.Finish(QStringLiteral("Successfully completed."), false, 0);
    } else {
        m_progress.Finish(m_strLastError, true, 0);
    }
    return success;
}
