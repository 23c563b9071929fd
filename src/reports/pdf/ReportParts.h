#pragma once
// What the report PDFs share: how a range and the making are told, and a PDF file written whole.
#include "reports/core/ReportTable.h"

#include <QPageLayout>
#include <QString>
#include <functional>

class QPagedPaintDevice;

// "2026-01-01 to 2026-12-31", "from 2026-01-01", "up to ...", "all dates".
QString RangeText(const ReportOptions& options);
// The names the results were narrowed by ("Site: Nord; Protocol: ATP"); empty when none.
QString NarrowedText(const ReportOptions& options);
// "Made on 2026-12-13 15:40 by <program> <version>".
QString MadeText();
// "1 result without a valid date left out.", "2 results ..."
QString UndatedText(qint64 count);
// A table without one of its columns.
ReportTable WithoutColumn(const ReportTable& table, const QString& column);

// Pages printed onto a PDF/A-1b writer (A4), kept in memory and written beside the file and
// renamed.
bool WritePdfFile(const QString& file, const QString& title,
                  const std::function<bool(QPagedPaintDevice&, QString*)>& print, QString* error,
                  QPageLayout::Orientation orientation = QPageLayout::Portrait);
