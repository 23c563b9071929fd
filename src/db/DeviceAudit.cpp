/*
 * Turns work on devices into audit entries and writes them, either on the main thread or through a
 * DatabaseOwner's thread, and traces each entry that could not be written.
 */
#include "db/DeviceAudit.h"

#include "db/AuditTrail.h"
#include "db/DatabaseOwner.h"
#include "db/Q47Database.h"
#include "platform/W32MainThread.h"
#include "platform/W32Trace.h"

namespace {
// Maps the action, the device as record key, the versions before as old value and the outcome as
// new value.
AuditEntry Entry(const DeviceWork& work) {
    AuditEntry entry;
    entry.m_strAction = QLatin1String(work.m_pAction);
    entry.m_strTable = work.m_strTable;
    entry.m_strRecordKey = work.m_strDevice;
    entry.m_strOldValue = work.m_strBefore;
    entry.m_strNewValue = work.m_strOutcome;
    return entry;
}

bool Traced(bool recorded, const DeviceWork& work, const QString& error) {
    if (!recorded)
        W32Trace(lcDb, "RecordDeviceWork(): %s of %s not in the audit trail: %s\n", work.m_pAction,
                 qPrintable(work.m_strDevice), qPrintable(error));
    return recorded;
}
} // namespace

bool RecordDeviceWork(CQ47Database& db, const DeviceWork& work) {
    QString error;
    // error is filled in on the main thread and read here only after the call has returned.
    return Traced(W32OnMainThread([&] { return db.Record(Entry(work), &error); }), work, error);
}

bool RecordDeviceWork(DatabaseOwner& owner, const DeviceWork& work) {
    QString error;
    return Traced(owner.Run([&](CQ47Database& db) { return db.Record(Entry(work), &error); }), work,
                  error);
}
