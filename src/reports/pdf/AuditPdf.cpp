/*
 * Renders audit entries as a document for reading: a heading, a paragraph with the date range, any
 * table or record filter and MadeText, a line on the hash-chain check, then either a note that
 * there are no entries or a table of them. WriteAuditPdf passes PrintAudit to WritePdfFile as the
 * step that paints the pages, in landscape.
 */
#include "reports/pdf/AuditPdf.h"

#include "reports/pdf/ReportDocument.h"
#include "reports/pdf/ReportParts.h"

#include <QObject>

namespace {
// Program and Hash stay in the CSV export: on a page they crowd out what a person reads.
ReportTable ReadingTable(const std::vector<AuditEntry>& entries) {
    ReportTable table;
    table.m_columns = {
        QObject::tr("Seq"),       QObject::tr("Time (UTC)"), QObject::tr("User"),
        QObject::tr("Host"),      QObject::tr("Action"),     QObject::tr("Table"),
        QObject::tr("Record"),    QObject::tr("Field"),      QObject::tr("Old value"),
        QObject::tr("New value"), QObject::tr("Reason")};
    table.m_rows.reserve(qsizetype(entries.size()));
    // Kept fields are picked by their name in AuditColumns, so AuditRow must give its cells in
    // that order and every kept name must be one of those columns.
    const QStringList columns = AuditColumns();
    const QStringList kept = {QStringLiteral("Action"),    QStringLiteral("TableName"),
                              QStringLiteral("RecordKey"), QStringLiteral("FieldName"),
                              QStringLiteral("OldValue"),  QStringLiteral("NewValue"),
                              QStringLiteral("Reason")};
    for (const AuditEntry& e : entries) {
        // The application user, and the computer account behind it.
        const QString user = e.m_strAppUser.isEmpty()
                                 ? e.m_strOsUser
                                 : QStringLiteral("%1 (%2)").arg(e.m_strAppUser, e.m_strOsUser);
        const QStringList all = AuditRow(e);
        // The first two cells of AuditRow fill Seq and Time; Host comes from the entry itself.
        QStringList row = {all[0], all[1], user, e.m_strHost};
        for (const QString& column : kept)
            row << all[columns.indexOf(column)];
        table.m_rows << row;
    }
    return table;
}

QString RangeOf(const AuditFilter& filter) {
    ReportOptions dates;
    // Both bounds become UTC dates, the zone the time column shows; a bound left invalid stays a
    // null date, which ReportOptions treats as open.
    if (filter.m_from.isValid()) dates.m_from = filter.m_from.toUTC().date();
    if (filter.m_to.isValid()) dates.m_to = filter.m_to.toUTC().date();
    return RangeText(dates);
}

QString ChainText(const AuditCheck& check) {
    // The entry count is shown only for an intact chain; a broken one shows the reason it carries
    // instead.
    if (check.m_bIntact)
        return QObject::tr("The whole trail was checked: its chain of hashes is intact over %1 "
                           "entries.")
            .arg(check.m_nEntries);
    return QObject::tr("The whole trail was checked: its chain of hashes is BROKEN (%1).")
        .arg(check.m_strWhy);
}
} // namespace

bool PrintAudit(QPagedPaintDevice& device, const std::vector<AuditEntry>& entries,
                const AuditFilter& filter, const AuditCheck& check, QString* error) {
    // The range goes both into the frame of every page and, below, into the opening paragraph.
    ReportDocument doc(QObject::tr("Audit trail"), RangeOf(filter));
    doc.AddHeading(QObject::tr("Audit trail"), 1);
    QString about = RangeOf(filter);
    if (!filter.m_strTable.isEmpty()) about += QObject::tr("; table: %1").arg(filter.m_strTable);
    if (!filter.m_strRecordKey.isEmpty())
        about += QObject::tr("; record: %1").arg(filter.m_strRecordKey);
    doc.AddParagraph(about + QLatin1Char('\n') + MadeText());
    doc.AddParagraph(ChainText(check));
    if (entries.empty())
        doc.AddParagraph(QObject::tr("No entries."));
    else
        doc.AddTable(ReadingTable(entries));
    return doc.Print(device, error);
}

bool WriteAuditPdf(const QString& file, const std::vector<AuditEntry>& entries,
                   const AuditFilter& filter, const AuditCheck& check, QString* error) {
    return WritePdfFile(
        file, QObject::tr("Audit trail"),
        [&](QPagedPaintDevice& device, QString* why) {
            return PrintAudit(device, entries, filter, check, why);
        },
        error, QPageLayout::Landscape);
}
