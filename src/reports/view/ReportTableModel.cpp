/*
 * Presents a shared, read-only ReportTable to Qt views without copying its cells. SetTable swaps
 * in a table with an optional row order and works out once, for each column, whether it looks
 * numeric. data then maps each view row through that order with Row and right-aligns the numeric
 * columns. Headings become readable titles through a fixed lookup, and Cell lets callers read a
 * row's value by column name rather than by position.
 */
#include "reports/view/ReportTableModel.h"

#include <QHash>

namespace {
// A column is numeric when its first rows hold numbers or nothing: counts, rates, results.
bool LooksNumeric(const ReportTable& table, int column) {
    // Only the first 50 rows are looked at, so a text far down a column does not change its
    // alignment. A column whose looked-at cells are all empty counts as not numeric. Example:
    // "12", "", "3.5" gives true; "12", "n/a" stops at the second row with false.
    constexpr int kRowsLooked = 50;
    bool any = false;
    for (int r = 0; r < table.m_rows.size() && r < kRowsLooked; ++r) {
        const QString& text = table.m_rows[r].value(column);
        if (text.isEmpty()) continue;
        bool ok = false;
        text.toDouble(&ok);
        if (!ok) return false;
        any = true;
    }
    return any;
}

// The column's heading for a person; the files keep the plain names.
QString ColumnTitle(const QString& name) {
    // Built and translated once, on the first call; a name missing from the table is shown as it
    // is.
    static const QHash<QString, QString> titles = {
        {QStringLiteral("ResultID"), ReportTableModel::tr("Result ID")},
        {QStringLiteral("Date"), ReportTableModel::tr("Date")},
        {QStringLiteral("Site"), ReportTableModel::tr("Site")},
        {QStringLiteral("Location"), ReportTableModel::tr("Location")},
        {QStringLiteral("Protocol"), ReportTableModel::tr("Protocol")},
        {QStringLiteral("User"), ReportTableModel::tr("User")},
        {QStringLiteral("Unit"), ReportTableModel::tr("Unit")},
        {QStringLiteral("Period"), ReportTableModel::tr("Period")},
        {QStringLiteral("Tests"), ReportTableModel::tr("Tests")},
        {QStringLiteral("Pass"), ReportTableModel::tr("Pass")},
        {QStringLiteral("Caution"), ReportTableModel::tr("Caution")},
        {QStringLiteral("Fail"), ReportTableModel::tr("Fail")},
        {QStringLiteral("Other"), ReportTableModel::tr("Other")},
        {QStringLiteral("PassRate"), ReportTableModel::tr("Pass rate %")},
        {QStringLiteral("FailRate"), ReportTableModel::tr("Fail rate %")},
        {QStringLiteral("RepeatFails"), ReportTableModel::tr("Repeat fails")},
        {QStringLiteral("LastFail"), ReportTableModel::tr("Last fail")},
        {QStringLiteral("CorrectiveAction"), ReportTableModel::tr("Corrective action")},
        {QStringLiteral("Result"), ReportTableModel::tr("Result")},
        {QStringLiteral("Units"), ReportTableModel::tr("Units")},
        {QStringLiteral("Status"), ReportTableModel::tr("Status")},
        {QStringLiteral("Band"), ReportTableModel::tr("Band")},
        {QStringLiteral("LowerLimit"), ReportTableModel::tr("Lower limit")},
        {QStringLiteral("UpperLimit"), ReportTableModel::tr("Upper limit")},
        {QStringLiteral("RetestResultID"), ReportTableModel::tr("Retest")},
        {QStringLiteral("RetestDate"), ReportTableModel::tr("Retest date")},
        {QStringLiteral("RetestStatus"), ReportTableModel::tr("Retest status")},
        {QStringLiteral("Closed"), ReportTableModel::tr("Closed")},
    };
    return titles.value(name, name);
}
} // namespace

void ReportTableModel::SetTable(std::shared_ptr<const ReportTable> table, std::vector<int> order) {
    // The reset brackets the swap so that views drop every cached index and row count before the
    // new table is seen.
    beginResetModel();
    m_table = std::move(table);
    m_order = std::move(order);
    // Recomputed for each table with one flag per column, so data can index it by any column that
    // passed its bounds check.
    m_numeric.clear();
    if (m_table)
        for (int c = 0; c < m_table->m_columns.size(); ++c)
            m_numeric.push_back(LooksNumeric(*m_table, c));
    endResetModel();
}

const QStringList& ReportTableModel::Row(int row) const {
    // `order` must hold one valid row index for each table row, or be empty; an entry out of range
    // is not checked here.
    return m_table->m_rows[m_order.empty() ? row : m_order[size_t(row)]];
}

QString ReportTableModel::Cell(int row, const QString& column) const {
    if (!m_table || row < 0 || row >= rowCount()) return {};
    // A column name that is not in the table gives indexOf -1, and value(-1) gives an empty
    // string; a row shorter than the header gives empty strings for its missing cells in the same
    // way.
    return Row(row).value(m_table->m_columns.indexOf(column));
}

int ReportTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !m_table ? 0 : int(m_table->m_rows.size());
}

int ReportTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !m_table ? 0 : int(m_table->m_columns.size());
}

QVariant ReportTableModel::data(const QModelIndex& index, int role) const {
    // Rows past the table and columns past the header give an empty value for every role.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    switch (role) {
    case Qt::DisplayRole:
    // The tooltip repeats the cell, so a text cut off by the column's width can still be read.
    case Qt::ToolTipRole:
        return Row(index.row()).value(index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(m_numeric[size_t(index.column())]
                                       ? Qt::AlignRight | Qt::AlignVCenter
                                       : Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

// Only column headings get text; rows have no header of their own.
QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount())
        return {};
    return ColumnTitle(m_table->m_columns[section]);
}
