#pragma once
// A page's filter definition: which fields are shown as columns, under which titles, which
// records pass and how they are sorted; stored as a record of the Filters table. The condition
// language of one column's Filtering text: an optional leading "Not", then conditions separated
// by "|", each "Type_Comparison_Minimum_Maximum".
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <string_view>

class CQ47Database;
class CQ47DatabaseTable;

enum PageFilterType { PFT_TEXT = 0, PFT_NUMBER = 1, PFT_DATE = 2 };
enum PageFilterComparison { PFC_EQUALS = 0, PFC_RANGE = 1, PFC_CONTAINS = 2 };
enum PageSortOrder { PSO_NONE = 0, PSO_ASCENDING = 1, PSO_DESCENDING = 2 };

// The words of the condition language, index = value ("Text", "Number", "Date"; "Equals",
// "Range", "Contains"; "", "A-Z", "Z-A").
const QStringList& PageFilterTypeNames();
const QStringList& PageFilterComparisonNames();
const QStringList& PageSortNames();
// A word looked up without regard to case; an unknown word gives 0.
int PageFilterTypeOf(const QString& word);
int PageFilterComparisonOf(const QString& word);
int PageSortOrderOf(const QString& text);

struct CPageFilterColumn {
    int m_nField = -1;
    QString m_strFieldName;
    QString m_strTitle;
    QString m_strFiltering;
    QString m_strSorting;
};

struct CPageFilterCondition {
    int m_nField = -1;
    int m_nType = PFT_TEXT;
    int m_nComparison = PFC_EQUALS;
    QString m_strMin;
    QString m_strMax;
    int m_nGroupEnd = 0; // 0 more follow, 1 last of its column, 2 last of a negated column

    // One "Type_Comparison_Min_Max" entry; missing parts are empty, unknown words the first.
    static CPageFilterCondition Parse(const QString& entry, int field = -1);
    // The entry text again ("Text_Equals_abc_").
    QString Text() const;
    bool NeedsValue() const; // minimum or maximum begins with "?"
    // Whether the condition holds for a value; texts are compared as given (callers lower-case
    // both sides for Text and Number conditions).
    bool Test(const QString& value) const;
};

// A condition prepared for testing many values: bounds lower-cased in UTF-8, numbers read once.
// `Holds` takes a value already lower-cased (the date of a Date condition as stored).
class PageConditionMatcher {
public:
    explicit PageConditionMatcher(const CPageFilterCondition& condition);
    bool Holds(std::string_view value) const;

private:
    int m_nType;
    int m_nComparison;
    std::string m_min, m_max;
    double m_dMin, m_dMax;
};

// A column's Filtering text decoded: its conditions with group ends set, and the Not mark.
struct PageFilterGroup {
    bool m_bNegated = false;
    QList<CPageFilterCondition> m_conditions;
};
PageFilterGroup PageDecodeFiltering(const QString& filtering, int field = -1);
// Conditions back to a Filtering text ("Not|..." when negated; empty for no conditions).
QString PageEncodeFiltering(const PageFilterGroup& group);

// The natural comparison: character by character (code points), runs of decimal digits as
// whole numbers of any length, letters optionally without regard to case. Negative: a sorts
// first. The sort order of the pages and the Range test of Text conditions.
int PageNaturalCompare(std::string_view a, std::string_view b, bool ignoreCase = true);
int PageNaturalCompare(const QString& a, const QString& b, bool ignoreCase = true);

// Reads a real number as stored values are read, without regard to the locale: leading blanks,
// a sign, digits, a point, an exponent; text that does not start with a number reads as 0.
double PageReadReal(std::string_view text);

// A Date maximum "+N D", "+N W" or "+N M" counted from the minimum, turned into the last day of
// that period in stored form; any other maximum comes back unchanged.
QString PageResolvePeriod(const QString& minimum, const QString& maximum);

class CPageFilter {
public:
    // Clears the filter; with a table, makes it that table's default view under `name`.
    void Reset(const CQ47DatabaseTable* table = nullptr, const QString& name = {});
    void AddColumn(int field, const QString& fieldName, const QString& title,
                   const QString& filtering = {}, const QString& sorting = {});
    // Decodes Filters record `position` for `table`; -1 (and a cleared filter) when outside.
    int Load(const CQ47Database& db, int position, const CQ47DatabaseTable& table);
    // Writes the filter into the Filters table and saves that table; the record position, or
    // -1 when the filter has no name. The caller refreshes a shown Filters page.
    int Save(CQ47Database& db);
    // Positions of the Filters records of a page (caption without regard to case); returns the
    // number of Filters records.
    static int FiltersOfPage(const CQ47Database& db, const QString& caption, QList<int>& positions);
    // The Filters record with this name on any page (without regard to case), or -1.
    static int FindByName(const CQ47Database& db, const QString& name, const QString& page = {});

    int GetSortOrder(int column) const;
    void SetSortOrder(int column, int order);
    // 2 for "D", 1 for "F", "N" and "P", else 0: how a field's values compare.
    static int DataClass(uint16_t typeCode);

    bool m_bDefined = false;
    bool m_bDefaultView = false; // the table's untouched default view
    int m_nUID = 0;
    QString m_strPage;
    QString m_strName;
    QList<CPageFilterColumn> m_columns;
};
