// The audit pack: the evidence an auditor asks for over a range, as one document.
#include "db/BandColour.h"
#include "db/CorrectiveActions.h"
#include "db/W32Database.h"
#include "reports/charts/BandColours.h"
#include "reports/charts/PassRateChart.h"
#include "reports/core/ReportActions.h"
#include "reports/core/ReportBands.h"
#include "reports/core/ReportPass.h"
#include "reports/pdf/ReportDocument.h"
#include "reports/pdf/ReportParts.h"
#include "reports/pdf/ReportPdf.h"

#include <QObject>

namespace {
// The same title heads the cover, runs at the top of every page and becomes the PDF's title, so
// all three always agree.
QString PackTitle() {
    return QObject::tr("Hygiene audit pack");
}

// The distinct values of a column, in the table's order.
QStringList Distinct(const ReportTable& table, const QString& column) {
    // A missing column gives -1, which the loop test turns into an empty list. Values keep the
    // order they first appear in: rows with Site A, B, A give "A", "B".
    const qsizetype at = table.m_columns.indexOf(column);
    QStringList values;
    for (const QStringList& row : table.m_rows)
        if (at >= 0 && !values.contains(row.value(at))) values << row.value(at);
    return values;
}

qint64 Sum(const ReportTable& table, const QString& column) {
    // A missing column adds 0 for every row, and a cell that is not a number adds 0 through
    // toLongLong(). So the cells "3", "x" and "4" sum to 7.
    const qsizetype at = table.m_columns.indexOf(column);
    qint64 sum = 0;
    for (const QStringList& row : table.m_rows)
        sum += at >= 0 ? row.value(at).toLongLong() : 0;
    return sum;
}

// The first page: title, the sites present, range and narrowing, when and by what it was made, the
// totals over all sites, and how many undated results were left out.
void Cover(ReportDocument& doc, const ReportOptions& options, const ReportTable& bySite) {
    doc.AddHeading(PackTitle(), 1);
    const QStringList sites = Distinct(bySite, QStringLiteral("Site"));
    doc.AddParagraph(sites.isEmpty()
                         ? QObject::tr("No results in this range.")
                         : QObject::tr("Sites: %1").arg(sites.join(QStringLiteral(", "))));
    QString range = QObject::tr("Range: %1").arg(RangeText(options));
    // The narrowing follows the range after "; ", and only when a site, location or protocol was
    // chosen.
    if (!NarrowedText(options).isEmpty()) range += QStringLiteral("; ") + NarrowedText(options);
    doc.AddParagraph(range);
    doc.AddParagraph(MadeText());
    const qint64 pass = Sum(bySite, "Pass"), caution = Sum(bySite, "Caution"),
                 fail = Sum(bySite, "Fail");
    // The rate counts only graded results, and "other" is left out. With 8 pass, 1 caution, 1 fail
    // and 2 other, graded is 10 and the rate is "80.0 %". When nothing is graded the text reads
    // "none" and no division takes place.
    const qint64 graded = pass + caution + fail;
    doc.AddParagraph(QObject::tr("%1 tests: %2 pass, %3 caution, %4 fail, %5 other; pass rate %6")
                         .arg(Sum(bySite, "Tests"))
                         .arg(pass)
                         .arg(caution)
                         .arg(fail)
                         .arg(Sum(bySite, "Other"))
                         .arg(graded > 0
                                  ? QString::number(100.0 * double(pass) / double(graded), 'f', 1) +
                                        QStringLiteral(" %")
                                  : QObject::tr("none")));
    if (bySite.m_nUndated > 0) doc.AddParagraph(UndatedText(bySite.m_nUndated));
}

// Both summaries were read with ReportPeriod::None, so their Period column is dropped before they
// are shown.
void Rates(ReportDocument& doc, const ReportTable& bySite, const ReportTable& byLocation) {
    doc.AddPageBreak();
    doc.AddHeading(QObject::tr("Pass, caution and fail per site"));
    doc.AddTable(WithoutColumn(bySite, QStringLiteral("Period")));
    doc.AddHeading(QObject::tr("Pass, caution and fail per location"));
    doc.AddTable(WithoutColumn(byLocation, QStringLiteral("Period")));
}

// The chart is 0.45 times the page width in height, and the table it plots follows it.
void Monthly(ReportDocument& doc, const ReportTable& monthly) {
    doc.AddPageBreak();
    doc.AddHeading(QObject::tr("Pass rate per month"));
    doc.AddChart(MakePassRateChart(monthly), 0.45);
    doc.AddTable(monthly);
}

void Trends(ReportDocument& doc, CW32Database& db, const ReportPass& pass,
            const ReportTable& byLocation) {
    doc.AddPageBreak();
    doc.AddHeading(QObject::tr("Trends of the locations with a Fail or Caution"));
    const QStringList& c = byLocation.m_columns;
    // A missing column gives -1, and row.value(-1) is an empty string that counts as 0. Without
    // Caution or Fail columns every location is therefore skipped.
    const qsizetype site = c.indexOf("Site"), location = c.indexOf("Location"),
                    caution = c.indexOf("Caution"), fail = c.indexOf("Fail");
    int shown = 0;
    for (const QStringList& row : byLocation.m_rows) {
        if (row.value(caution).toLongLong() + row.value(fail).toLongLong() == 0) continue;
        const ReportTable trend = pass.Trend(row.value(site), row.value(location));
        // A break comes before the 3rd, 5th, 7th trend and so on. For shown = 2 there is a break
        // and for shown = 1 there is none, so each page holds two trends.
        if (shown > 0 && shown % 2 == 0) doc.AddPageBreak(); // two whole trends a page
        doc.AddHeading(QStringLiteral("%1 — %2").arg(row.value(site), row.value(location)), 3);
        // The result count is taken from the trend's rows, while the fail and caution counts are
        // taken from the location's summary row.
        doc.AddParagraph(QObject::tr("%1 results: %2 fail, %3 caution")
                             .arg(trend.m_rows.size())
                             .arg(row.value(fail), row.value(caution)));
        doc.AddChart(MakeTrendChart(trend, ReadBandColours(db, trend)), 0.42);
        ++shown;
    }
    if (shown == 0) doc.AddParagraph(QObject::tr("No location had a Fail or Caution."));
}

// The actions are read before anything of this section is added. On a read error the section adds
// nothing, and Compose stops with that error.
bool Failures(ReportDocument& doc, CW32Database& db, const ReportPass& pass, QString* error) {
    ReportTable failures = pass.Failures();
    std::vector<CorrectiveAction> actions;
    if (!ReadFailureActions(db, failures, actions, error)) return false;
    doc.AddPageBreak();
    doc.AddHeading(QObject::tr("Failures and their follow-up"));
    doc.AddParagraph(QObject::tr("A failure is closed by a later Pass of its site, location and "
                                 "protocol; open failures are marked."));
    QList<int> open;
    // Only cells that read exactly "no" are rewritten to "no (open)". Their row indices become the
    // rows AddTable marks. Without a Closed column no row is marked.
    const qsizetype closed = failures.m_columns.indexOf(QStringLiteral("Closed"));
    for (qsizetype r = 0; closed >= 0 && r < failures.m_rows.size(); ++r) {
        if (failures.m_rows[r][closed] != QLatin1String("no")) continue;
        failures.m_rows[r][closed] = QObject::tr("no (open)");
        open << int(r);
    }
    if (failures.m_rows.isEmpty())
        doc.AddParagraph(QObject::tr("No failures."));
    else
        AddFailureTables(doc, failures, open, actions);
    return true;
}

bool Bands(ReportDocument& doc, CW32Database& db, const ReportPass& pass, QString* error) {
    // The protocols come from one summary grouped by protocol, in that table's order. Each gets a
    // heading, even one with no stored bands.
    const QStringList protocols = Distinct(pass.Summary(ReportGroup::Protocol, ReportPeriod::None),
                                           QStringLiteral("Protocol"));
    QHash<QString, QList<StoredBand>> bands;
    if (!ReadReportBands(db, protocols, bands, error)) return false;
    doc.AddPageBreak();
    doc.AddHeading(QObject::tr("Result bands of the protocols used"));
    for (const QString& protocol : protocols) {
        doc.AddHeading(protocol, 3);
        const QList<StoredBand> list = bands.value(protocol);
        if (list.isEmpty()) {
            doc.AddParagraph(QObject::tr("No result bands."));
            continue;
        }
        ReportTable table;
        table.m_columns = {QObject::tr("From"), QObject::tr("Band"), QObject::tr("Colour"),
                           QObject::tr("Status")};
        QHash<int, QColor> tints;
        for (const StoredBand& band : list) {
            // The key is the row count before the append below, so band i tints row i. Reordering
            // these two statements would shift each tint one row down.
            tints.insert(int(table.m_rows.size()),
                         QColor::fromRgba(BandTintRgb(BandColour(band.m_strColour).rgba(), 0.35)));
            table.m_rows << QStringList{band.m_strLower, band.m_strName, band.m_strColour,
                                        band.m_strStatus};
        }
        doc.AddTable(table, {}, tints);
    }
    return true;
}

// One read of the results feeds every section, and the sections are added in pack order. The &&
// runs Bands only after Failures succeeds, so error holds the first failure's reason.
bool Compose(ReportDocument& doc, CW32Database& db, const ReportOptions& options, QString* error) {
    ReportPass pass;
    if (!pass.Read(db, options, error)) return false;
    const ReportTable bySite = pass.Summary(ReportGroup::Site, ReportPeriod::None);
    const ReportTable byLocation = pass.Summary(ReportGroup::Location, ReportPeriod::None);
    Cover(doc, options, bySite);
    Rates(doc, bySite, byLocation);
    Monthly(doc, pass.Summary(ReportGroup::Site, ReportPeriod::Month));
    Trends(doc, db, pass, byLocation);
    return Failures(doc, db, pass, error) && Bands(doc, db, pass, error);
}
} // namespace

bool PrintPack(QPagedPaintDevice& device, CW32Database& db, const ReportOptions& options,
               QString* error) {
    ReportDocument doc(PackTitle(), RangeText(options));
    // Print runs only when every section was composed.
    return Compose(doc, db, options, error) && doc.Print(device, error);
}

bool WritePackPdf(const QString& file, CW32Database& db, const ReportOptions& options,
                  QString* error) {
    // The lambda captures by reference. That holds because WritePdfFile calls it before returning.
    return WritePdfFile(
        file, PackTitle(),
        [&](QPagedPaintDevice& device, QString* why) {
            return PrintPack(device, db, options, why);
        },
        error);
}
