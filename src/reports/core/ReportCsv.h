#pragma once
// A report table as plain CSV for scripts: UTF-8 without a byte-order mark, a header row,
// comma-separated, CRLF line ends, a field quoted only when it holds a comma, quote or line
// break, and formula-like texts guarded as the page export guards them.
#include "reports/core/ReportTable.h"

#include <QByteArray>

QByteArray ReportCsvField(const QString& text);
QByteArray ReportCsv(const ReportTable& table);
// Writes the CSV to `file` beside it and renames it over; false with the reason in `error`.
bool WriteReportCsv(const QString& file, const ReportTable& table, QString* error);
