#include "db/DeviceAudit.h"

#include "db/AuditTrail.h"
#include "db/Q47Database.h"
#include "platform/W32MainThread.h"
#include "platform/W32Trace.h"

bool RecordDeviceWork(CQ47Database& db, const DeviceWork& work) {
    AuditEntry entry;
    entry.m_strAction = QLatin1String(work.m_pAction);
    entry.m_strTable = work.m_strTable;
    entry.m_strRecordKey = work.m_strDevice;
    entry.m_strOldValue = work.m_strBefore;
    entry.m_strNewValue = work.m_strOutcome;
    QString error;
    const bool recorded = W32OnMainThread([&] { return db.Record(entry, &error); });
    if (!recorded)
        W32Trace(lcDb, "RecordDeviceWork(): %s of %s not in the audit trail: %s\n", work.m_pAction,
                 qPrintable(work.m_strDevice), qPrintable(error));
    return recorded;
}
