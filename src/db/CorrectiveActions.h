#pragma once
// What was done about a Caution or Fail result: actions are only ever added, each one recorded
// in the audit trail in the same transaction; a later action follows an earlier one.
#include <QString>
#include <QStringList>
#include <vector>

class CW32Database;

struct CorrectiveAction {
    int m_nUid = 0;
    QString m_strResultId;
    QString m_strTime; // UTC, ISO 8601
    QString m_strAppUser;
    QString m_strOsUser;
    QString m_strAction;
    QString m_strCategory;
    QString m_strRetest; // ResultID of the retest; empty when none named
};

// The categories an action is filed under ("re-cleaned", "re-trained", ...).
QStringList CorrectiveCategories();
// Whether a Results status text is a Caution or a Fail.
bool NeedsCorrectiveAction(const QString& status);

// Adds the action (UID, time and users are filled in). Refused, with why, for an empty action,
// an unknown category, a result that is not stored or not a Caution or Fail, a retest that is
// not stored.
bool AddCorrectiveAction(CW32Database& db, CorrectiveAction& action, QString* error);
// The actions of one result (every action when `resultId` is empty), oldest first.
bool ReadCorrectiveActions(CW32Database& db, const QString& resultId,
                           std::vector<CorrectiveAction>& actions);
// The Cautions and Fails without an action: "ResultID<TAB>status" by ResultID.
bool OpenCorrectiveResults(CW32Database& db, QStringList& results);
