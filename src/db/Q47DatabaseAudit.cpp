// The application database's side of the audit trail: the trail made on opening a database
// from before it, the reason asked when results change, entries of the database's own events.
#include "db/AuditTrail.h"
#include "db/Q47Database.h"
#include "db/ReportIndexes.h"
#include "platform/W32Trace.h"

namespace {
// Key of the row in AuditOptions that holds the ask-for-a-reason option; the same text is the
// record key of the audit entry written when the option changes.
const char* const kAskReason = "AskReason";

// Whether the save changes or removes stored results (new results come from the Units).
bool ChangesResults(const CQ47DatabaseTable& table) {
    // Only the table named Results counts, and only when the table as a whole is marked changed.
    if (table.m_strName != QLatin1String("Results") || !table.m_bChanged) return false;
    // Any deleted record removes a stored result, so it counts on its own.
    if (!table.m_deleted.empty()) return true;
    // A changed record that is not new alters a result already stored; new records are left out
    // because they arrive from the Units.
    for (const CW32DatabaseRecord& record : table.m_records)
        if (record.m_bChanged && !record.m_bNew) return true;
    return false;
}
} // namespace

// Only a database opened for Use::Change needs the trail; every other use passes at once. On
// failure the text goes to m_strConnectError, which CheckTables puts in the message it shows when
// it quits.
bool CQ47Database::EnsureTrail() {
    if (m_use != Use::Change) return true;
    Scope scope(*this, true);
    QString why;
    if (scope.Ok() && EnsureAuditTables(*this, &why)) {
        // Without the reports' indexes (a role that may not make them) reports are only slower.
        if (!EnsureReportIndexes(*this, &why))
            W32Trace(lcDb, "CQ47Database: the reports' indexes were not added (%s)\n",
                     qPrintable(why));
        return true;
    }
    // An empty `why` means the helper gave no text, so the connection's last error is used
    // instead.
    m_strConnectError = why.isEmpty() ? LastError() : why;
    return false;
}

// Asks by default. It returns false only when the row exists and its value is exactly "0"; a
// failed scope, a failed query or a missing row all give true.
bool CQ47Database::AskReasonForResults() {
    Scope scope(*this, false);
    std::vector<CW32DatabaseRecord> rows;
    if (!scope.Ok() ||
        !QueryData(rows,
                   QStringLiteral("SELECT \"Value\" FROM \"AuditOptions\" WHERE \"Name\" = ?"),
                   {QLatin1String(kAskReason)}))
        return true; // unknown: ask
    return rows.empty() || rows[0].GetValue(0) != QLatin1String("0");
}

// When the option already has the wanted value, it returns true with no write and no audit entry.
// Otherwise the delete, the insert and the audit entry run in one transaction and succeed or fail
// together.
bool CQ47Database::SetAskReasonForResults(bool ask, QString* error) {
    const bool was = AskReasonForResults();
    if (was == ask) return true;
    Scope scope(*this, true);
    if (!scope.Ok() || !BeginTransaction()) {
        if (error) *error = LastError();
        return false;
    }
    AuditEntry entry;
    entry.m_strAction = QStringLiteral("setting");
    entry.m_strTable = QStringLiteral("AuditOptions");
    entry.m_strRecordKey = QLatin1String(kAskReason);
    entry.m_strField = QStringLiteral("Value");
    // Old and new values are written as "1" and "0", the texts that AskReasonForResults compares
    // with.
    entry.m_strOldValue = was ? QStringLiteral("1") : QStringLiteral("0");
    entry.m_strNewValue = ask ? QStringLiteral("1") : QStringLiteral("0");
    bool ok = QueryAction(QStringLiteral("DELETE FROM \"AuditOptions\" WHERE \"Name\" = ?"),
                          {QLatin1String(kAskReason)}) &&
              QueryAction(QStringLiteral("INSERT INTO \"AuditOptions\" (\"Name\", \"Value\") "
                                         "VALUES (?, ?)"),
                          {QLatin1String(kAskReason), entry.m_strNewValue}) &&
              AppendAuditEntry(*this, entry, error);
    // An error that AppendAuditEntry already set is kept; the connection's last error fills only
    // an empty one.
    if (!ok && error && error->isEmpty()) *error = LastError();
    // The transaction is closed with the outcome of the steps, and the result is false if either
    // the steps or the closing failed.
    return EndTransaction(ok) && ok;
}

// Returns false only when an asker is installed and declines; every other path returns true, so
// the save goes on.
bool CQ47Database::TakeSaveReason(const CQ47DatabaseTable& table) {
    if (!SaveTrail() || !ChangesResults(table) || !AskReasonForResults()) return true;
    const AuditReasonAsker& ask = AuditReasonAskerInUse();
    // With no asker installed, the unasked reason is the one stored for the save.
    QString reason = AuditUnaskedReason();
    if (ask && !ask(table.m_strName, reason)) return false;
    SetSaveReason(reason);
    return true;
}

// On a failed scope the error is LastError for a server database and OpenFailureText for a file.
bool CQ47Database::Record(AuditEntry entry, QString* error) {
    Scope scope(*this, true);
    if (!scope.Ok()) {
        if (error) *error = OnServer() ? LastError() : OpenFailureText();
        return false;
    }
    return AppendAuditEntry(*this, entry, error);
}
