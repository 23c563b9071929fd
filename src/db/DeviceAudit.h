#pragma once
// Entries of the audit trail for work done on a device rather than on the tables: the
// configuration sent to a Unit, a Unit's software updated, firmware downloaded to a
// microcontroller. Each entry is written in a transaction of its own.
#include "db/AuditTrail.h"

#include <QString>

class CQ47Database;
class DatabaseOwner;

struct DeviceWork {
    const char* m_pAction; // Audit::kConfigSent, kSoftwareUpdate or kFirmwareDownload
    QString m_strDevice;   // the Unit's serial number, or the part and the port
    QString m_strTable;    // the table whose records went to the device; empty for software
    QString m_strBefore;   // the versions before, where known
    QString m_strOutcome;  // what the device holds now, or how the work failed
};

// False (and a trace) when the entry could not be written; the work itself is done by then.
// Callable from a worker thread: the entry is written on the main thread.
bool RecordDeviceWork(CQ47Database& db, const DeviceWork& work);
// The same through the owner's connection, from any thread but the owner's.
bool RecordDeviceWork(DatabaseOwner& owner, const DeviceWork& work);
