// A Unit taken on the server, the recording of its synchronisation, and the time setting of
// every Unit.
#include "platform/W32MainThread.h"
#include "platform/W32Progress.h"
#include "platform/W32Wait.h"
#include "unit/ops/UnitComms.h"
#include "unit/ops/UnitRecords.h"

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
    return SaveUnitRow([&](CW32DatabaseTable& row) {
        row.SetValue(0, QStringLiteral("Synced"), Q47StoredTime(time));
    });
}

bool CUnitComms::SendTime() {
    return SetTime(Setting(QStringLiteral("TimeFormat")), Setting(QStringLiteral("DateFormat")));
}

bool CUnitComms::SynchroniseTimeAndDate() {
    if (!HasUnits()) return false;
    m_progress.SetTitle(QStringLiteral("Synchronising Unit Time and Date..."));
    m_progress.SetLine(0, QStringLiteral("Connecting..."));
    m_progress.SetRange(0, int(m_devices.size()));
    m_progress.Show();
    bool success = true;
    for (int i = 0; i < m_devices.size() && !W32QuitRequested(); ++i) {
        // The Unit's link belongs to the thread that talks over it: a session made here.
        CUnitComms unit(*this, i, m_progress);
        if (!unit.OpenUnit(0, false)) {
            m_strLastError = unit.LastError();
            success = false;
            continue;
        }
        if (!unit.SendTime()) {
            success = ReportFailure(QStringLiteral("Unit communications failure."), false);
            break;
        }
        unit.CloseUnit();
        m_progress.Step(0);
        m_progress.Pause(500);
    }
    m_progress.Fill(0);
    m_progress.SetLine(0, QStringLiteral("Complete"));
    m_progress.Finish(success ? QStringLiteral("Complete") : m_strLastError, !success, 750);
    return success;
}
