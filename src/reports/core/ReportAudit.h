#pragma once
// The audit trail's entries as a report table, for a CSV file or a view: every column, in the
// chain's order, Hash last.
#include "db/AuditEntry.h"
#include "reports/core/ReportTable.h"

#include <vector>

ReportTable AuditReportTable(const std::vector<AuditEntry>& entries);
