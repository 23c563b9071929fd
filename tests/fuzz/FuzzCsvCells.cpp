// Cells of any text written by both CSV writers (the page export and the reports') and read
// back by a strict RFC 4180 reader: each gives the same rows of cells, a text a spreadsheet
// would run as a formula coming back with the apostrophe the writers put before it.
#include "db/CsvCell.h"
#include "pages/core/W32Excel.h"
#include "reports/core/ReportCsv.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {
using Rows = QList<QStringList>;

// Fields split by commas, records ended by CRLF, a field quoted to hold commas, quotes (doubled)
// and line breaks; anything else (a bare quote, a lone CR or LF, text after a closing quote, a
// last record without its CRLF) is refused.
std::optional<Rows> ReadCsv(const QByteArray& csv) {
    Rows rows;
    QStringList row;
    qsizetype at = 0;
    const qsizetype n = csv.size();
    while (at < n) {
        QByteArray field;
        if (csv[at] == '"') {
            for (++at;; ++at) {
                if (at >= n) return std::nullopt;
                if (csv[at] != '"') {
                    field += csv[at];
                } else if (at + 1 < n && csv[at + 1] == '"') {
                    field += '"';
                    ++at;
                } else {
                    ++at;
                    break;
                }
            }
        } else {
            for (; at < n && csv[at] != ',' && csv[at] != '\r'; ++at) {
                if (csv[at] == '"' || csv[at] == '\n') return std::nullopt;
                field += csv[at];
            }
        }
        row.append(QString::fromUtf8(field));
        if (at < n && csv[at] == ',') {
            ++at;
            if (at >= n) return std::nullopt;
            continue;
        }
        if (at + 1 >= n || csv[at] != '\r' || csv[at + 1] != '\n') return std::nullopt;
        at += 2;
        rows.append(row);
        row.clear();
    }
    return rows;
}

Rows Expected(const Rows& cells) {
    Rows out = cells;
    for (QStringList& row : out)
        for (QString& cell : row)
            cell = CsvGuarded(cell);
    return out;
}

QByteArray WritePageCsv(const Rows& cells) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CW32Excel excel;
    if (!excel.Open(&buffer)) std::abort();
    for (const QStringList& row : cells) {
        for (const QString& cell : row)
            excel.WriteText(cell);
        excel.EndRow();
    }
    if (!excel.Close()) std::abort();
    return buffer.data();
}

QByteArray WriteReportCsv(const Rows& cells) {
    ReportTable table;
    table.m_columns = cells.first();
    table.m_rows = cells.mid(1);
    return ReportCsv(table);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The input as UTF-8 text: 0x1E ends a row, 0x1F a cell. Bytes that are not UTF-8 become
    // U+FFFD, so every cell is text the writers can meet.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    Rows cells;
    for (const QString& line : text.split(QChar(0x1E)))
        cells.append(line.split(QChar(0x1F)));
    const Rows expected = Expected(cells);
    const std::optional<Rows> page = ReadCsv(WritePageCsv(cells));
    if (!page || *page != expected) std::abort();
    const std::optional<Rows> report = ReadCsv(WriteReportCsv(cells));
    if (!report || *report != expected) std::abort();
    return 0;
}
