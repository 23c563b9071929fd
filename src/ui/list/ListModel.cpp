/*
 * Serves a flat Qt table in one of two modes, chosen by whether a text callback is set. In virtual
 * mode each line is only a record index, held in the model's own vector or read through a borrowed
 * pointer, and each cell's text comes from the callback with the column's field. In text mode each
 * line keeps one string per column and a check flag. Every change that reorders or removes lines
 * also clears the one-cell colour cache that Colours keeps, because that cache is keyed by line
 * and column.
 */
#include "ui/list/ListModel.h"

#include <QBrush>
#include <algorithm>
#include <utility>

// Wrapped in a reset because setting or clearing the callback switches IsVirtual, which changes
// where LineCount, CellText and data read from.
void ListModel::SetTextCallback(TextCallback callback) {
    beginResetModel();
    m_text = std::move(callback);
    endResetModel();
}

void ListModel::SetColourCallback(ColourCallback callback) {
    m_colours = std::move(callback);
    // No reset is needed, but the cached colours came from the old callback, so the next Colours
    // call must ask again.
    m_nColourRow = -1;
}

// Every existing text line is padded with an empty text so that texts always holds ColumnCount
// entries; CellText and SetCellText index it by column without a size check.
int ListModel::InsertColumn(int field, const QString& title, W32Align align) {
    const int column = ColumnCount();
    beginInsertColumns({}, column, column);
    m_columns.push_back({field, title, align});
    for (TextLine& line : m_lines)
        line.texts.append(QString());
    endInsertColumns();
    return column;
}

int ListModel::FieldOfColumn(int column) const {
    if (column < 0 || column >= ColumnCount()) return -1;
    // A negative field makes the column stand for itself: a column inserted third with field -1
    // reports field 2.
    return m_columns[column].field < 0 ? column : m_columns[column].field;
}

QString ListModel::ColumnTitle(int column) const {
    if (column < 0 || column >= ColumnCount()) return QStringLiteral("*");
    return m_columns[column].title;
}

void ListModel::SetHeadingColour(std::optional<QColor> colour) {
    m_headingColour = colour;
    // Only the heading repaints; the lines are untouched, so no reset is needed.
    if (ColumnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, ColumnCount() - 1);
}

void ListModel::SetRecordLines(std::vector<int> records) {
    beginResetModel();
    // Dropping the shared pointer makes Records() read m_records again.
    m_pShared = nullptr;
    m_records = std::move(records);
    m_lines.clear();
    m_nColourRow = -1;
    endResetModel();
}

// Only the pointer is kept, and Records() reads through it on every call. A null pointer falls
// back to the just-cleared m_records, which gives an empty list.
void ListModel::ShareRecordLines(const std::vector<int>* records) {
    beginResetModel();
    m_pShared = records;
    m_records.clear();
    m_lines.clear();
    m_nColourRow = -1;
    endResetModel();
}

int ListModel::AppendRecordLine(int record) {
    // A shared list is const here, so lines cannot be appended to it. In text mode the record is
    // ignored and an empty line of ColumnCount texts is appended.
    if (m_pShared) return -1;
    const int line = LineCount();
    beginInsertRows({}, line, line);
    if (IsVirtual())
        m_records.push_back(record);
    else
        m_lines.push_back({QStringList(ColumnCount(), QString()), false});
    endInsertRows();
    return line;
}

int ListModel::AppendTextLine(const QString& first) {
    // In a virtual list this returns -1, and SetCellText ignores that line.
    const int line = InsertTextLine(LineCount());
    SetCellText(line, 0, first);
    return line;
}

int ListModel::InsertTextLine(int line, const QStringList& texts) {
    if (IsVirtual()) return -1;
    // An out-of-range line is clamped, so it appends or inserts at the top. The texts are cut or
    // padded to ColumnCount: with 3 columns, {"a"} becomes {"a", "", ""}.
    line = std::clamp(line, 0, LineCount());
    QStringList row = texts.mid(0, ColumnCount());
    while (row.size() < ColumnCount())
        row.append(QString());
    beginInsertRows({}, line, line);
    m_lines.insert(m_lines.begin() + line, TextLine{row, false});
    endInsertRows();
    return line;
}

void ListModel::RemoveLine(int line) {
    if (line < 0 || line >= LineCount() || m_pShared) return;
    beginRemoveRows({}, line, line);
    if (IsVirtual())
        m_records.erase(m_records.begin() + line);
    else
        m_lines.erase(m_lines.begin() + line);
    // The indexes of the following lines shift, so the cached colours could belong to another
    // record.
    m_nColourRow = -1;
    endRemoveRows();
}

int ListModel::LineCount() const {
    return IsVirtual() ? int(Records().size()) : int(m_lines.size());
}

int ListModel::RecordOfLine(int line) const {
    if (line < 0 || line >= LineCount()) return -1;
    // In text mode a line is its own record.
    return IsVirtual() ? Records()[line] : line;
}

QString ListModel::CellText(int line, int column) const {
    if (line < 0 || line >= LineCount() || column < 0 || column >= ColumnCount()) return {};
    // IsVirtual guarantees m_text is set.
    if (IsVirtual()) return m_text(Records()[line], FieldOfColumn(column));
    return m_lines[line].texts[column];
}

void ListModel::SetCellText(int line, int column, const QString& text) {
    // Virtual texts come only from the callback, so they cannot be set here.
    if (IsVirtual() || line < 0 || line >= LineCount() || column < 0 || column >= ColumnCount())
        return;
    m_lines[line].texts[column] = text;
    const QModelIndex cell = index(line, column);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
}

void ListModel::SwapLines(int a, int b) {
    if (a == b || a < 0 || b < 0 || a >= LineCount() || b >= LineCount() || m_pShared) return;
    if (IsVirtual())
        std::swap(m_records[a], m_records[b]);
    else
        std::swap(m_lines[a], m_lines[b]);
    m_nColourRow = -1;
    if (ColumnCount() > 0)
        emit dataChanged(index(std::min(a, b), 0), index(std::max(a, b), ColumnCount() - 1));
}

bool ListModel::IsChecked(int line) const {
    return !IsVirtual() && line >= 0 && line < LineCount() && m_lines[line].checked;
}

void ListModel::SetChecked(int line, bool checked) {
    // Returning early when the state does not change means CheckChanged fires only on a real
    // change.
    if (IsVirtual() || line < 0 || line >= LineCount() || m_lines[line].checked == checked) return;
    m_lines[line].checked = checked;
    const QModelIndex cell = index(line, 0);
    emit dataChanged(cell, cell, {Qt::CheckStateRole});
    emit CheckChanged(line);
}

// The callbacks are kept, so a model that has a text callback is still virtual after Clear.
void ListModel::Clear() {
    beginResetModel();
    m_columns.clear();
    m_pShared = nullptr;
    m_records.clear();
    m_lines.clear();
    m_nColourRow = -1;
    endResetModel();
}

void ListModel::Redraw() {
    m_nColourRow = -1;
    if (LineCount() > 0 && ColumnCount() > 0)
        emit dataChanged(index(0, 0), index(LineCount() - 1, ColumnCount() - 1));
}

bool ListModel::IsCell(const QModelIndex& index) const {
    // The model() check rejects indexes from other models.
    return index.isValid() && index.model() == this && index.row() < LineCount() &&
           index.column() < ColumnCount();
}

int ListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : LineCount();
}

int ListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount();
}

void ListModel::Colours(int line, int column, QColor& text, QColor& back) const {
    // The view asks ForegroundRole and then BackgroundRole for the same cell, so caching the last
    // cell lets the callback run once for both. An invalid QColor means the callback chose
    // nothing.
    if (line != m_nColourRow || column != m_nColourColumn) {
        m_textColour = QColor();
        m_backColour = QColor();
        if (m_colours)
            m_colours(RecordOfLine(line), FieldOfColumn(column), m_textColour, m_backColour);
        m_nColourRow = line;
        m_nColourColumn = column;
    }
    text = m_textColour;
    back = m_backColour;
}

Qt::Alignment ListModel::Alignment(int column) const {
    // The column is not range-checked here; data passes only cells that IsCell accepted, and
    // headerData checks its section first.
    switch (m_columns[column].align) {
    case W32Align::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case W32Align::Centre:
        return Qt::AlignCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
    if (!IsCell(index)) return {};
    const int line = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return CellText(line, column);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Alignment(column));
    case Qt::ForegroundRole:
    case Qt::BackgroundRole: {
        if (!m_colours) return {};
        QColor text, back;
        Colours(line, column, text, back);
        const QColor& colour = role == Qt::ForegroundRole ? text : back;
        // An invalid colour gives an empty QVariant, so the view falls back to its own palette.
        return colour.isValid() ? QVariant(QBrush(colour)) : QVariant();
    }
    case Qt::DecorationRole:
        // The callback receives the column, not its field.
        return m_mark && IsVirtual() ? m_mark(Records()[line], column) : QVariant();
    case Qt::CheckStateRole:
        if (m_bCheckBoxes && column == 0 && !IsVirtual())
            return m_lines[line].checked ? Qt::Checked : Qt::Unchecked;
        return {};
    default:
        return {};
    }
}

bool ListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only the first column's check state of a text line can be set from the view; every other
    // edit is refused.
    if (!IsCell(index) || role != Qt::CheckStateRole || !m_bCheckBoxes || index.column() != 0 ||
        IsVirtual())
        return false;
    SetChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount()) return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_columns[section].title;
    case Qt::ForegroundRole:
        return m_headingColour ? QVariant(QBrush(*m_headingColour)) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Alignment(section));
    default:
        return {};
    }
}

Qt::ItemFlags ListModel::flags(const QModelIndex& index) const {
    if (!IsCell(index)) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // The flag matches what data reports for CheckStateRole, so a check box appears only where it
    // can also be toggled.
    if (m_bCheckBoxes && index.column() == 0 && !IsVirtual()) flags |= Qt::ItemIsUserCheckable;
    return flags;
}
