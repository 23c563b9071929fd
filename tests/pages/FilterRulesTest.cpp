// The text rules of the filter definition, condition and value dialogs.
#include "pages/PageFixture.h"

#include "pages/core/FilterRules.h"

namespace {
class FilterRulesTest : public PageFixture {};

// Each line is reduced to "+" or "-" for its checked state followed by its field name, so one list
// comparison checks order and checking together. For example, checked Name and unchecked
// Description give {"+Name", "-Description"}.
QStringList Fields(const QList<FilterFieldLine>& lines) {
    QStringList fields;
    for (const FilterFieldLine& line : lines)
        fields << (line.m_bChecked ? "+" : "-") + line.m_strField;
    return fields;
}

// Removing index 1 drops Description from the filter, leaving Name then Notes. FilterDlgLines is
// expected to list the filter's own columns checked and in filter order, then the table's
// remaining fields unchecked with their titles, so Description comes last as "-Description".
TEST_F(FilterRulesTest, DefinitionDialogOpensWithTheFilterThenTheOtherFields) {
    auto page = Page("Sites");
    CPageFilter filter;
    filter.Reset(&Table(TBL_SITES));
    EXPECT_EQ(FilterDlgTitle("Results"), "Filter Definition: Results Table");
    EXPECT_EQ(FilterDlgNameText(filter, "Sites", false), "Sites Table");
    EXPECT_EQ(FilterDlgNameText(filter, "Sites", true), "");
    filter.m_columns.removeAt(1); // Description left out
    filter.m_columns[1].m_strFiltering = "Text_Contains_x_";
    QList<FilterFieldLine> lines = FilterDlgLines(filter, Table(TBL_SITES));
    EXPECT_EQ(Fields(lines), QStringList({"+Name", "+Notes", "-Description"}));
    EXPECT_EQ(lines[1].m_strFiltering, "Text_Contains_x_");
    EXPECT_EQ(lines[2].m_strTitle, "Description");

    FilterDlgButtons buttons = FilterDlgButtonStates(lines, 0, false);
    EXPECT_TRUE(buttons.m_bOk && buttons.m_bCompact && buttons.m_bMoveDown);
    EXPECT_FALSE(buttons.m_bMoveUp || buttons.m_bNameEditable);
    buttons = FilterDlgButtonStates(lines, 2, true);
    EXPECT_FALSE(buttons.m_bMoveUp || buttons.m_bMoveDown); // unchecked line
    EXPECT_TRUE(buttons.m_bNameEditable);
    // With every line unchecked, there is nothing to keep, so OK and Compact turn off.
    for (FilterFieldLine& line : lines)
        line.m_bChecked = false;
    buttons = FilterDlgButtonStates(lines, 0, false);
    EXPECT_FALSE(buttons.m_bOk || buttons.m_bCompact);
}

// The lines alternate checked and unchecked, so compacting has to regroup every other line.
TEST_F(FilterRulesTest, CompactAndMoveKeepTheCheckedOrder) {
    QList<FilterFieldLine> lines = {{true, "A", {}, {}, {}}, {false, "B", {}, {}, {}},
                                    {true, "C", {}, {}, {}}, {false, "D", {}, {}, {}},
                                    {true, "E", {}, {}, {}}, {false, "F", {}, {}, {}}};
    // Compact puts the checked lines first and keeps each group's relative order. It returns the
    // new index of the selected line: B, selected at 1, ends up at 3.
    EXPECT_EQ(FilterDlgCompact(lines, 1), 3); // B follows to its new place
    EXPECT_EQ(Fields(lines), QStringList({"+A", "+C", "+E", "-B", "-D", "-F"}));
    // A true third argument moves a line up: C at 2 swaps with E and the call returns C's new
    // index, 1.
    EXPECT_EQ(FilterDlgMove(lines, 2, true), 1);
    EXPECT_EQ(Fields(lines), QStringList({"+A", "+E", "+C", "-B", "-D", "-F"}));
    EXPECT_EQ(FilterDlgMove(lines, 0, true), 0); // nothing above the first
    EXPECT_EQ(FilterDlgMove(lines, 0, false), 1);
    EXPECT_EQ(Fields(lines), QStringList({"+E", "+A", "+C", "-B", "-D", "-F"}));
    // Lines move with their whole texts, however long.
    const QString longText = QString(100, 'f') + "|Text_Equals_" + QString(80, 'v') + "_";
    lines[0].m_strFiltering = longText;
    lines[0].m_strTitle = QString(70, 't');
    FilterDlgMove(lines, 0, false);
    EXPECT_EQ(lines[1].m_strFiltering, longText);
    EXPECT_EQ(lines[1].m_strTitle, QString(70, 't'));
}

TEST_F(FilterRulesTest, NewNamesMustBeGivenAndUnique) {
    AddRow(TBL_FILTERS, {{"Page", "Users"}, {"Name", "Last Week"}});
    // An empty result means the name is accepted, and any other text is the refusal shown to the
    // user.
    EXPECT_EQ(FilterDlgCheckNewName(*m_db, ""), "Please enter a new Filter Name.");
    // "last week" is refused against the stored "Last Week", so the uniqueness check ignores case.
    EXPECT_EQ(
        FilterDlgCheckNewName(*m_db, "last week"),
        "A filter with the same name already exists.\n\nPlease enter a different Filter Name.");
    EXPECT_EQ(FilterDlgCheckNewName(*m_db, "This week"), "");
}

TEST_F(FilterRulesTest, ApplyTakesTheCheckedLinesAndThePageCaption) {
    CPageFilter filter;
    filter.Reset(&Table(TBL_TESTPLANS));
    // The field "site" is written in lower case, yet the applied column takes the table's spelling
    // "Site" and its field index. The unchecked Plan line is dropped, leaving two columns, and the
    // sorting "Z-A" is carried over.
    const QList<FilterFieldLine> lines = {{true, "site", "Where", "Text_Equals_x_", "Z-A"},
                                          {false, "Name", "Plan", {}, {}},
                                          {true, "Notes", "N", {}, {}}};
    FilterDlgApply(filter, lines, Table(TBL_TESTPLANS), "Test Plans");
    EXPECT_EQ(filter.m_strPage, "Test Plans");
    ASSERT_EQ(filter.m_columns.size(), 2);
    EXPECT_EQ(filter.m_columns[0].m_strFieldName, "Site");
    EXPECT_EQ(filter.m_columns[0].m_nField, Table(TBL_TESTPLANS).GetFieldIndex("Site"));
    EXPECT_EQ(filter.m_columns[0].m_strSorting, "Z-A");
    EXPECT_EQ(filter.m_columns[1].m_strTitle, "N");
}

TEST(ConditionRules, LinesHeadingButtonsAndFilteringText) {
    EXPECT_EQ(ConditionDlgTitle("Site"), "Filter Condition Definition: Site");
    // Date format 1 gives the DD/MM/YYYY note; the value test below shows format 2 giving
    // MM/DD/YYYY.
    EXPECT_EQ(ConditionDlgNote(1), "Note: Enter dates in DD/MM/YYYY format");
    EXPECT_EQ(ConditionDlgDefaultType('D'), "Date");
    EXPECT_EQ(ConditionDlgDefaultType('P'), "Number");
    EXPECT_EQ(ConditionDlgDefaultType(Q47Code('P', 'T')), "Text");
    bool negate = true;
    // Empty filtering text opens one default line of the given type, compared by Equals, and
    // clears the negate flag.
    QList<ConditionLine> lines = ConditionDlgLines("", "Number", 0, negate);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_FALSE(negate);
    EXPECT_EQ(lines[0].m_strType, "Number");
    EXPECT_EQ(lines[0].m_strComparison, "Equals");

    // The "not|" prefix sets negate. The stored date 2403050000 is shown in format 1 as
    // "5/03/2024". The second condition has no type, so it takes the default "Text", and
    // "contains" becomes "Contains".
    lines = ConditionDlgLines("not|Date_Range_2403050000_+7 D|_contains_ab_", "Text", 1, negate);
    EXPECT_TRUE(negate);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].m_strMin, "5/03/2024");
    EXPECT_EQ(lines[0].m_strMax, "+7 D");
    EXPECT_EQ(lines[1].m_strType, "Text");
    EXPECT_EQ(lines[1].m_strComparison, "Contains");
    EXPECT_EQ(ConditionDlgHeading(true),
              "Exclusive Conditions (all of the following must be false):");
    EXPECT_EQ(ConditionDlgHeading(false),
              "Inclusive Conditions (any of the following must be true):");

    // Range lines only keep a maximum.
    EXPECT_TRUE(ConditionDlgMaxEditable(lines[0]));
    // Switching away from Range clears the maximum and makes it read-only.
    lines[0].m_strComparison = "Equals";
    ConditionDlgComparisonChanged(lines[0]);
    EXPECT_TRUE(lines[0].m_strMax.isEmpty());
    EXPECT_FALSE(ConditionDlgMaxEditable(lines[0]));

    // "5/3/24" parses in format 1 to 2403050000, while "5-3-24" is not a date and stays as typed.
    // Negation is written back as "Not|".
    lines[0].m_strMin = "5/3/24";
    lines << ConditionDlgNewLine("Date");
    lines.last().m_strMin = "5-3-24";
    EXPECT_EQ(ConditionDlgFiltering(lines, true, 1),
              "Not|Date_Equals_2403050000_|Text_Contains_ab_|Date_Equals_5-3-24_");
    EXPECT_EQ(ConditionDlgFiltering({}, true, 1), "");

    // Add is allowed at 9 lines and refused at 10.
    EXPECT_TRUE(ConditionDlgButtonStates(9, 0).m_bAdd);
    EXPECT_FALSE(ConditionDlgButtonStates(10, 0).m_bAdd);
    // With no selection (-1), Delete and Negate are both off.
    EXPECT_FALSE(ConditionDlgButtonStates(0, -1).m_bDelete);
    EXPECT_FALSE(ConditionDlgButtonStates(0, -1).m_bNegate);
    EXPECT_TRUE(ConditionDlgButtonStates(2, 1).m_bDelete);
}

TEST(ValueRules, TextsOfTheValueQuestion) {
    CPageFilterCondition equals = CPageFilterCondition::Parse("Text_Equals_?North_");
    // Passing true for the third argument shows the comparison as "Not Equals". A "?" value marks
    // a question, so "?North" is offered as the editable value "North".
    ValueDlgTexts texts = ValueDlgSetup("Mine", "Site", true, equals, 0);
    EXPECT_EQ(texts.m_strTitle, "Fitler: Mine");
    EXPECT_EQ(texts.m_strCondition, "'Site' Not Equals...");
    EXPECT_EQ(texts.m_strValueLabel, "Text:");
    EXPECT_FALSE(texts.m_bRangeShown);
    EXPECT_EQ(texts.m_strValue, "North");
    EXPECT_TRUE(texts.m_bValueEditable);
    EXPECT_FALSE(texts.m_bRangeEditable);
    EXPECT_TRUE(texts.m_strNote.isEmpty());

    CPageFilterCondition range = CPageFilterCondition::Parse("Text_Range_?_?");
    texts = ValueDlgSetup("Mine", "Site", false, range, 0);
    EXPECT_EQ(texts.m_strCondition, "'Site' Range...");
    EXPECT_EQ(texts.m_strValueLabel, "Min Text:");
    EXPECT_EQ(texts.m_strRangeLabel, "Max Text:");
    EXPECT_TRUE(texts.m_bRangeShown && texts.m_bValueEditable && texts.m_bRangeEditable);
    EXPECT_EQ(texts.m_strValue, "");

    // A relative maximum such as "+1 M" is kept as written and cannot be edited; only the minimum
    // is picked as a date.
    CPageFilterCondition dates = CPageFilterCondition::Parse("Date_Range_?_+1 M");
    texts = ValueDlgSetup("Mine", "Test Date", false, dates, 2);
    EXPECT_EQ(texts.m_strNote, "MM/DD/YYYY");
    EXPECT_TRUE(texts.m_bPickDates);
    EXPECT_FALSE(texts.m_bRangeEditable);
    // The typed minimum is trimmed and parsed in format 2, so " 3/15/2025 " is stored as
    // 2503150000.
    ValueDlgAccept(dates, " 3/15/2025 ", "+1 M", 2);
    EXPECT_EQ(dates.m_strMin, "2503150000");
    EXPECT_EQ(dates.m_strMax, "+1 M");
    ValueDlgAccept(equals, " 3/15/2025 ", "", 2);
    EXPECT_EQ(equals.m_strMin, "3/15/2025"); // a text condition keeps its text
}
} // namespace
