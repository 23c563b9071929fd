// The report's pages come from the PDF renderer; until it is part of the program, both say so.
#include "reports/view/ReportOutput.h"

#include <QCoreApplication>

namespace {
QString NotYet() {
    return QCoreApplication::translate("ReportOutput",
                                       "PDF reports are not available in this version yet.");
}
} // namespace

bool SaveReportPdf(const QString&, CW32Database&, ReportKind, const ReportOptions&,
                   QString* error) {
    if (error) *error = NotYet();
    return false;
}

bool PrintReportPages(QPagedPaintDevice&, CW32Database&, ReportKind, const ReportOptions&,
                      QString* error) {
    if (error) *error = NotYet();
    return false;
}
