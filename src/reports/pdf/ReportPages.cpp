// One report kind as pages: what it is, over which results, its chart and its table.
#include "db/CorrectiveActions.h"
#include "db/W32Database.h"
#include "reports/charts/BandColours.h"
#include "reports/core/ReportActions.h"
#include "reports/core/ReportKinds.h"
#include "reports/pdf/ReportDocument.h"
#include "reports/pdf/ReportParts.h"
#include "reports/pdf/ReportPdf.h"

#include <QObject>

namespace {
// The title heads the first page, runs at the top of every page and becomes the PDF's title. A
// trend names the chosen location.
QString Title(ReportKind kind, const ReportOptions& options) {
    switch (kind) {
    case ReportKind::Summary:
        return QObject::tr("Summary of results");
    case ReportKind::Trend:
        return QObject::tr("Trend of %1").arg(options.m_strLocation);
    case ReportKind::Failures:
        return QObject::tr("Failures and their follow-up");
    case ReportKind::Worst:
        return QObject::tr("Worst locations");
    }
    // Reached only by a kind outside the cases above, which then gets an empty title.
    return {};
}

// The rows whose failure no later Pass closed.
QList<int> OpenRows(const ReportTable& table) {
    // A missing Closed column leaves no row open. A row too short to have the cell reads as empty,
    // so it is not open either.
    QList<int> open;
    const qsizetype closed = table.m_columns.indexOf(QStringLiteral("Closed"));
    for (qsizetype r = 0; closed >= 0 && r < table.m_rows.size(); ++r)
        if (table.m_rows[r].value(closed) == QLatin1String("no")) open << int(r);
    return open;
}

bool Compose(ReportDocument& doc, CW32Database& db, ReportKind kind, const ReportOptions& options,
             QString* error) {
    ReportTable table;
    // Both reads come before anything is added, so on failure the document stays empty and Print
    // is never reached.
    if (!MakeReport(db, kind, options, table, error)) return false;
    std::vector<CorrectiveAction> actions;
    if (kind == ReportKind::Failures && !ReadFailureActions(db, table, actions, error))
        return false;
    doc.AddHeading(Title(kind, options), 1);
    QString about = RangeText(options);
    const QString narrowed = NarrowedText(options);
    if (!narrowed.isEmpty()) about += QStringLiteral("; ") + narrowed;
    // The range, with any narrowing after "; ", and the making line form one paragraph split by a
    // line break.
    doc.AddParagraph(about + QLatin1Char('\n') + MadeText());
    if (table.m_nUndated > 0) doc.AddParagraph(UndatedText(table.m_nUndated));
    const bool plotted = !table.m_rows.isEmpty(); // an empty chart tells nothing
    // Only summaries and trends have a chart. Failures and worst locations show just their table.
    if (plotted && kind == ReportKind::Summary) doc.AddChart(MakeSummaryChart(table));
    if (plotted && kind == ReportKind::Trend)
        doc.AddChart(MakeTrendChart(table, ReadBandColours(db, table)));
    // Failures get their open rows marked and the corrective actions section. Other kinds get the
    // plain table.
    if (table.m_rows.isEmpty())
        doc.AddParagraph(QObject::tr("No results."));
    else if (kind == ReportKind::Failures)
        AddFailureTables(doc, table, OpenRows(table), actions);
    else
        doc.AddTable(table);
    return true;
}
} // namespace

bool PrintReport(QPagedPaintDevice& device, CW32Database& db, ReportKind kind,
                 const ReportOptions& options, QString* error) {
    ReportDocument doc(Title(kind, options), RangeText(options));
    return Compose(doc, db, kind, options, error) && doc.Print(device, error);
}

bool WriteReportPdf(const QString& file, CW32Database& db, ReportKind kind,
                    const ReportOptions& options, QString* error) {
    return WritePdfFile(
        file, Title(kind, options),
        [&](QPagedPaintDevice& device, QString* why) {
            return PrintReport(device, db, kind, options, why);
        },
        error);
}
