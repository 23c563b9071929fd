// The synchronisation run, the recording of its time, and the time setting of every Unit.
#include "platform/W32Progress.h"
#include "platform/W32Wait.h"
#include "unit/ops/UnitComms.h"
#include "unit/ops/UnitRecords.h"

bool CUnitComms::SynchroniseUnits() {
    if (!HasUnits()) return false;
    // Two runs at once (the window and a timer, say) would both take the same results. A
    // database file is synchronised by one run at a time; on a server each Unit is locked there
    // on its own, so several PCs work on different Units at once.
    if (!m_db.OnServer() && m_syncLock.IsAlreadyRunning(QStringLiteral("pq47-sync")))
        return ReportFailure(QStringLiteral("Another synchronisation is already running.\n\n"
                                            "Please try again when it has finished."));
    m_progress.SetTitle(QStringLiteral("Synchronising Unit Data..."));
    m_progress.SetLine(0, QStringLiteral("Scanning for Units..."));
    m_progress.SetRange(0, 7 * int(m_devices.size()));
    m_progress.Show();
    m_progress.Pause(500);

    using Stage = bool (CUnitComms::*)();
    static const Stage kStages[] = {
        &CUnitComms::UploadResults,         &CUnitComms::CheckSoftwareUpdate,
        &CUnitComms::ConfigureUnitSettings, &CUnitComms::UpdateUnitProtocols,
        &CUnitComms::UpdateUnitUsers,       &CUnitComms::UpdateUnitWorkList,
        &CUnitComms::RecordSyncTime};

    bool success = true;
    for (int i = 0; i < m_devices.size() && !W32QuitRequested(); ++i) {
        std::unique_ptr<CW32Database> unitLock;
        if (m_db.OnServer()) {
            const int taken = TakeServerUnit(i, unitLock);
            if (taken < 0) success = false;
            if (taken <= 0) continue;
        }
        if (!OpenUnit(i, true)) {
            ReportEvent(m_bDatabaseFailed
                            ? QStringLiteral("Failed to record the Unit in the database")
                            : QStringLiteral("Failed to communicate with unit"));
            success = false;
            continue;
        }
        bool done = false;
        if (m_versions.m_wFirmware < 100) {
            if (CheckSoftwareUpdate())
                ReportFailure(QStringLiteral("Upgraded Complete - Please Sync again..."), false);
        } else {
            done = true;
            for (Stage stage : kStages) {
                const bool passed = (this->*stage)();
                m_progress.Step(0);
                if (!passed) {
                    done = false;
                    break;
                }
            }
        }
        if (done) {
            m_progress.SetLine(1, QStringLiteral("Complete"));
        } else {
            ReportEvent(QStringLiteral("Failed to fully synchronise"));
            success = false;
        }
        m_progress.Fill(1);
        CloseUnit();
    }
    // What a stage cut short by the quit left undone is picked up by the next run.
    if (W32QuitRequested())
        success = ReportFailure(QStringLiteral("Synchronisation interrupted."), false);
    if (success) {
        m_progress.SetLine(0, QStringLiteral("Synchronisation Complete"));
        m_progress.Finish(QStringLiteral("Successfully completed."), false, 0);
    } else {
        m_progress.Finish(m_strLastError, true, 0);
    }
    return success;
}

// Another PC may hold this Unit: it is left to that PC (0). Otherwise the tables this PC is about
// to change for the Unit are read again, with whatever other PCs saved since (1; -1 when that
// fails).
int CUnitComms::TakeServerUnit(int index, std::unique_ptr<CW32Database>& lock) {
    const CQ47CommsDevice& device = m_devices[index];
    lock = m_db.LockOnServer(QStringLiteral("unit ") + device.m_strName);
    if (!lock) {
        m_progress.AddEvent(
            QStringLiteral("%1: being synchronised by another PC").arg(device.m_strName));
        return 0;
    }
    for (Q47Table table : {TBL_UNITS, TBL_WORKLIST}) {
        if (!m_db.ReReadTable(m_db.Table(table))) {
            m_progress.AddEvent(
                QStringLiteral("%1: the database server cannot be read").arg(device.m_strName));
            return -1;
        }
        if (m_onTableSaved) m_onTableSaved(table);
    }
    return 1;
}

bool CUnitComms::RecordSyncTime() {
    quint8 time[5];
    Q47UnitTime(QDateTime::currentDateTime(), time);
    m_db.Table(TBL_UNITS).SetValue(m_nUnitRow, QStringLiteral("Synced"), Q47StoredTime(time));
    return SaveTable(TBL_UNITS);
}

bool CUnitComms::SendTime() {
    return SetTime(m_db.ReadSetting(QStringLiteral("TimeFormat")),
                   m_db.ReadSetting(QStringLiteral("DateFormat")));
}

bool CUnitComms::SynchroniseTimeAndDate() {
    if (!HasUnits()) return false;
    m_progress.SetTitle(QStringLiteral("Synchronising Unit Time and Date..."));
    m_progress.SetLine(0, QStringLiteral("Connecting..."));
    m_progress.SetRange(0, int(m_devices.size()));
    m_progress.Show();
    bool success = true;
    for (int i = 0; i < m_devices.size() && !W32QuitRequested(); ++i) {
        if (!OpenUnit(i, false)) {
            success = false;
            continue;
        }
        if (!SendTime()) {
            success = ReportFailure(QStringLiteral("Unit communications failure."), false);
            break;
        }
        CloseUnit();
        m_progress.Step(0);
        m_progress.Pause(500);
    }
    m_progress.Fill(0);
    m_progress.SetLine(0, QStringLiteral("Complete"));
    m_progress.Finish(success ? QStringLiteral("Complete") : m_strLastError, !success, 750);
    return success;
}
