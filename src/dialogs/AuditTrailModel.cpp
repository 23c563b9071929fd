/*
 * Serves the audit trail to a view in pages of kPageRows rows, read with ReadAuditRows and kept in
 * a cache of at most kKeptPages pages. Reload resets the model, reads the first page, and counts
 * the entries only when that page is full. data asks PageOf for the page of a row, and PageOf
 * reads a page the first time it is needed. SetQuery and sort both end in Reload: SetQuery keeps
 * the current order, and sort changes only the order.
 */
#include "dialogs/AuditTrailModel.h"

#include "db/AuditTrail.h"
#include "db/Q47Database.h"

#include <algorithm>
#include <limits>

namespace {
// Each insert has the cache's default cost of 1, so at most 16 pages (3200 rows) are held.
constexpr int kKeptPages = 16;
} // namespace

AuditTrailModel::AuditTrailModel(CQ47Database& db, QObject* parent)
    : QAbstractTableModel(parent), m_db(db), m_columns(AuditColumns()), m_pages(kKeptPages) {}

bool AuditTrailModel::SetQuery(const AuditQuery& query) {
    // The incoming query's sort fields are replaced by the current ones, so a filter change never
    // resets the order chosen by a heading.
    const int sort = m_query.m_nSortColumn;
    const bool descending = m_query.m_bDescending;
    m_query = query;
    m_query.m_nSortColumn = sort;
    m_query.m_bDescending = descending;
    return Reload();
}

bool AuditTrailModel::Reload() {
    beginResetModel();
    m_pages.clear();
    m_strError.clear();
    CQ47Database::Scope scope(m_db, false);
    // The first page first: when it is not full it is every entry, and no count is needed (a
    // search that finds few entries reads the trail once).
    auto first = std::make_unique<Page>();
    qint64 count = -1;
    // A search finding 37 entries returns 37 rows, fewer than 200, so the count is 37 with no
    // count query. A full page of 200 needs CountAuditEntries. A failed read leaves count at -1.
    if (scope.Ok() && ReadAuditRows(m_db, m_query, 0, kPageRows, *first))
        count = first->size() < size_t(kPageRows) ? qint64(first->size())
                                                  : CountAuditEntries(m_db, m_query);
    // The error comes from the last query, or from the connection when there is no query error.
    if (count < 0) m_strError = m_db.LastError().isEmpty() ? m_db.ConnectError() : m_db.LastError();
    // A view counts rows in int: beyond that the list ends there.
    m_nRows = int(std::clamp<qint64>(count, 0, std::numeric_limits<int>::max()));
    // The cache takes ownership on insert. When there are no entries, the unique_ptr frees the
    // page instead.
    if (count > 0) m_pages.insert(0, first.release());
    endResetModel();
    return count >= 0;
}

const AuditTrailModel::Page* AuditTrailModel::PageOf(int row) const {
    // Row 450 is on page 2, which starts at row 400, and data then reads index 450 % 200 = 50 of
    // it.
    const int page = row / kPageRows;
    if (const Page* kept = m_pages.object(page)) return kept;
    auto read = std::make_unique<Page>();
    CQ47Database::Scope scope(m_db, false);
    if (!scope.Ok() ||
        !ReadAuditRows(m_db, m_query, qint64(page) * kPageRows, kPageRows, *read, m_nRows))
        read->clear(); // shown empty; the next look reads it again
    const Page* shown = read.get();
    // An empty or failed page is not cached, so a later look reads it again; meanwhile data gets a
    // shared static empty page and returns nothing.
    if (read->empty()) {
        static const Page none;
        return &none;
    }
    // shown is taken before release, which empties read; the cache then owns the page.
    m_pages.insert(page, read.release());
    return shown;
}

int AuditTrailModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_nRows;
}

int AuditTrailModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant AuditTrailModel::data(const QModelIndex& index, int role) const {
    // Out-of-range indexes get no data, even when the view asks for them.
    if (!index.isValid() || index.row() >= m_nRows || index.column() >= columnCount()) return {};
    if (role == Qt::TextAlignmentRole)
        return index.column() == 0 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const Page* page = PageOf(index.row());
    const size_t at = size_t(index.row() % kPageRows);
    if (at >= page->size()) return {};
    const QString& text = (*page)[at].value(index.column());
    // A long value is shown on one line; its tip shows it whole.
    if (role == Qt::DisplayRole) return QString(text).replace('\n', QChar(0x21B5));
    return text.size() > 40 ? QVariant(text) : QVariant();
}

QVariant AuditTrailModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const titles[] = {
        QT_TR_NOOP("Seq"),    QT_TR_NOOP("Time (UTC)"), QT_TR_NOOP("Computer user"),
        QT_TR_NOOP("User"),   QT_TR_NOOP("Host"),       QT_TR_NOOP("Program"),
        QT_TR_NOOP("Action"), QT_TR_NOOP("Table"),      QT_TR_NOOP("Record"),
        QT_TR_NOOP("Field"),  QT_TR_NOOP("Old value"),  QT_TR_NOOP("New value"),
        QT_TR_NOOP("Reason"), QT_TR_NOOP("Hash")};
    // The 14 titles follow the column order; any later column falls back to its name from
    // AuditColumns.
    return section < int(std::size(titles)) ? tr(titles[section]) : m_columns[section];
}

void AuditTrailModel::sort(int column, Qt::SortOrder order) {
    // An out-of-range column sorts by column 0. Asking again for the order already in force
    // returns without a new read.
    if (column < 0 || column >= columnCount()) column = 0;
    const bool descending = order == Qt::DescendingOrder;
    if (column == m_query.m_nSortColumn && descending == m_query.m_bDescending) return;
    m_query.m_nSortColumn = column;
    m_query.m_bDescending = descending;
    Reload();
}
