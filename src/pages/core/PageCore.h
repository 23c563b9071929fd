#pragma once
// Everything a page does with its table that needs no widget: the filtered and sorted list of
// record indexes, display texts, colours and editability by type code, column choices, new
// lines, reference checks before deleting, copy texts and quick filters. The page widget and
// its model are thin views over it; pq47ctl export and the tests drive it directly.
#include "db/PageFilter.h"
#include "db/Q47Database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// One of the ten pages: caption, title, table, identity for the protection check, flags.
struct PageInfo {
    const char* m_szCaption;
    const char* m_szTitle; // empty for Units: the unit name + " Unit Settings"
    Q47Table m_table;
    int m_nIdentity;
    int m_nFlags;
};
enum PageFlags { PF_ADD_LINES = 1, PF_FILTERS = 2 };

// The ten pages in the order of their buttons.
const QList<PageInfo>& PageCatalogue();
// The page of a caption compared without regard to case; nullptr when none.
const PageInfo* FindPage(const QString& caption);

// The characters marking a reference column's heading: a blank and U+00BB.
inline const QString kPageRefMark = QStringLiteral(" \u00BB");

// Colours of a cell as 0xAARRGGBB (the layout of QRgb, without needing QtGui here).
using PageRgb = unsigned int;
inline constexpr PageRgb kPageTextChanged = 0xFF0000FF;
inline constexpr PageRgb kPageTextNormal = 0xFF000000;
inline constexpr PageRgb kPageTextLocked = 0xFF808080;
inline constexpr PageRgb kPageBackNormal = 0xFFFFFFFF;
inline constexpr PageRgb kPageBackInactive = 0xFFF0F0F0;

// Asked for the values of a condition that begins with "?": filter name, column title, the
// column's Not mark, the condition to complete in place and up to 101 suggestions. False when
// the person cancels (the filter is dropped for that rebuild of the list).
using PageValueQuestion =
    std::function<bool(const QString& filterName, const QString& title, bool negated,
                       CPageFilterCondition& condition, const QStringList& suggestions)>;

// A choice editor's entries with the stored value each one writes.
struct PageChoices {
    QStringList m_texts;
    QStringList m_values;
    int m_nSelected = 0; // the entry matching the current value
};

class PageCore {
public:
    PageCore(CQ47Database& db, const PageInfo& page);

    // --- the page itself (heading, protection check, menus)
    const PageInfo& Info() const { return m_page; }
    QString Caption() const { return QLatin1String(m_page.m_szCaption); }
    QString Title() const; // page title; Units: the unit name + " Unit Settings"
    bool CanAddLines() const { return m_page.m_nFlags & PF_ADD_LINES; }
    CQ47Database& Database() const { return m_db; }
    CQ47DatabaseTable& Table() const { return m_db.Table(m_page.m_table); }
    // The heading above the list: the title in upper case, and " [name]" for a named filter.
    QString HeadingText() const;

    // --- the filter (heading menu, Filter menu, filter dialogs)
    CPageFilter& Filter() { return m_filter; }
    const CPageFilter& Filter() const { return m_filter; }
    // Resets the filter to the table's default view and rebuilds the list.
    void RestoreDefaultView();
    // Loads saved filter `position` of the Filters table and rebuilds; false when it is not one.
    bool ApplyFilter(int position);
    // The filter as changed by the person (sorting, quick filter, filter dialog): it is no longer
    // the default view. Rebuilds the list.
    void FilterChanged();
    // "Restore Default View" is offered in every state but the untouched default view.
    bool CanRestoreDefaultView() const { return !m_filter.m_bDefaultView || m_filter.m_nUID != 0; }
    // Heading menu sort items: sets the column's sorting (0 none, 1 A-Z, 2 Z-A) and rebuilds.
    void SetColumnSorting(int column, int order);
    // Heading menu quick filter: "|Text_Equals_<value>_" appended to the column's filtering.
    void AddQuickColumnFilter(int column, const QString& value);
    // Heading menu quick filter items for the column: "Equals \"<choice>\"" (cut to 30
    // characters and "..."), at most 20; `more` set when a 21st choice exists.
    QStringList QuickFilterItems(int column, bool* more = nullptr) const;
    // The value behind quick filter item i (the whole choice text).
    QString QuickFilterValue(int column, int item) const;

    // --- the columns of the list (built from the filter)
    int ColumnCount() const { return static_cast<int>(m_filter.m_columns.size()); }
    int ColumnField(int column) const;
    // Heading text: the title, with " »" for a column that refers to another table.
    QString ColumnHeading(int column) const;
    // Heading without the mark and surrounding blanks (copies, exports).
    QString ColumnPlainTitle(int column) const;
    int ColumnAlignment(int column) const; // 0 left, 1 right, 2 centre; the last column left
    int ColumnWidth(int column) const;     // the style width

    // --- the lines (the model's rows)
    // Rebuilds the line list from the filter; false when a value question was cancelled (all
    // records were then listed, sorted).
    bool Refresh();
    int LineCount() const { return static_cast<int>(m_lines.size()); }
    int LineRecord(int line) const; // -1 outside
    const std::vector<int>& Lines() const { return m_lines; }
    int LineOfRecord(int record) const; // -1 when not shown
    // The record indexes that pass the filter, in display order. False when a value question
    // was cancelled (then every record, sorted).
    bool CreateFilteredSortedRecordsList(std::vector<int>& records) const;
    void SetValueQuestion(PageValueQuestion question) { m_question = std::move(question); }

    // --- cells (the model's data())
    QString GetDisplayText(int record, int field) const;
    QString GetCellText(int line, int column) const; // display text of a shown cell
    void GetCellColours(int record, int field, PageRgb& text, PageRgb& background) const;
    // A field of -1 asks about the whole line (not locked).
    bool IsCellEditable(int record, int field = -1) const;
    bool IsRecordLocked(int record) const;
    // The values offered for a column in quick filters and value questions: a fixed choice list,
    // or the distinct display texts in natural order, stopping once more than `limit` are found.
    QStringList GetColumnChoices(int field, int limit) const;

    // --- in-place editing (the cell editors)
    // The fixed choices of a type code (B, WP, LF, RS, PV, PM, PR, PT, AT, AF); empty for others.
    static QStringList FixedChoices(uint16_t typeCode);
    // Editor entries of a reference code (UU, LU, SU, PU, AU): name (and " (description)") of
    // each record, "(none)" first when asked; the record whose UID is `uid` preselected.
    PageChoices ReferenceChoices(uint16_t code, bool withNone, int uid) const;
    // Existing stored values of a column (SL editor): non-empty, once each, in natural order.
    QStringList ExistingValues(int field) const;
    // Sets one cell from an editor; choosing "Kinetic Data" for a PT cell also sets "Kinetic".
    bool SetCellValue(int record, int field, const QString& value);

    // --- data-list menu commands
    // Adds a record (a copy of `copyOf` or a new one from the default record), names it, marks it
    // unlocked and active, restores the default view; returns the new record, -1 on failure.
    int AddLine(int copyOf = -1);
    // Whether another table refers to the record; shows the reference message when it does.
    bool CheckReferences(int record) const;
    // The reference message, empty when the record is not referenced.
    QString ReferenceMessage(int record) const;
    // The "DELETE DATA" question of the Delete command (Yes and No, No preselected).
    static bool AskDeleteLines();
    // Deletes the records of the given lines that nobody refers to (references reported one by
    // one), rebuilds the list; returns how many were deleted.
    int DeleteLines(const QList<int>& lines);
    // Clipboard texts of "Copy Cell(s)", "Copy Line(s)", "Copy Lines(s) with Header".
    QString CopyCells(const QList<int>& lines, int column) const;
    QString CopyLines(const QList<int>& lines) const;
    QString CopyLinesWithHeader(const QList<int>& lines) const;
    // "Go to" target: the first record whose name field equals the text without regard to case.
    int FindNamedRecord(const QString& text) const;
    // The save question before the table is reloaded; false when the caller must not go on.
    bool AskSaveChanges(bool withCancel);

    // --- export
    // The path last chosen, or the desktop folder + table name + ".csv" the first time.
    QString ProposedExportPath() const;
    void SetExportPath(const QString& path) { m_strExportPath = path; }

private:
    int DateFormat() const;
    int TimeFormat() const;
    const CQ47DatabaseTable* ReferencedTable(uint16_t code) const;

    CQ47Database& m_db;
    PageInfo m_page;
    CPageFilter m_filter;
    std::vector<int> m_lines; // record index per shown line
    PageValueQuestion m_question;
    QString m_strExportPath;
};
