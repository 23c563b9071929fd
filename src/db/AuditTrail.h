#pragma once
// The audit trail: an append-only table whose entries are chained by SHA-256, so that an entry
// edited, removed, inserted or moved shows. Entries are appended inside the caller's transaction
// when it has one; the sequence number and the previous hash are read under the writer's lock
// (a file's write lock, a server-wide advisory lock), so concurrent writers make one chain.
#include "db/AuditEntry.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>
#include <functional>
#include <vector>

class CW32Database;

namespace Audit {
// Actions written by the program.
inline constexpr const char* kAdd = "add";
inline constexpr const char* kChange = "change";
inline constexpr const char* kDelete = "delete";
inline constexpr const char* kMerge = "merge results";
// Work done on a device (db/DeviceAudit.h).
inline constexpr const char* kConfigSent = "configuration sent";
inline constexpr const char* kSoftwareUpdate = "software update";
inline constexpr const char* kFirmwareDownload = "firmware download";
} // namespace Audit

// The columns in the chain's order; the hash covers all but the last (Hash itself).
QStringList AuditColumns();
// The same quoted for SQL, separated by commas.
QString AuditColumnList();
// The entry's values in the order of AuditColumns(), Hash last.
QStringList AuditRow(const AuditEntry& entry);
// The fixed serialisation: for each field from Seq to Reason, its UTF-8 length in decimal,
// ':', its UTF-8 bytes and ','. The entry's hash is SHA-256 over the previous entry's hash
// (hex; empty before the first entry) followed by this.
QByteArray AuditSerialise(const AuditEntry& entry);
QString AuditHash(const QString& previousHash, const AuditEntry& entry);

// The logged-in application user that entries of this process name; empty when none.
void SetAuditAppUser(const QString& user);
// Who writes entries, from where, with what program, and when: the same for a batch.
struct AuditOrigin {
    QString m_strTime, m_strOsUser, m_strAppUser, m_strHost, m_strProgram;
};
AuditOrigin CurrentAuditOrigin();
// Fills who, where, with what program and when, where the entry leaves them empty.
void AuditStamp(AuditEntry& entry, const AuditOrigin& origin);
void AuditStamp(AuditEntry& entry);

// Creates the trail (and the corrective actions beside it) in a database made before them;
// on a file also the triggers that refuse UPDATE and DELETE.
bool EnsureAuditTables(CW32Database& db, QString* error);
// Creates them whether or not they exist (each statement keeps what is there).
bool CreateAuditTables(CW32Database& db, QString* error);
// On a server: the triggers that refuse changes to the tables made from the template.
bool GuardAuditTables(CW32Database& db);
// Appends the entries in order, numbering and chaining them; within the caller's transaction
// when there is one, else in one of its own. Nothing is appended when it fails.
bool AppendAuditEntries(CW32Database& db, std::vector<AuditEntry>& entries, QString* error);
bool AppendAuditEntry(CW32Database& db, const AuditEntry& entry, QString* error);
// Takes the trail's writer lock for the caller's transaction (a server's advisory lock; a
// file's write transaction is the lock itself).
bool LockAuditTrail(CW32Database& db);
// The same for a caller that has begun the transaction itself (a save).
bool AppendAuditEntriesInTransaction(CW32Database& db, std::vector<AuditEntry>& entries,
                                     QString* error);

struct AuditCheck {
    bool m_bIntact = false;
    qint64 m_nEntries = 0;
    qint64 m_nBrokenSeq = 0; // the first entry out of place; 0 when intact or unreadable
    QString m_strWhy;        // why the chain is broken or could not be read
};
AuditCheck VerifyAuditTrail(CW32Database& db);

struct AuditFilter {
    QDateTime m_from, m_to; // UTC; invalid: open
    QString m_strTable;     // empty: all
    QString m_strRecordKey; // empty: all (with a table: that record's history)
};
bool ReadAuditEntries(CW32Database& db, const AuditFilter& filter,
                      std::vector<AuditEntry>& entries);

// Asks the person at the screen why results change; false cancels the save. Without an asker
// (the command line, schedules) a save is not held up: its entries say it was not asked.
using AuditReasonAsker = std::function<bool(const QString& table, QString& reason)>;
void SetAuditReasonAsker(AuditReasonAsker asker);
const AuditReasonAsker& AuditReasonAskerInUse();
QString AuditUnaskedReason();
