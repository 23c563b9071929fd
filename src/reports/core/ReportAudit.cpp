/*
 * Builds a report table from audit entries: AuditColumns() as the header and one AuditRow() per
 * entry, in order.
 */
#include "reports/core/ReportAudit.h"

#include "db/AuditTrail.h"

ReportTable AuditReportTable(const std::vector<AuditEntry>& entries) {
    ReportTable table;
    table.m_columns = AuditColumns();
    table.m_rows.reserve(qsizetype(entries.size()));
    for (const AuditEntry& entry : entries)
        table.m_rows << AuditRow(entry);
    return table;
}
