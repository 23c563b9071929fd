// The page: its catalogue entry, filter, columns and lines.
#include "pages/core/PageCore.h"

#include "platform/AppValues.h"
#include "platform/W32SaveFolder.h"

// Built once on first call; Results and Units cannot add lines, and the Filters page neither adds
// lines nor offers filters.
const QList<PageInfo>& PageCatalogue() {
    static const QList<PageInfo> pages = {
        {"Results", "Test Results Database", TBL_RESULTS, 110, PF_FILTERS},
        {"Users", "User IDs", TBL_USERS, 111, PF_ADD_LINES | PF_FILTERS},
        {"Worklist", "Scheduled Test Sample Work List", TBL_WORKLIST, 112,
         PF_ADD_LINES | PF_FILTERS},
        {"Test Plans", "Test Plans", TBL_TESTPLANS, 113, PF_ADD_LINES | PF_FILTERS},
        {"Locations", "Sampling Locations", TBL_LOCATIONS, 114, PF_ADD_LINES | PF_FILTERS},
        {"Sites", "Operational Sites", TBL_SITES, 115, PF_ADD_LINES | PF_FILTERS},
        {"Protocols", "Sample Measurement Protocols", TBL_PROTOCOLS, 116,
         PF_ADD_LINES | PF_FILTERS},
        {"Assays", "Reagent Assays", TBL_ASSAYS, 117, PF_ADD_LINES | PF_FILTERS},
        {"Units", "", TBL_UNITS, 118, PF_FILTERS},
        {"Filters", "Data Filters", TBL_FILTERS, 119, 0},
    };
    return pages;
}

// The pointer refers into the static catalogue, so it stays valid for the whole run.
const PageInfo* FindPage(const QString& caption) {
    for (const PageInfo& page : PageCatalogue())
        if (caption.compare(QLatin1String(page.m_szCaption), Qt::CaseInsensitive) == 0)
            return &page;
    return nullptr;
}

PageCore::PageCore(CQ47Database& db, const PageInfo& page) : m_db(db), m_page(page) {
    // The page starts on its table's default view; the line list stays empty until Refresh is
    // called.
    m_filter.Reset(&Table());
}

QString PageCore::Title() const {
    if (m_page.m_table == TBL_UNITS) return CAppValues::Get().m_strUnitName + " Unit Settings";
    return QLatin1String(m_page.m_szTitle);
}

QString PageCore::HeadingText() const {
    QString text = Title().toUpper();
    // An unnamed filter adds nothing to the heading.
    if (!m_filter.m_strName.isEmpty()) text += QStringLiteral(" [%1]").arg(m_filter.m_strName);
    return text;
}

void PageCore::RestoreDefaultView() {
    m_filter.Reset(&Table());
    Refresh();
}

bool PageCore::ApplyFilter(int position) {
    CPageFilter filter;
    // Loading into a local filter leaves the current filter untouched when the position is not a
    // saved filter.
    if (filter.Load(m_db, position, Table()) < 0) return false;
    m_filter = filter;
    Refresh();
    return true;
}

void PageCore::FilterChanged() {
    // Clearing the flag makes CanRestoreDefaultView offer the command.
    m_filter.m_bDefaultView = false;
    Refresh();
}

void PageCore::SetColumnSorting(int column, int order) {
    if (column < 0 || column >= ColumnCount()) return;
    m_filter.SetSortOrder(column, order);
    FilterChanged();
}

namespace {
// The characters that separate the parts of filtering texts and stored lists.
qsizetype FirstReserved(const QString& value) {
    for (qsizetype i = 0; i < value.size(); ++i)
        if (value[i] == '|' || value[i] == '_' || value[i] == ';') return i;
    return -1;
}
} // namespace

void PageCore::AddQuickColumnFilter(int column, const QString& value) {
    if (column < 0 || column >= ColumnCount()) return;
    QString& filtering = m_filter.m_columns[column].m_strFiltering;
    // Conditions of one column are separated by '|', so a column with earlier conditions gets one
    // more.
    if (!filtering.isEmpty()) filtering += '|';
    // A value holding a separator cannot be written whole: the part before it is looked for.
    const qsizetype cut = FirstReserved(value);
    // "Lab 3" gives "Text_Equals_Lab 3_"; "A_B" has its cut at 1 and gives "Text_Contains_A_".
    if (cut < 0)
        filtering += QStringLiteral("Text_Equals_%1_").arg(value);
    else
        filtering += QStringLiteral("Text_Contains_%1_").arg(value.left(cut));
    FilterChanged();
}

QStringList PageCore::QuickFilterItems(int column, bool* more) const {
    // Choices stop once more than 20 are found, so a 21st entry only signals that more exist.
    const QStringList choices = GetColumnChoices(ColumnField(column), 20);
    QStringList items;
    for (int i = 0; i < choices.size() && i < 20; ++i) {
        const QString& choice = choices[i];
        // A 35-character choice shows its first 30 characters followed by "...".
        const QString shown = choice.size() > 30 ? choice.left(30) + "..." : choice;
        items << QStringLiteral("Equals \"%1\"").arg(shown);
    }
    if (more) *more = choices.size() > 20;
    return items;
}

QString PageCore::QuickFilterValue(int column, int item) const {
    // Built by the same call as QuickFilterItems, so item indexes match; an index out of range
    // gives an empty string.
    return GetColumnChoices(ColumnField(column), 20).value(item);
}

int PageCore::ColumnField(int column) const {
    return column >= 0 && column < ColumnCount() ? m_filter.m_columns[column].m_nField : -1;
}

QString PageCore::ColumnHeading(int column) const {
    if (column < 0 || column >= ColumnCount()) return {};
    QString heading = m_filter.m_columns[column].m_strTitle;
    // A nonzero second type code marks a field that refers to another table.
    if (Table().GetStyle(ColumnField(column)).m_wType2 != 0) heading += kPageRefMark;
    return heading;
}

QString PageCore::ColumnPlainTitle(int column) const {
    QString title = ColumnHeading(column);
    // The mark is removed before trimming, because trimming first would cut its leading blank.
    if (title.endsWith(kPageRefMark)) title.chop(kPageRefMark.size());
    return title.trimmed();
}

int PageCore::ColumnAlignment(int column) const {
    // The last column is always left-aligned, whatever its style says.
    if (column == ColumnCount() - 1) return 0;
    return Table().GetStyle(ColumnField(column)).m_nAlign;
}

int PageCore::ColumnWidth(int column) const {
    return Table().GetStyle(ColumnField(column)).m_nWidth;
}

bool PageCore::Refresh() {
    std::vector<int> lines;
    // The new list is built apart and then moved in, so m_lines never holds a half-built list; it
    // is moved even when a value question was cancelled.
    const bool complete = CreateFilteredSortedRecordsList(lines);
    m_lines = std::move(lines);
    m_lines.shrink_to_fit();
    // The UID index is rebuilt on every refresh, after adding and deleting as well.
    Table().BuildUidIndex();
    return complete;
}

int PageCore::LineRecord(int line) const {
    return line >= 0 && line < LineCount() ? m_lines[line] : -1;
}

int PageCore::LineOfRecord(int record) const {
    // A linear search over the shown lines, -1 when the filter hides the record.
    for (int i = 0; i < LineCount(); ++i)
        if (m_lines[i] == record) return i;
    return -1;
}

QString PageCore::GetCellText(int line, int column) const {
    return GetDisplayText(LineRecord(line), ColumnField(column));
}

QString PageCore::ProposedExportPath() const {
    // Once a path has been chosen it is proposed again unchanged.
    if (!m_strExportPath.isEmpty()) return m_strExportPath;
    return W32SaveFolder() + '/' + Table().m_strName + QStringLiteral(".csv");
}
