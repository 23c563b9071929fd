#pragma once
// A report as pages: its title, range, chart (drawn as vectors) and table, with the range and
// page numbers on every page. For a PDF file, a printer or a print preview alike.
#include "reports/core/ReportTable.h"

#include <QString>

class CW32Database;
class QPagedPaintDevice;

// The report of `kind` as a PDF/A-1b file, written beside and renamed. `error` says why not.
bool WriteReportPdf(const QString& file, CW32Database& db, ReportKind kind,
                    const ReportOptions& options, QString* error);
// The same pages onto any paged device (a QPrinter of a print preview).
bool PrintReport(QPagedPaintDevice& device, CW32Database& db, ReportKind kind,
                 const ReportOptions& options, QString* error);

// The audit pack for the range and site(s): cover, pass rates per site and location, the pass
// rate per month, the trends of locations with a Fail or Caution, the failures with their
// follow-up and the bands of each protocol used.
bool WritePackPdf(const QString& file, CW32Database& db, const ReportOptions& options,
                  QString* error);
bool PrintPack(QPagedPaintDevice& device, CW32Database& db, const ReportOptions& options,
               QString* error);
