#pragma once
// The audit trail's entries as pages for a person to read: what was asked for, whether the
// chain checked, and the entries in a table with its heads on every page.
#include "db/AuditTrail.h"

#include <QString>
#include <vector>

class QPagedPaintDevice;

// `filter` says which entries were asked for, `check` how the whole chain fared.
bool PrintAudit(QPagedPaintDevice& device, const std::vector<AuditEntry>& entries,
                const AuditFilter& filter, const AuditCheck& check, QString* error);
// The same as a PDF/A-1b file on A4 landscape, written beside and renamed.
bool WriteAuditPdf(const QString& file, const std::vector<AuditEntry>& entries,
                   const AuditFilter& filter, const AuditCheck& check, QString* error);
