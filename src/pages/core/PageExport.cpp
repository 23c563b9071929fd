/*
 * Writes a page's lines to a CSV writer in one of two layouts. ExportData writes a header of
 * column titles, then one row per line in the given order. ExportKineticData turns the table on
 * its side: each column except the kinetic one becomes a row of its title and the shown cell of
 * every line. A row of value counts follows, then one row per value index. Both advance progress
 * and ask RowCheck after every row whether to go on.
 */
#include "pages/core/PageExport.h"

#include "pages/core/PageCore.h"
#include "pages/core/W32Excel.h"
#include "platform/W32Progress.h"
#include "platform/W32Wait.h"

namespace {
// The list of reals of a KineticData value, read without regard to the locale.
QList<double> KineticValues(const QString& text) {
    // An empty text gives an empty list. "1.5; 2" splits into "1.5" and "2", which are trimmed and
    // then read.
    QList<double> values;
    if (text.isEmpty()) return values;
    for (const QString& part : text.split(';'))
        values << PageReadReal(part.trimmed().toStdString());
    return values;
}

// Whether to go on after a row: a quit request is looked for now and then (the signals come
// through the event loop), a failed write ends the work at once.
class RowCheck {
public:
    explicit RowCheck(const CW32Excel& out) : m_out(out), m_nLast(W32Millis()) {}
    // A failed write stops at once. Most rows only ask W32QuitRequested. On every 64th row, if at
    // least 50 ms have passed since the last look, W32Wait(-1) is called and its result decides,
    // e.g. on rows 64, 128 and so on.
    bool GoOn() {
        if (m_out.Failed()) return false;
        if (++m_nRows % kRowsBetweenLooks != 0 || W32Millis() - m_nLast < kMsBetweenChecks)
            return !W32QuitRequested();
        m_nLast = W32Millis();
        return W32Wait(-1);
    }

private:
    static constexpr int kRowsBetweenLooks = 64;
    static constexpr int kMsBetweenChecks = 50;
    const CW32Excel& m_out;
    qint64 m_nLast;
    int m_nRows = 0;
};
} // namespace

QString ExportOpenFailedText(const QString& path, const QString& reason) {
    return QStringLiteral("Failed to open output CSV file:\n\n\t") + path + QStringLiteral("\n\n") +
           reason;
}

QString ExportWriteFailedText(const QString& path, const QString& reason) {
    return QStringLiteral("Failed to write output CSV file:\n\n\t") + path +
           QStringLiteral("\n\n") + reason;
}

QString ExportKineticTooManyText() {
    return QStringLiteral("Too many lines selected.\n\nOnly the first 250 lines will be output.");
}

bool HasKineticData(const PageCore& page) {
    return page.Table().GetFieldIndex(QStringLiteral("KineticData")) >= 0;
}

bool ExportData(const PageCore& page, const QList<int>& lines, CW32Excel& out,
                CW32Progress* progress) {
    out.SetSeparator(',', true);
    for (int c = 0; c < page.ColumnCount(); ++c)
        out.WriteText(page.ColumnPlainTitle(c));
    out.EndRow();
    if (progress) {
        progress->SetTitle(QStringLiteral("Export ") + page.Table().m_strName);
        progress->SetLine(0, QStringLiteral("Exporting data to CSV file"));
        progress->SetRange(0, static_cast<int>(lines.size()));
    }
    RowCheck check(out);
    int done = 0;
    for (int line : lines) {
        for (int c = 0; c < page.ColumnCount(); ++c)
            out.WriteText(page.GetCellText(line, c));
        out.EndRow();
        if (progress) progress->SetPos(0, ++done);
        if (!check.GoOn()) break;
    }
    // Stopping on a failed write still returns true here. The caller learns of that failure from
    // the writer, not from this result.
    return !W32QuitRequested();
}

// All kinetic lists are read before any output so that the longest list fixes the row count and
// the progress range. A line with fewer values gets empty cells, e.g. lists of 3 and 5 values give
// 5 index rows, and the first list is blank in rows 3 and 4.
bool ExportKineticData(const PageCore& page, const QList<int>& lines, CW32Excel& out,
                       CW32Progress* progress) {
    out.SetSeparator(',', true);
    const CQ47DatabaseTable& table = page.Table();
    const int kinetic = table.GetFieldIndex(QStringLiteral("KineticData"));
    QList<QList<double>> values;
    int longest = 0;
    for (int line : lines) {
        values << KineticValues(table.GetValue(page.LineRecord(line), kinetic));
        longest = qMax(longest, static_cast<int>(values.last().size()));
    }
    if (progress) {
        progress->SetTitle(QStringLiteral("Export ") + table.m_strName);
        progress->SetLine(0, QStringLiteral("Exporting kinetic data to CSV file"));
        progress->SetRange(0, page.ColumnCount() + longest);
    }
    RowCheck check(out);
    int done = 0;
    auto step = [&] {
        out.EndRow();
        if (progress) progress->SetPos(0, ++done);
        return check.GoOn();
    };
    for (int c = 0; c < page.ColumnCount(); ++c) {
        if (page.ColumnField(c) == kinetic) continue;
        out.WriteText(page.ColumnPlainTitle(c));
        for (int line : lines)
            out.WriteText(page.GetCellText(line, c));
        if (!step()) return !W32QuitRequested();
    }
    out.WriteText(QStringLiteral("Kinetic Data"));
    for (const QList<double>& list : values)
        out.WriteInteger(static_cast<int>(list.size()));
    if (!step()) return !W32QuitRequested();
    for (int i = 0; i < longest; ++i) {
        out.WriteInteger(i);
        for (const QList<double>& list : values) {
            if (i < list.size())
                out.WriteReal(list[i]);
            else
                out.SkipCells(1);
        }
        if (!step()) break;
    }
    return !W32QuitRequested();
}
