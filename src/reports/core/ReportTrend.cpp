// trend: the chosen location's results in time order, as stored.
#include "db/W32Database.h"
#include "reports/core/ReportKinds.h"
#include "reports/core/ReportRows.h"
#include "reports/core/ReportRules.h"
#include "reports/core/ReportSource.h"

QStringList TrendHeaders() {
    return {"ResultID", "Date",   "Site", "Location",   "Protocol",  "Result",
            "Units",    "Status", "Band", "LowerLimit", "UpperLimit"};
}

// Takes eleven values from `first` on, in the order of TrendHeaders and of the SELECT in
// TrendReport; only the date (cell 1) and the status (cell 7) are turned into display text, the
// rest stay as read.
QStringList TrendCells(const CW32DatabaseRecord& row, int first) {
    QStringList cells;
    for (int i = 0; i < 11; ++i)
        cells << row.GetValue(first + i);
    cells[1] = FormatTimeDate(cells[1]);
    cells[7] = StatusName(cells[7]);
    return cells;
}

bool TrendReport(ReportSource& source, ReportTable& table) {
    QVariantList values;
    // Rows come out in the source's time order, narrowed by the same Where as the other reports.
    const QString sql =
        QStringLiteral("SELECT \"ResultID\", \"TimeDate\", \"Site\", \"Location\", \"Protocol\", "
                       "\"Result\", \"Units\", \"Status\", \"Band\", \"LLimit\", \"ULimit\" FROM "
                       "\"Results\" %1 ORDER BY %2")
            .arg(source.Where(true, values), source.TimeOrder());
    std::vector<CW32DatabaseRecord> rows;
    if (!source.Query(rows, sql, values)) return false;
    table.m_columns = TrendHeaders();
    for (const CW32DatabaseRecord& row : rows)
        table.m_rows << TrendCells(row);
    return true;
}
