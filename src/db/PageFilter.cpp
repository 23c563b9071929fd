// The filter object and its record in the Filters table.
#include "db/PageFilter.h"

#include "db/Q47Database.h"

namespace {
// A list of the Filters table: entries trimmed; with a count, cut or filled with empty texts.
QStringList ReadList(const QString& text, int count = -1) {
    // An empty text gives no entries at all, not one empty entry.
    QStringList entries;
    if (!text.isEmpty())
        for (const QString& entry : text.split(';'))
            entries << entry.trimmed();
    // With a count, the list is fitted to the Fields list: fields "A;B" with titles "X" gives
    // titles "X" and "".
    if (count >= 0) {
        entries = entries.mid(0, count);
        while (entries.size() < count)
            entries << QString();
    }
    return entries;
}

int FieldByName(const CQ47DatabaseTable& table, const QString& name) {
    // An exact name is tried first, then a match without regard to case; -1 when the table has
    // neither.
    const int exact = table.GetFieldIndex(name);
    if (exact >= 0) return exact;
    for (int i = 0; i < table.GetFieldCount(); ++i)
        if (table.m_fields[i].m_strName.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}
} // namespace

void CPageFilter::Reset(const CQ47DatabaseTable* table, const QString& name) {
    // Everything is cleared before the table is checked, so a null table leaves a filter that is
    // not defined.
    m_bDefined = false;
    m_bDefaultView = false;
    m_nUID = 0;
    m_strPage.clear();
    m_strName.clear();
    m_columns.clear();
    if (!table) return;
    m_bDefined = true;
    m_bDefaultView = true;
    m_strPage = table->m_strName;
    m_strName = name;
    for (int i = 0; i < table->GetFieldCount(); ++i) {
        const CFieldStyle& style = table->GetStyle(i);
        // Only fields with a non-zero width become columns, in field order.
        if (style.m_nWidth != 0) AddColumn(i, table->GetFieldName(i), style.m_strTitle);
    }
}

void CPageFilter::AddColumn(int field, const QString& fieldName, const QString& title,
                            const QString& filtering, const QString& sorting) {
    m_columns.append({field, fieldName, title, filtering, sorting});
}

int CPageFilter::Load(const CQ47Database& db, int position, const CQ47DatabaseTable& table) {
    // The filter is cleared before the position is checked, so a failed load leaves it empty;
    // m_bDefaultView stays false on success too.
    Reset();
    const CQ47DatabaseTable& filters = db.Table(TBL_FILTERS);
    if (position < 0 || position >= filters.GetRecordCount()) return -1;
    m_nUID = filters.GetNumber(position, QStringLiteral("UID"));
    m_strPage = filters.GetValue(position, QStringLiteral("Page"));
    m_strName = filters.GetValue(position, QStringLiteral("Name"));
    // The Fields list sets the number of columns; the other three lists are cut or filled to match
    // it.
    const QStringList fields = ReadList(filters.GetValue(position, QStringLiteral("Fields")));
    const int count = static_cast<int>(fields.size());
    const QStringList titles =
        ReadList(filters.GetValue(position, QStringLiteral("Titles")), count);
    const QStringList filtering =
        ReadList(filters.GetValue(position, QStringLiteral("Filtering")), count);
    const QStringList sorting =
        ReadList(filters.GetValue(position, QStringLiteral("Sorting")), count);
    for (int i = 0; i < count; ++i) {
        // Names the table no longer has are skipped, so there may be fewer columns than entries; a
        // column keeps the table's own spelling of the name.
        const int field = FieldByName(table, fields[i]);
        if (field >= 0)
            AddColumn(field, table.GetFieldName(field), titles[i], filtering[i], sorting[i]);
    }
    m_bDefined = true;
    return position;
}

int CPageFilter::Save(CQ47Database& db) {
    if (m_strName.isEmpty()) return -1;
    QStringList fields, titles, filtering, sorting;
    for (const CPageFilterColumn& column : m_columns) {
        fields << column.m_strFieldName;
        titles << column.m_strTitle;
        filtering << column.m_strFiltering;
        sorting << column.m_strSorting;
    }
    CQ47DatabaseTable& filters = db.Table(TBL_FILTERS);
    int position = -1;
    // The record is sought by comparing field 0 with the UID, only when the filter has one; a UID
    // not found leads to a new record with a new UID.
    for (int i = 0; m_nUID > 0 && i < filters.GetRecordCount(); ++i)
        if (filters.GetNumber(i, 0) == m_nUID) {
            position = i;
            break;
        }
    if (position < 0) {
        // AddRecord asks the database for a new identifier for the record.
        position = db.AddRecord(filters);
        m_nUID = filters.GetNumber(position, QStringLiteral("UID"));
        if (m_nUID <= 0) { // no identifier to be had: the record cannot be kept
            filters.DeleteRecord(position);
            m_nUID = 0;
            return -1;
        }
    }
    // Existing and new records are written the same way, each list joined with ';' in column
    // order.
    filters.SetValue(position, QStringLiteral("Page"), m_strPage);
    filters.SetValue(position, QStringLiteral("Name"), m_strName);
    filters.SetValue(position, QStringLiteral("Fields"), fields.join(';'));
    filters.SetValue(position, QStringLiteral("Titles"), titles.join(';'));
    filters.SetValue(position, QStringLiteral("Filtering"), filtering.join(';'));
    filters.SetValue(position, QStringLiteral("Sorting"), sorting.join(';'));
    db.SaveTable(filters);
    return position;
}

int CPageFilter::FiltersOfPage(const CQ47Database& db, const QString& caption,
                               QList<int>& positions) {
    positions.clear();
    const CQ47DatabaseTable& filters = db.Table(TBL_FILTERS);
    const int page = filters.GetFieldIndex(QStringLiteral("Page"));
    for (int i = 0; i < filters.GetRecordCount(); ++i)
        if (filters.GetValue(i, page).compare(caption, Qt::CaseInsensitive) == 0) positions << i;
    // The count returned is of all Filters records, not of those found for the page.
    return filters.GetRecordCount();
}

int CPageFilter::FindByName(const CQ47Database& db, const QString& name, const QString& page) {
    const CQ47DatabaseTable& filters = db.Table(TBL_FILTERS);
    const int nameField = filters.GetFieldIndex(QStringLiteral("Name"));
    const int pageField = filters.GetFieldIndex(QStringLiteral("Page"));
    for (int i = 0; i < filters.GetRecordCount(); ++i) {
        if (filters.GetValue(i, nameField).compare(name, Qt::CaseInsensitive) != 0) continue;
        // An empty page matches any page; the first matching record wins.
        if (page.isEmpty() ||
            filters.GetValue(i, pageField).compare(page, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int CPageFilter::GetSortOrder(int column) const {
    // A column outside the list reads as no sorting.
    return column >= 0 && column < m_columns.size()
               ? PageSortOrderOf(m_columns[column].m_strSorting)
               : PSO_NONE;
}

void CPageFilter::SetSortOrder(int column, int order) {
    if (column < 0 || column >= m_columns.size()) return;
    // An order outside 0 to 2 writes an empty text, which reads back as PSO_NONE.
    m_columns[column].m_strSorting = PageSortNames().value(order);
}

int CPageFilter::DataClass(uint16_t typeCode) {
    if (typeCode == 'D') return PFT_DATE;
    if (typeCode == 'F' || typeCode == 'N' || typeCode == 'P') return PFT_NUMBER;
    return PFT_TEXT;
}
