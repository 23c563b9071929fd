/*
 * Builds the lines the single reports and the audit pack print under their titles: the range, the
 * narrowing, when and by what the document was made, and how many undated results were left out.
 * Shared code also trims a column from a table and lays out the failures section. PDFs are first
 * painted wholly into memory, so a print callback that fails returns before the target file is
 * opened. Only a complete document is handed to OutputFile, and Commit follows a full write.
 */
#include "reports/pdf/ReportParts.h"

#include "db/OutputFile.h"
#include "platform/AppValues.h"
#include "platform/W32Version.h"
#include "reports/core/ReportActions.h"
#include "reports/pdf/ReportDocument.h"

#include <QBuffer>
#include <QDateTime>
#include <QObject>
#include <QPdfWriter>

namespace {
QString Day(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}
} // namespace

QString RangeText(const ReportOptions& o) {
    // Either end may be open. Only a from date gives "from 2026-01-01", neither gives "all dates".
    if (o.m_from.isValid() && o.m_to.isValid())
        return QObject::tr("%1 to %2").arg(Day(o.m_from), Day(o.m_to));
    if (o.m_from.isValid()) return QObject::tr("from %1").arg(Day(o.m_from));
    if (o.m_to.isValid()) return QObject::tr("up to %1").arg(Day(o.m_to));
    return QObject::tr("all dates");
}

QString NarrowedText(const ReportOptions& o) {
    // Parts are present only for the filters that are set. With no filters the result is empty,
    // and callers test for that before appending it.
    QStringList parts;
    if (!o.m_strSite.isEmpty()) parts << QObject::tr("Site: %1").arg(o.m_strSite);
    if (!o.m_strLocation.isEmpty()) parts << QObject::tr("Location: %1").arg(o.m_strLocation);
    if (!o.m_strProtocol.isEmpty()) parts << QObject::tr("Protocol: %1").arg(o.m_strProtocol);
    return parts.join(QStringLiteral("; "));
}

QString MadeText() {
    // The time is the local clock at the moment of the call, to the minute.
    return QObject::tr("Made on %1 by %2 %3")
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
             CAppValues::Get().m_strAppName, W32ProductVersion());
}

QString UndatedText(qint64 count) {
    // One gets the singular wording, and any other count, 0 included, the plural.
    return count == 1 ? QObject::tr("1 result without a valid date left out.")
                      : QObject::tr("%1 results without a valid date left out.").arg(count);
}

ReportTable WithoutColumn(const ReportTable& table, const QString& column) {
    ReportTable out = table;
    const qsizetype at = table.m_columns.indexOf(column);
    // A missing column returns the table unchanged.
    if (at < 0) return out;
    out.m_columns.removeAt(at);
    for (QStringList& row : out.m_rows)
        if (at < row.size()) row.removeAt(at);
    return out;
}

void AddFailureTables(ReportDocument& doc, const ReportTable& failures, const QList<int>& open,
                      const std::vector<CorrectiveAction>& actions) {
    // The open indices refer to rows of failures itself.
    doc.AddTable(failures, open);
    doc.AddHeading(QObject::tr("Corrective actions recorded for these failures"), 3);
    // The heading always appears, while the actions table appears only when any were recorded.
    if (!actions.empty()) doc.AddTable(ActionsTable(actions));
    const QList<int> without = WithoutActions(failures, actions);
    int openWithout = 0;
    // This counts the failures without an action that are also open. Without {0, 2, 5} and open
    // {2, 5} give 2.
    for (const int row : without)
        openWithout += open.contains(row);
    doc.AddParagraph(
        without.isEmpty()
            ? QObject::tr("Every failure has a corrective action.")
            : QObject::tr("Failures without a corrective action: %1 (%2 of them open).")
                  .arg(without.size())
                  .arg(openWithout));
}

bool WritePdfFile(const QString& file, const QString& title,
                  const std::function<bool(QPagedPaintDevice&, QString*)>& print, QString* error,
                  QPageLayout::Orientation orientation) {
    // The PDF is built in memory first, so nothing is written when printing fails.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
        writer.setTitle(title);
        writer.setCreator(CAppValues::Get().m_strAppName + QLatin1Char(' ') + W32ProductVersion());
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(orientation);
        // The margins are in millimetres: 14 left and right, 12 top and bottom.
        writer.setPageMargins(QMarginsF(14, 12, 14, 12), QPageLayout::Millimeter);
        if (!print(writer, error)) return false;
    }
    OutputFile out(file);
    // A short write counts as failure, and Commit is reached only after all bytes were written.
    const bool ok = out.Ok() && out.Device()->write(pdf.data()) == pdf.size() && out.Commit();
    // The reason is filled in only when the caller passed somewhere to put it.
    if (!ok && error)
        *error = QStringLiteral("%1 could not be written: %2").arg(file, out.ErrorString());
    return ok;
}
