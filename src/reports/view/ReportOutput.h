#pragma once
// The report as a PDF file or on a printer's pages, made over a connection to the database.
#include "reports/core/ReportTable.h"

#include <QString>

class CW32Database;
class QPagedPaintDevice;

// Writes the report of `kind` to the PDF `file`; false with the reason in `error`.
bool SaveReportPdf(const QString& file, CW32Database& db, ReportKind kind,
                   const ReportOptions& options, QString* error);
// Draws the report of `kind` on the device's pages; false with the reason in `error`.
bool PrintReportPages(QPagedPaintDevice& device, CW32Database& db, ReportKind kind,
                      const ReportOptions& options, QString* error);
