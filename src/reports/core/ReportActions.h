#pragma once
// The corrective actions recorded for failures, beside them in the window and the PDFs. The
// failures CSV keeps its fixed columns and never carries them.
#include "reports/core/ReportTable.h"

#include <vector>

class CW32Database;
struct CorrectiveAction;

// The window's column: each failure's latest action ("category: action", with how many there
// are when more than one).
inline constexpr const char* kActionColumn = "CorrectiveAction";

// The actions recorded for the failures of a table, oldest first. A database without the
// actions' table (one not yet upgraded) has none; false only when a stored table cannot be read.
bool ReadFailureActions(CW32Database& db, const ReportTable& failures,
                        std::vector<CorrectiveAction>& actions, QString* error);
void AddLatestActions(ReportTable& failures, const std::vector<CorrectiveAction>& actions);
// The rows of the failures without an action.
QList<int> WithoutActions(const ReportTable& failures,
                          const std::vector<CorrectiveAction>& actions);
// The actions as a table: ResultID, Time (UTC), Category, Action, Retest, By.
ReportTable ActionsTable(const std::vector<CorrectiveAction>& actions);
