// The filter object, its condition language, the natural comparison and the Filters record.
#include "pages/PageFixture.h"

#include "db/PageFilter.h"

namespace {
int Sign(int v) {
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// Each case is checked in both argument orders, so the comparison must be antisymmetric. For
// example, "File9" against "File10" must give -1 and the swapped call must give +1, and equal
// pairs must give 0 both ways.
TEST(NaturalCompare, OrdersTextsByCharacterAndDigitRuns) {
    struct Case {
        const char* a;
        const char* b;
        bool ignoreCase;
        int expected;
    } cases[] = {
        {"File9", "File10", true, -1},
        {"a9", "a10", true, -1},
        {"1.25", "1.3", true, 1}, // 25 against 3 after "1."
        {"-5", "-10", true, -1},  // 5 against 10 after the minus
        {"B2", "b2", true, 0},
        {"B2", "b2", false, -1}, // 'B' before 'b' when case counts
        {"abc", "abcd", true, -1},
        {"", "", true, 0},
        {"", "a", true, -1},
        // stored dates of ten digits are beyond 32 bits and still compare as numbers
        {"2403051430", "2212312359", true, 1},
        {"2403051430", "2403051431", true, -1},
        // digit runs of any length; leading zeros aside, the longer run is the larger
        {"x123456789012345678901", "x123456789012345678900", true, 1},
        {"x0009", "x10", true, -1},
        {"x007", "x7", true, 0},
        // characters beyond ASCII compare by character, and by case when asked
        {"\u00C9cole", "\u00E9cole", true, 0},
        {"zebra", "\u00E9cole", true, -1}, // 'z' (U+007A) before U+00E9
        {"ab", "ab\u00E9", true, -1},      // a text ending first sorts first
        {"\u00E9", "\U0001F600", true, -1},
        {"\uFFFD", "\U0001F600", true, -1},
        // a digit against another character compares the characters
        {"a1", "a.", true, 1},
        {"a1", "aa", true, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            Sign(PageNaturalCompare(QString::fromUtf8(c.a), QString::fromUtf8(c.b), c.ignoreCase)),
            c.expected)
            << c.a << " vs " << c.b;
        EXPECT_EQ(
            Sign(PageNaturalCompare(QString::fromUtf8(c.b), QString::fromUtf8(c.a), c.ignoreCase)),
            -c.expected)
            << c.b << " vs " << c.a;
    }
}

// An entry reads Type_Comparison_Min_Max and is split on underscores. The cases show that Range is
// inclusive at both ends and an empty bound leaves that side open. Numbers compare by value, so
// "1e6" lies above 10. A date Equals matches the whole day, so 2501152359 equals 2501150000.
// Contains holds only for Text.
TEST(FilterCondition, TestsValuesByTypeAndComparison) {
    struct Case {
        const char* entry;
        const char* value;
        bool holds;
    } cases[] = {
        {"Text_Equals_north_", "North", true},
        {"Text_Equals_north_", "Northern", false},
        {"Text_Contains_AB_", "xaby", true},
        {"Text_Contains_ab_", "xby", false},
        {"Text_Contains__", "anything", true},
        {"Text_Range_b_d", "c9", true},
        {"Text_Range_b_d", "d", true},
        {"Text_Range_b_d", "d1", false},
        {"Text_Range_a9_a10", "a10", true},
        {"Text_Range__m", "Apple", true},
        {"Text_Range_m_", "Apple", false},
        {"Number_Equals_10_", "10.0", true},
        {"Number_Equals_10_", "10.5", false},
        {"Number_Equals_0_", "None", true}, // a text that is no number reads as 0
        {"Number_Range_10_", "10", true},
        {"Number_Range_10_", "1e6", true},
        {"Number_Range_10_", "9.99", false},
        {"Number_Range_10_20", "20.5", false},
        {"Number_Range_-5_5", " -4.5", true},
        {"Number_Contains_1_", "1", false},
        {"Date_Equals_2501150000_", "2501152359", true},
        {"Date_Equals_2501150000_", "2501160000", false},
        {"Date_Range_2501150000_2501310000", "2501311200", true},
        {"Date_Range_2501150000_2501310000", "2502010000", false},
        {"Date_Range__2501310000", "2001010000", true},
        {"Date_Contains_25_", "2501010000", false},
        {"date_CONTAINS_x_", "2501010000", false}, // words without regard to case
        {"Bogus_Bogus_abc_", "ABC", true},         // unknown words: Text, Equals
    };
    for (const Case& c : cases) {
        // Parse builds the condition once, and Test then uses only the parsed fields, so one parse
        // serves any number of values.
        const CPageFilterCondition condition = CPageFilterCondition::Parse(c.entry);
        EXPECT_EQ(condition.Test(QString::fromUtf8(c.value)), c.holds)
            << c.entry << " / " << c.value;
    }
}

// A filtering text is an optional leading "Not" followed by conditions joined with "|". The
// expected list holds each condition's m_nGroupEnd exactly as decoding sets it.
TEST(FilterCondition, DecodesFilteringTexts) {
    struct Case {
        const char* filtering;
        bool negated;
        QList<int> groupEnds;
        const char* reencoded;
    } cases[] = {
        {"", false, {}, ""},
        {"Text_Contains_abc_", false, {1}, "Text_Contains_abc_"},
        {"Not|Text_Contains_abc_|Number_Range_10_20",
         true,
         {0, 2},
         "Not|Text_Contains_abc_|Number_Range_10_20"},
        {"NOT|Text_Equals_x_", true, {2}, "Not|Text_Equals_x_"},
        {"text_equals_x", false, {1}, "Text_Equals_x_"},
    };
    for (const Case& c : cases) {
        // Decoding and then encoding normalises the text. Words come back in their canonical case
        // ("NOT" becomes "Not", "text_equals" becomes "Text_Equals"), and a missing trailing bound
        // comes back as "_".
        const PageFilterGroup group = PageDecodeFiltering(c.filtering);
        EXPECT_EQ(group.m_bNegated, c.negated) << c.filtering;
        QList<int> ends;
        for (const CPageFilterCondition& condition : group.m_conditions)
            ends << condition.m_nGroupEnd;
        EXPECT_EQ(ends, c.groupEnds) << c.filtering;
        EXPECT_EQ(PageEncodeFiltering(group), c.reencoded);
    }
}

// A maximum written as "+N unit" becomes the last day of the period that starts at the minimum.
// For "+2W" from 2503150000, fourteen days run from 15 March, so the last day is 28 March
// (2503280000). For "+1 M" from 31 January, the day does not exist in February, so the end is 28
// February and the last day is 27 February. Both "+1 D" and "+0 D" give the minimum's own day.
TEST(FilterCondition, TurnsPeriodsIntoTheLastDayOfThePeriod) {
    struct Case {
        const char* min;
        const char* max;
        const char* resolved;
    } cases[] = {
        {"2503150000", "+1 D", "2503150000"},
        {"2503150000", "+2W", "2503280000"},
        {"2503150000", "+1 m", "2504140000"},
        {"2501310000", "+1 M", "2502270000"}, // the month's end when the day does not exist
        {"2512200000", "+3 D", "2512220000"},
        {"2503150000", "+0 D", "2503150000"},
        {"2503150000", "+1 Y", "+1 Y"}, // unknown unit: unchanged
        {"250315", "+1 D", "+1 D"},     // minimum not a stored date: unchanged
        {"9912310000", "+2 D", "+2 D"}, // beyond 2099: unchanged
        {"2503150000", "2503200000", "2503200000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PageResolvePeriod(c.min, c.max), c.resolved) << c.min << " " << c.max;
}

// PageFixture gives each test its own copy of the template database, so rows added by one test
// never reach another.
class PageFilterRecordTest : public PageFixture {};

// Reset builds the default view from the table: its visible fields in table order, each column's
// m_nField set to that field's index, and the table's titles (Name shows as "Assay").
TEST_F(PageFilterRecordTest, DefaultViewHasTheVisibleFieldsInOrder) {
    CPageFilter filter;
    filter.Reset(&Table(TBL_ASSAYS));
    EXPECT_TRUE(filter.m_bDefined);
    EXPECT_TRUE(filter.m_bDefaultView);
    EXPECT_EQ(filter.m_strPage, "Assays");
    QStringList fields, titles;
    for (const CPageFilterColumn& column : filter.m_columns) {
        fields << column.m_strFieldName;
        titles << column.m_strTitle;
        EXPECT_EQ(column.m_nField, Table(TBL_ASSAYS).GetFieldIndex(column.m_strFieldName));
    }
    EXPECT_EQ(fields, QStringList({"Name", "Description", "Type", "DataX", "DataY", "DataFit"}));
    EXPECT_EQ(titles.first(), "Assay");
}

// The stored lists are split on ";" and trimmed, and they stay aligned with Fields before unknown
// fields are dropped. "Gone" is not a Results field, so it is dropped and its title "Lost" goes
// with it. TimeDate therefore has no title and takes the third Filtering entry. Location, with no
// entries at all, gets empty ones.
TEST_F(PageFilterRecordTest, LoadSkipsMissingFieldsAndFillsShortLists) {
    AddRow(TBL_FILTERS, {{"Page", "Results"},
                         {"Name", "Mine"},
                         {"Fields", "Site ; Gone;TimeDate; Location"},
                         {"Titles", "Where;Lost"},
                         {"Filtering", ";;Date_Range_2501010000_"},
                         {"Sorting", "A-Z"}});
    CPageFilter filter;
    // Load returns 0 on success, and the UID is 1000 because this was the fixture's first AddRow.
    // A position with no record returns -1.
    ASSERT_EQ(filter.Load(*m_db, 0, Table(TBL_RESULTS)), 0);
    EXPECT_EQ(filter.m_nUID, 1000);
    EXPECT_EQ(filter.m_strName, "Mine");
    ASSERT_EQ(filter.m_columns.size(), 3);
    EXPECT_EQ(filter.m_columns[0].m_strFieldName, "Site");
    EXPECT_EQ(filter.m_columns[0].m_strTitle, "Where");
    EXPECT_EQ(filter.GetSortOrder(0), PSO_ASCENDING);
    EXPECT_EQ(filter.m_columns[1].m_strFieldName, "TimeDate");
    EXPECT_EQ(filter.m_columns[1].m_strTitle, "");
    EXPECT_EQ(filter.m_columns[1].m_strFiltering, "Date_Range_2501010000_");
    EXPECT_EQ(filter.m_columns[2].m_strFieldName, "Location");
    EXPECT_EQ(filter.m_columns[2].m_nField, Table(TBL_RESULTS).GetFieldIndex("Location"));
    EXPECT_EQ(filter.Load(*m_db, 1, Table(TBL_RESULTS)), -1);
    // A failed Load leaves the filter undefined and empty; it does not keep the columns it had
    // before.
    EXPECT_FALSE(filter.m_bDefined);
    EXPECT_TRUE(filter.m_columns.isEmpty());
}

// Save needs a name and returns the record's position. It writes each list joined with ";", with
// an empty entry for every column that has no filtering or sorting. Saving again with the same UID
// updates that record instead of adding one.
TEST_F(PageFilterRecordTest, SaveWritesTheRecordAndUpdatesItLater) {
    CPageFilter filter;
    filter.Reset(&Table(TBL_SITES));
    EXPECT_EQ(filter.Save(*m_db), -1); // no name, no record
    EXPECT_EQ(Table(TBL_FILTERS).GetRecordCount(), 0);

    filter.m_strPage = "Sites";
    filter.m_strName = "Busy";
    filter.m_columns[0].m_strFiltering = "Text_Contains_n_";
    filter.SetSortOrder(0, PSO_DESCENDING);
    const int position = filter.Save(*m_db);
    ASSERT_EQ(position, 0);
    EXPECT_GT(filter.m_nUID, 0);
    QList<int> positions;
    // The page name is matched without regard to case, so "SITES" finds the record saved under
    // "Sites". The call returns the count and fills positions.
    EXPECT_EQ(CPageFilter::FiltersOfPage(*m_db, "SITES", positions), 1);
    EXPECT_EQ(positions, QList<int>({0}));

    // Read back from the file, not from memory.
    CQ47Database again(m_dir.Path());
    const CQ47DatabaseTable& stored = again.Table(TBL_FILTERS);
    ASSERT_EQ(stored.GetRecordCount(), 1);
    EXPECT_EQ(stored.GetValue(0, "Name"), "Busy");
    EXPECT_EQ(stored.GetValue(0, "Fields"), "Name;Description;Notes");
    EXPECT_EQ(stored.GetValue(0, "Filtering"), "Text_Contains_n_;;");
    EXPECT_EQ(stored.GetValue(0, "Sorting"), "Z-A;;");

    filter.m_strName = "Busier";
    EXPECT_EQ(filter.Save(*m_db), 0);
    EXPECT_EQ(Table(TBL_FILTERS).GetRecordCount(), 1);

    // Its record deleted meanwhile: a new record with a new UID.
    const int oldUid = filter.m_nUID;
    // Once the record is deleted, the filter's UID matches no row, so Save must add a new record
    // instead of updating one.
    Table(TBL_FILTERS).DeleteRecord(0);
    EXPECT_EQ(filter.Save(*m_db), 0);
    EXPECT_NE(filter.m_nUID, oldUid);
    // Reading through a freshly opened database shows that the new UID reached the file as well.
    EXPECT_EQ(CQ47Database(m_dir.Path()).Table(TBL_FILTERS).GetNumber(0, "UID"), filter.m_nUID);
}
} // namespace
