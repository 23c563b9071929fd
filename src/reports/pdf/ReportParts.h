#pragma once
// What the report PDFs share: how a range and the making are told, and a PDF file written whole.
#include "reports/core/ReportTable.h"

#include <QPageLayout>
#include <QString>
#include <functional>
#include <vector>

class QPagedPaintDevice;
class ReportDocument;
struct CorrectiveAction;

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

// A failures table (rows `open` marked), then the corrective actions recorded for them and how
// many failures, open ones among them, have none.
void AddFailureTables(ReportDocument& doc, const ReportTable& failures, const QList<int>& open,
                      const std::vector<CorrectiveAction>& actions);

// Pages printed onto a PDF/A-1b writer (A4), kept in memory and written beside the file and
// renamed.
bool WritePdfFile(const QString& file, const QString& title,
                  const std::function<bool(QPagedPaintDevice&, QString*)>& print, QString* error,
                  QPageLayout::Orientation orientation = QPageLayout::Portrait);
