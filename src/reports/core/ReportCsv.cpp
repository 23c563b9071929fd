/*
 * Turns a report table into CSV bytes and writes them. ReportCsvField guards one cell and quotes
 * it when needed. AppendRow joins a row's fields with commas and ends it with CRLF. ReportCsv
 * writes the header row, then each row.
 */
#include "reports/core/ReportCsv.h"

#include "db/CsvCell.h"
#include "db/OutputFile.h"

QByteArray ReportCsvField(const QString& text) {
    QString cell = CsvGuarded(text);
    const bool quote = cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"')) ||
                       cell.contains(QLatin1Char('\n')) || cell.contains(QLatin1Char('\r'));
    if (!quote) return cell.toUtf8();
    // Inner quotes are doubled: say "hi" is written as "say ""hi""".
    cell.replace(QLatin1String("\""), QLatin1String("\"\""));
    return '"' + cell.toUtf8() + '"';
}

namespace {
void AppendRow(QByteArray& out, const QStringList& cells) {
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0) out += ',';
        out += ReportCsvField(cells[i]);
    }
    out += "\r\n";
}
} // namespace

QByteArray ReportCsv(const ReportTable& table) {
    QByteArray out;
    AppendRow(out, table.m_columns);
    for (const QStringList& row : table.m_rows)
        AppendRow(out, row);
    return out;
}

bool WriteReportCsv(const QString& file, const ReportTable& table, QString* error) {
    const QByteArray csv = ReportCsv(table);
    OutputFile out(file);
    // A short write counts as a failure, and Commit() is reached only after the whole CSV was
    // written.
    if (out.Ok() && out.Device()->write(csv) == csv.size() && out.Commit()) return true;
    if (error) *error = out.ErrorString();
    return false;
}
