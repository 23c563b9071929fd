/*
 * Records corrective actions taken on results whose status is Caution or Fail, and reads them
 * back. AddCorrectiveAction first lets Check validate and normalise the action. It then opens a
 * transaction in which Insert takes the audit trail's lock, numbers the action, stores it and
 * appends a matching audit entry, and it ends that transaction with the outcome. Results are
 * matched by ResultID without regard to case, and the stored spelling is what gets saved.
 * OpenCorrectiveResults lists the Caution and Fail results that still have no action.
 */
#include "db/CorrectiveActions.h"

#include "db/AuditTrail.h"
#include "db/W32Database.h"

namespace {
// Results.Status as the Unit stores it.
const char* const kCaution = "2";
const char* const kFail = "3";

const char* const kColumns =
    "\"UID\", \"ResultID\", \"Time\", \"AppUser\", \"OsUser\", \"Action\", \"Category\", "
    "\"Retest\"";

// The stored result's ResultID as stored and its status; false when there is none.
bool FindResult(CW32Database& db, const QString& resultId, QString& stored, QString& status) {
    std::vector<CW32DatabaseRecord> rows;
    // A failed query and a missing result both return false. LIMIT 1 takes a single row when
    // several IDs differ only in case.
    if (!db.QueryData(rows,
                      QStringLiteral("SELECT \"ResultID\", \"Status\" FROM \"Results\" WHERE "
                                     "lower(\"ResultID\") = lower(?) LIMIT 1"),
                      {resultId}) ||
        rows.empty())
        return false;
    stored = rows[0].GetValue(0);
    status = rows[0].GetValue(1).trimmed();
    return true;
}

QString Check(CW32Database& db, CorrectiveAction& action) {
    if (action.m_strAction.trimmed().isEmpty()) return QStringLiteral("the action is empty");
    // The default category is set before the category check, so an empty one passes as "other".
    if (action.m_strCategory.isEmpty()) action.m_strCategory = QStringLiteral("other");
    if (!CorrectiveCategories().contains(action.m_strCategory))
        return QStringLiteral("unknown category \"%1\" (one of: %2)")
            .arg(action.m_strCategory, CorrectiveCategories().join(QStringLiteral(", ")));
    QString stored, status;
    if (!FindResult(db, action.m_strResultId, stored, status))
        return QStringLiteral("no result %1 is stored").arg(action.m_strResultId);
    if (!NeedsCorrectiveAction(status))
        return QStringLiteral("result %1 is neither a Caution nor a Fail").arg(stored);
    // Writes back the stored spelling, so "r12" given for a stored "R12" is saved as "R12".
    action.m_strResultId = stored;
    if (action.m_strRetest.isEmpty()) return {};
    // A retest only has to exist; its status is not checked.
    if (!FindResult(db, action.m_strRetest, stored, status))
        return QStringLiteral("no retest result %1 is stored").arg(action.m_strRetest);
    action.m_strRetest = stored;
    return {};
}

// An empty text, never NULL: the columns take no NULL.
QString NotNull(const QString& text) {
    // Example: the application user stays a null text until SetAuditAppUser is called, and an
    // unset retest is null too; both are bound as "".
    return text.isNull() ? QStringLiteral("") : text;
}

bool Insert(CW32Database& db, CorrectiveAction& action, QString* error) {
    std::vector<CW32DatabaseRecord> rows;
    // The lock is taken before max(UID) is read, so the number is read under the trail's writer
    // lock; an empty table gives 1.
    if (!LockAuditTrail(db) ||
        !db.QueryData(rows, QStringLiteral("SELECT coalesce(max(\"UID\"), 0) + 1 FROM "
                                           "\"CorrectiveActions\"")) ||
        rows.size() != 1) {
        if (error) *error = db.LastError();
        return false;
    }
    AuditEntry entry;
    // Stamped once, and the action copies the entry's time and users, so the stored action and its
    // audit entry agree.
    AuditStamp(entry);
    action.m_nUid = rows[0].GetValue(0).toInt();
    action.m_strTime = entry.m_strTime;
    action.m_strAppUser = entry.m_strAppUser;
    action.m_strOsUser = entry.m_strOsUser;
    if (!db.QueryAction(QStringLiteral("INSERT INTO \"CorrectiveActions\" (%1) VALUES (?, ?, ?, "
                                       "?, ?, ?, ?, ?)")
                            .arg(QLatin1String(kColumns)),
                        {action.m_nUid, action.m_strResultId, action.m_strTime,
                         NotNull(action.m_strAppUser), NotNull(action.m_strOsUser),
                         action.m_strAction, action.m_strCategory, NotNull(action.m_strRetest)})) {
        if (error) *error = db.LastError();
        return false;
    }
    entry.m_strAction = QStringLiteral("corrective action");
    entry.m_strTable = QStringLiteral("CorrectiveActions");
    entry.m_strRecordKey = QString::number(action.m_nUid);
    entry.m_strField = QStringLiteral("ResultID");
    // Example: result "R12", action "wiped", category "re-cleaned" and retest "R13" give "R12:
    // wiped (re-cleaned); retest R13".
    entry.m_strNewValue =
        QStringLiteral("%1: %2 (%3)")
            .arg(action.m_strResultId, action.m_strAction, action.m_strCategory) +
        (action.m_strRetest.isEmpty() ? QString()
                                      : QStringLiteral("; retest %1").arg(action.m_strRetest));
    std::vector<AuditEntry> entries{entry};
    // AddCorrectiveAction has already begun the transaction, so the entry is appended within it,
    // together with the inserted action.
    return AppendAuditEntriesInTransaction(db, entries, error);
}
} // namespace

QStringList CorrectiveCategories() {
    return {QStringLiteral("re-cleaned"), QStringLiteral("re-trained"),
            QStringLiteral("equipment repaired"), QStringLiteral("other")};
}

bool NeedsCorrectiveAction(const QString& status) {
    const QString code = status.trimmed();
    // Trimmed first, so " 3" counts as Fail.
    return code == QLatin1String(kCaution) || code == QLatin1String(kFail);
}

bool AddCorrectiveAction(CW32Database& db, CorrectiveAction& action, QString* error) {
    const QString why = Check(db, action);
    if (!why.isEmpty()) {
        if (error) *error = why;
        return false;
    }
    if (!db.BeginTransaction()) {
        if (error) *error = db.LastError();
        return false;
    }
    const bool ok = Insert(db, action, error);
    // EndTransaction is given ok and is called whether or not Insert succeeded, so the transaction
    // is always ended; the result is true only when both succeed.
    return db.EndTransaction(ok) && ok;
}

bool ReadCorrectiveActions(CW32Database& db, const QString& resultId,
                           std::vector<CorrectiveAction>& actions) {
    std::vector<CW32DatabaseRecord> rows;
    const QString sql =
        QStringLiteral("SELECT %1 FROM \"CorrectiveActions\"%2 ORDER BY \"UID\"")
            .arg(QLatin1String(kColumns),
                 resultId.isEmpty() ? QString()
                                    : QStringLiteral(" WHERE lower(\"ResultID\") = lower(?)"));
    // An empty resultId binds nothing and reads every action; otherwise the match ignores case, as
    // FindResult does.
    if (!db.QueryData(rows, sql, resultId.isEmpty() ? QVariantList() : QVariantList{resultId}))
        return false;
    // Cleared only after a successful query, so on failure the caller's list stays as it was.
    actions.clear();
    for (const CW32DatabaseRecord& row : rows) {
        CorrectiveAction action;
        action.m_nUid = row.GetValue(0).toInt();
        action.m_strResultId = row.GetValue(1);
        action.m_strTime = row.GetValue(2);
        action.m_strAppUser = row.GetValue(3);
        action.m_strOsUser = row.GetValue(4);
        action.m_strAction = row.GetValue(5);
        action.m_strCategory = row.GetValue(6);
        action.m_strRetest = row.GetValue(7);
        actions.push_back(action);
    }
    return true;
}

bool OpenCorrectiveResults(CW32Database& db, QStringList& results) {
    std::vector<CW32DatabaseRecord> rows;
    // Status is trimmed in SQL as NeedsCorrectiveAction trims it, and NOT EXISTS compares
    // ResultIDs without regard to case, so any saved action for a result removes it from the list.
    if (!db.QueryData(rows,
                      QStringLiteral("SELECT \"ResultID\", trim(\"Status\") FROM \"Results\" r "
                                     "WHERE trim(\"Status\") IN (?, ?) AND NOT EXISTS (SELECT 1 "
                                     "FROM \"CorrectiveActions\" a WHERE lower(a.\"ResultID\") = "
                                     "lower(r.\"ResultID\")) ORDER BY \"ResultID\""),
                      {QLatin1String(kCaution), QLatin1String(kFail)}))
        return false;
    results.clear();
    for (const CW32DatabaseRecord& row : rows)
        results << row.GetValue(0) + '\t' +
                       (row.GetValue(1) == QLatin1String(kFail) ? QStringLiteral("Fail")
                                                                : QStringLiteral("Caution"));
    return true;
}
