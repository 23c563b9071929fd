// The reports window's buttons: the shown report saved as CSV or PDF, or printed through a
// print preview.
#include "reports/view/ReportsView.h"

#include "db/W32Database.h"
#include "platform/W32Prompt.h"
#include "platform/W32SaveFolder.h"
#include "reports/core/ReportActions.h"
#include "reports/core/ReportCsv.h"
#include "reports/pdf/ReportParts.h"
#include "reports/pdf/ReportPdf.h"

#include <QDate>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {
// Gives the first part of the proposed file name; a kind not listed gives an empty string.
QString KindName(ReportKind kind) {
    switch (kind) {
    case ReportKind::Summary:
        return QStringLiteral("summary");
    case ReportKind::Trend:
        return QStringLiteral("trend");
    case ReportKind::Failures:
        return QStringLiteral("failures");
    case ReportKind::Worst:
        return QStringLiteral("worst");
    }
    return {};
}

// "summary-2026-12-13.csv" in the folder last saved into.
QString AskFile(const QString& title, ReportKind kind, const QString& suffix,
                const QString& filter) {
    const QString name =
        QStringLiteral("%1-%2.%3")
            .arg(KindName(kind), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")),
                 suffix);
    // An empty path means the dialog was cancelled; the folder is remembered only when a path was
    // chosen.
    const QString path = W32SaveFileName({title, W32ProposedSavePath(name), filter});
    if (!path.isEmpty()) W32RememberSaveFolder(path);
    return path;
}
} // namespace

void ReportsView::SaveCsv() {
    const ReportKind kind = CurrentKind();
    // The CSV is written from the table already on show, so no query runs again. A tab that is
    // still counting, or whose report failed, has a null table.
    const std::shared_ptr<const ReportTable> table = Shown(kind);
    if (!table) {
        W32Message(tr("The report is still being counted; save it when it is shown."),
                   W32Icon::Information);
        return;
    }
    const QString path =
        AskFile(tr("Save Report as CSV"), kind, QStringLiteral("csv"), tr("CSV files (*.csv)"));
    if (path.isEmpty()) return;
    QString error;
    // The file keeps the report's own columns; the actions are the window's.
    if (WriteReportCsv(path, WithoutColumn(*table, QLatin1String(kActionColumn)), &error))
        SetStatus(tr("Saved %1.").arg(path));
    else
        W32Message(tr("The report could not be saved as %1:\n%2").arg(path, error), W32Icon::Stop);
}

void ReportsView::SavePdf() {
    const ReportKind kind = CurrentKind();
    const QString path =
        AskFile(tr("Save Report as PDF"), kind, QStringLiteral("pdf"), tr("PDF files (*.pdf)"));
    if (path.isEmpty()) return;
    // Unlike the CSV, the PDF is made anew from the current options on the runner's thread, so it
    // can be saved before the tab's table has come in.
    const ReportOptions options = Options(kind);
    SetStatus(tr("Writing %1...").arg(path));
    m_runner.Call(
        [path, kind, options](CW32Database& db) {
            QString error;
            return WriteReportPdf(path, db, kind, options, &error) ? QString() : error;
        },
        [this, path](const QString& error) {
            // On success the status line names the file. On failure the "Writing" text is cleared
            // and the reason goes in a message box.
            if (error.isEmpty()) return SetStatus(tr("Saved %1.").arg(path));
            SetStatus(QString());
            W32Message(tr("The report could not be saved as %1:\n%2").arg(path, error),
                       W32Icon::Stop);
        });
}

// The preview asks for its pages on this thread; they are drawn over a connection of their own.
void ReportsView::Print() {
    const ReportKind kind = CurrentKind();
    const ReportOptions options = Options(kind);
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("printPreview"));
    // Lives in this stack frame for as long as exec runs, which is why the page handler can hold
    // it by reference.
    QString error;
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this, kind, options, &error](QPrinter* pages) {
                // A fresh connection is made for each repaint the preview asks for and dropped
                // when the handler returns, because these pages are drawn on this thread, not the
                // runner's.
                CW32Database db;
                if (!ConnectReports(db, m_database))
                    error = db.LastError();
                else
                    PrintReport(*pages, db, kind, options, &error);
            });
    preview.exec();
    // An error from any of the preview's paints is reported once, after the preview closes.
    if (!error.isEmpty())
        W32Message(tr("The report could not be printed:\n%1").arg(error), W32Icon::Stop);
}
