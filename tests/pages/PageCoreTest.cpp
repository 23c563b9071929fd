// The page without widgets: display texts, colours, the filtered and sorted list, choices.
#include "pages/PageFixture.h"

#include <QRandomGenerator>

namespace {
// Helpers that reach a page's columns and lines by field name, so each test can set up filters and
// sorting and then read back what the page shows.
class PageCoreTest : public PageFixture {
protected:
    // Sets the type code of a Results column, to show any code through one plain field.
    void SetType(const QString& field, uint16_t code) {
        // Writes straight into the table's style list; the loop in DisplayTextFollowsTheTypeCode
        // relies on the page taking the code at each GetDisplayText call, with no rebuild of the
        // page between cases.
        Table(TBL_RESULTS).m_styles[Table(TBL_RESULTS).GetFieldIndex(field)].m_wType = code;
    }
    QString Shown(PageCore& page, int record, const QString& field) {
        // GetDisplayText takes a table field index, not a column position, so the name is resolved
        // through the page's own table.
        return page.GetDisplayText(record, page.Table().GetFieldIndex(field));
    }
    int Column(PageCore& page, const QString& field) {
        // The returned index is a position in the filter's column list, which can differ from the
        // table field index; on a miss it records a non-fatal failure and returns -1.
        for (int c = 0; c < page.ColumnCount(); ++c)
            if (page.Filter().m_columns[c].m_strFieldName == field) return c;
        ADD_FAILURE() << qPrintable(field);
        return -1;
    }
    void SetFiltering(PageCore& page, const QString& field, const QString& filtering) {
        // Only the stored text changes; the shown lines are rebuilt at the next Refresh, which the
        // tests call after setting.
        page.Filter().m_columns[Column(page, field)].m_strFiltering = filtering;
    }
    void SetSorting(PageCore& page, const QString& field, const QString& sorting) {
        // Same as SetFiltering: the new order shows only after Refresh.
        page.Filter().m_columns[Column(page, field)].m_strSorting = sorting;
    }
    // The values of one field over the shown lines.
    QStringList ShownColumn(PageCore& page, const QString& field) {
        QStringList values;
        // Lines holds record indexes in shown order, and GetValue reads the stored text rather
        // than the display text.
        for (int record : page.Lines())
            values << page.Table().GetValue(record, field);
        return values;
    }
};

// Each case sets one type code on Notes and checks the text shown for one stored value. Values
// outside a code's named list come back as stored (B 7, WP 4, RS 6), an unknown code shows the
// stored text, CA keeps only the text before the first semicolon, and UP hides any non-zero value
// behind eight stars whatever its length.
TEST_F(PageCoreTest, DisplayTextFollowsTheTypeCode) {
    const int site = AddRow(TBL_SITES, {{"Name", "North"}});
    const int user = AddRow(TBL_USERS, {{"ID", "AB1"}});
    // The UID indexes are built after the rows are added, so that SU and UU can turn a stored UID
    // into a site name or user ID; an unknown UID such as 17 shows as <17>.
    Table(TBL_SITES).BuildUidIndex();
    Table(TBL_USERS).BuildUidIndex();
    const QString siteUid = Table(TBL_SITES).GetValue(site, "UID");
    const QString userUid = Table(TBL_USERS).GetValue(user, "UID");
    struct Case {
        uint16_t code;
        QString stored;
        QString shown;
    } cases[] = {
        {'S', "plain", "plain"},
        {'N', "12", "12"},
        {'F', "1.250", "1.250"},
        {'P', "0", "None"},
        {'P', "", "None"},
        {'P', "25", "25%"},
        {Q47Code('P', 'F'), "0", "Disabled"},
        {Q47Code('P', 'F'), "40", "40"},
        {'B', "0", "No"},
        {'B', "1", "Yes"},
        {'B', "", ""},
        {'B', "7", "7"},
        {Q47Code('W', 'P'), "3", "Urgent"},
        {Q47Code('W', 'P'), "4", "4"},
        {Q47Code('L', 'F'), "5", "Occasional"},
        {Q47Code('R', 'S'), "0", "None"},
        {Q47Code('R', 'S'), "2", "Uncertain"},
        {Q47Code('R', 'S'), "5", "Invalid"},
        {Q47Code('R', 'S'), "6", "6"},
        {Q47Code('P', 'V'), "3", "Hidden"},
        {Q47Code('P', 'M'), "8", "Control + 7 Tubes"},
        {Q47Code('P', 'R'), "5", "Multiple"},
        {Q47Code('P', 'T'), "1", "Dual Point (T2-T1)"},
        {Q47Code('A', 'T'), "0", "Luminescence"},
        {Q47Code('A', 'T'), "1", "1"},
        {Q47Code('A', 'F'), "0", "Linear Interpolation"},
        {Q47Code('A', 'D'), "0;1000", "0;1000"},
        {Q47Code('C', 'T'), "0", "USB"},
        {Q47Code('C', 'T'), "1", "Wi-Fi via Router"},
        {Q47Code('C', 'T'), "2", "2"},
        {Q47Code('C', 'A'), "10.0.0.5;255.0.0.0;;net;x", "10.0.0.5"},
        {Q47Code('U', 'P'), "12345", "********"},
        {Q47Code('U', 'P'), "0", ""},
        {Q47Code('S', 'U'), siteUid, "North"},
        {Q47Code('S', 'U'), "0", "*"},
        {Q47Code('S', 'U'), "17", "<17>"},
        {Q47Code('L', 'U'), "0", ""},
        {Q47Code('A', 'U'), "0", "*"},
        {Q47Code('A', 'U'), "1", "ATP Standard"},
        {Q47Code('U', 'U'), userUid, "AB1"},
        {Q47Code('P', 'U'), "0", ""},
        {Q47Code('Z', 'Z'), "odd", "odd"},
    };
    // One record serves every case; only the type code and the stored Notes value change between
    // cases.
    const int record = AddRow(TBL_RESULTS, {});
    auto page = Page("Results");
    for (const Case& c : cases) {
        SetType("Notes", c.code);
        Table(TBL_RESULTS).SetValue(record, "Notes", c.stored);
        // The message names the failing case by its code and its stored value.
        EXPECT_EQ(Shown(*page, record, "Notes"), c.shown) << c.code << " " << qPrintable(c.stored);
    }
    // A record past the end and a field index past the last column both show as a star.
    EXPECT_EQ(page->GetDisplayText(record + 1, 1), "*");
    EXPECT_EQ(page->GetDisplayText(record, 99), "*");
}

// Stored dates are ten digits, year, month, day, hour and minute, so 2403051430 is 5 March 2024 at
// 14:30; a nine-digit value cannot be read as a date and is shown as stored.
TEST_F(PageCoreTest, DatesShowInTheConfiguredFormats) {
    const int record = AddRow(TBL_RESULTS, {{"TimeDate", "2403051430"}});
    const int odd = AddRow(TBL_RESULTS, {{"TimeDate", "240305143"}});
    auto page = Page("Results");
    struct Case {
        int time, date;
        const char* shown;
    } cases[] = {{1, 1, "5/03/2024 14:30"}, {0, 2, "3/5/2024 2:30 PM"}, {1, 0, "2024/03/05 14:30"}};
    for (const Case& c : cases) {
        // The first argument picks 24-hour (1) or AM/PM (0) time; the second picks the date order,
        // as the three cases show: 1 gives day first, 2 month first, 0 year first.
        SetFormats(c.time, c.date);
        EXPECT_EQ(Shown(*page, record, "TimeDate"), c.shown);
        EXPECT_EQ(Shown(*page, odd, "TimeDate"), "240305143");
    }
    // With no settings row the date can no longer be formatted and shows as a star.
    Table(TBL_SETTINGS).Clear();
    EXPECT_EQ(Shown(*page, record, "TimeDate"), "*");
}

TEST_F(PageCoreTest, ColoursAndEditability) {
    CQ47DatabaseTable& users = Table(TBL_USERS);
    const int open = AddRow(TBL_USERS, {{"ID", "AB1"}, {"Active", "1"}, {"Locked", "0"}});
    const int locked = AddRow(TBL_USERS, {{"ID", "CD2"}, {"Active", "0"}, {"Locked", "1"}});
    // AddRow leaves both records marked as changed; the flag is cleared so the colours start from
    // the unchanged state.
    users.GetRecord(open).m_bChanged = false;
    users.GetRecord(locked).m_bChanged = false;
    auto page = Page("Users");
    const int id = users.GetFieldIndex("ID"), uid = users.GetFieldIndex("UID");
    EXPECT_TRUE(page->IsCellEditable(open, id));
    EXPECT_TRUE(page->IsCellEditable(open));
    EXPECT_FALSE(page->IsCellEditable(open, uid)); // no limits: never edited
    EXPECT_FALSE(page->IsCellEditable(locked, id));
    EXPECT_FALSE(page->IsCellEditable(locked));
    PageRgb text, back;
    page->GetCellColours(open, id, text, back);
    EXPECT_EQ(text, kPageTextNormal);
    EXPECT_EQ(back, kPageBackNormal);
    // The UID cell of an open record still takes the locked text colour, matching its not being
    // editable.
    page->GetCellColours(open, uid, text, back);
    EXPECT_EQ(text, kPageTextLocked);
    page->GetCellColours(locked, id, text, back);
    EXPECT_EQ(text, kPageTextLocked);
    EXPECT_EQ(back, kPageBackInactive);
    // After an edit the changed text colour wins even on a locked, inactive record.
    users.SetValue(locked, "Name", "Changed");
    page->GetCellColours(locked, id, text, back);
    EXPECT_EQ(text, kPageTextChanged);
}

TEST_F(PageCoreTest, ColumnsHeadingAndTitle) {
    auto page = Page("Results");
    page->RestoreDefaultView();
    const int user = Column(*page, "UserID");
    // The heading adds a mark after the title; ColumnPlainTitle gives the same title without it.
    EXPECT_EQ(page->ColumnHeading(user), "User ID \u00BB");
    EXPECT_EQ(page->ColumnPlainTitle(user), "User ID");
    EXPECT_EQ(page->ColumnAlignment(user), 2);
    EXPECT_EQ(page->ColumnAlignment(page->ColumnCount() - 1), 0);
    EXPECT_EQ(page->HeadingText(), "TEST RESULTS DATABASE");
    page->Filter().m_strName = "Last week";
    // A named filter is shown in brackets after the page heading.
    EXPECT_EQ(page->HeadingText(), "TEST RESULTS DATABASE [Last week]");
    // Right after RestoreDefaultView there is nothing to restore; any change of sorting makes it
    // possible again.
    EXPECT_FALSE(page->CanRestoreDefaultView());
    page->SetColumnSorting(user, PSO_ASCENDING);
    EXPECT_TRUE(page->CanRestoreDefaultView());
    EXPECT_EQ(Page("Units")->Title(), "Ka-rova Unit Settings");
}

// Trace for rows b, A, b, a, B (0 to 4): the key ignores case, so ascending gives the a group {1,
// 3} as 3, 1 and then the b group {0, 2, 4} as 4, 2, 0. Descending keeps each group reversed but
// puts b first. The spelling of the sort key is not case-sensitive either: a-z works as A-Z does.
TEST_F(PageCoreTest, EqualKeysComeInReverseTableOrder) {
    for (const char* location : {"b", "A", "b", "a", "B"})
        AddRow(TBL_RESULTS, {{"Location", location}, {"Percentage", "1"}});
    auto page = Page("Results");
    page->Refresh();
    EXPECT_EQ(page->Lines(), std::vector<int>({0, 1, 2, 3, 4})); // no key: table order
    SetSorting(*page, "Location", "a-z");
    page->Refresh();
    EXPECT_EQ(page->Lines(), std::vector<int>({3, 1, 4, 2, 0}));
    SetSorting(*page, "Location", "Z-A");
    page->Refresh();
    EXPECT_EQ(page->Lines(), std::vector<int>({4, 2, 0, 3, 1}));
}

TEST_F(PageCoreTest, NumbersSortByTheirDisplayTextsNaturally) {
    for (const char* value : {"10", "9.5", "1.25", "1.3"})
        AddRow(TBL_RESULTS, {{"Percentage", value}});
    auto page = Page("Results");
    SetSorting(*page, "Percentage", "A-Z");
    page->Refresh();
    EXPECT_EQ(ShownColumn(*page, "Percentage"), QStringList({"1.3", "1.25", "9.5", "10"}));
}

// The order of inserting each record, in table order, by a binary search that moves below the
// probe on equal keys and restarts the low end.
std::vector<int> InsertionOrder(const PageCore& page, const QList<QPair<int, bool>>& keys) {
    const CQ47DatabaseTable& table = page.Table();
    // Date fields are compared by their stored ten digits, whose text order is the time order; all
    // other fields by the text the page shows.
    auto text = [&](int record, int field) {
        return CPageFilter::DataClass(table.GetStyle(field).m_wType) == PFT_DATE
                   ? table.GetValue(record, field)
                   : page.GetDisplayText(record, field);
    };
    // Each key carries its own direction; the first key that tells two records apart decides, and
    // zero means equal on every key.
    auto compare = [&](int a, int b) {
        for (const auto& [field, descending] : keys) {
            int r = PageNaturalCompare(text(a, field), text(b, field), true);
            if (descending) r = -r;
            if (r) return r;
        }
        return 0;
    };
    // Records are placed one at a time in table order, each by a binary search over those already
    // placed.
    std::vector<int> placed;
    for (int k = 0; k < table.GetRecordCount(); ++k) {
        int low = 0, high = static_cast<int>(placed.size());
        while (low < high) {
            const int probe = (low + high) / 2;
            const int r = compare(k, placed[probe]);
            if (r > 0) {
                low = probe + 1;
            } else if (r < 0) {
                high = probe;
            } else {
                low = 0;
                high = probe;
            }
        }
        placed.insert(placed.begin() + low, k);
    }
    return placed;
}

TEST_F(PageCoreTest, SortMatchesTheInsertionOrderOnRandomTables) {
    // A fixed seed makes the 600 rows the same on every run.
    QRandomGenerator random(47);
    // The locations mix case, digit runs with leading zeros, accented letters and an empty text,
    // so that natural comparison meets many ties and near-ties.
    const QStringList locations = {"North",    "north",  "NORTH 2",  "north 10",
                                   "Zone 007", "zone 7", "\u00C4lm", "\u00E4lm",
                                   "Alm",      "a1b22",  "A01B3",    ""};
    // A date appears twice, giving equal keys, and the six-digit value is not a full date.
    const QStringList dates = {"2403051430", "2403051430", "2212312359", "2501010000", "250101"};
    for (int i = 0; i < 600; ++i)
        AddRow(TBL_RESULTS, {{"Location", locations[random.bounded(locations.size())]},
                             {"TimeDate", dates[random.bounded(dates.size())]},
                             {"Percentage", QString::number(random.bounded(40) / 4.0)},
                             {"Status", QString::number(random.bounded(7))},
                             {"Type", QString::number(random.bounded(3))}});
    const CQ47DatabaseTable& results = Table(TBL_RESULTS);
    auto field = [&](const char* name) { return results.GetFieldIndex(name); };
    const QList<QList<QPair<int, bool>>> keySets = {
        {{field("Location"), false}},
        {{field("Location"), false}, {field("TimeDate"), true}},
        {{field("Type"), true}, {field("Percentage"), false}},
        {{field("Status"), false}},
        {{field("TimeDate"), false}, {field("Status"), true}, {field("Location"), true}},
    };
    auto page = Page("Results");
    for (const auto& keys : keySets) {
        // Each key set starts from the default view, so sorting left from the previous set does
        // not linger.
        page->RestoreDefaultView();
        for (const auto& [f, descending] : keys)
            SetSorting(*page, results.GetFieldName(f), descending ? "Z-A" : "A-Z");
        page->Refresh();
        // Keys apply in column order, whatever order they were set in.
        QList<QPair<int, bool>> ordered;
        for (const CPageFilterColumn& column : page->Filter().m_columns)
            if (!column.m_strSorting.isEmpty())
                ordered.append({column.m_nField, column.m_strSorting == "Z-A"});
        EXPECT_EQ(page->Lines(), InsertionOrder(*page, ordered)) << keys.size() << " keys";
    }
}

// A filter text is a list of conditions joined by a bar, any of which may match, and a leading Not
// negates the whole list. Dates: from 15 March 00:00, +1 D keeps rows 0 and 1 but not row 2 at 16
// March 00:00, and +2 W stops before row 4 at 29 March 00:00, so a period's end is not included.
// Text conditions ignore case, and conditions on two columns must both hold.
TEST_F(PageCoreTest, FiltersNegatedDatePeriodsAndTwoColumns) {
    AddRow(TBL_RESULTS, {{"Location", "Sink abc"}, {"TimeDate", "2503150800"}, {"UserID", "AB"}});
    AddRow(TBL_RESULTS, {{"Location", "Door"}, {"TimeDate", "2503152300"}, {"UserID", "CD"}});
    AddRow(TBL_RESULTS, {{"Location", "ABCD"}, {"TimeDate", "2503160000"}, {"UserID", "AB"}});
    AddRow(TBL_RESULTS, {{"Location", "Tap"}, {"TimeDate", "2503281200"}, {"UserID", "AB"}});
    AddRow(TBL_RESULTS, {{"Location", "Tap"}, {"TimeDate", "2503290000"}, {"UserID", "AB"}});
    struct Case {
        QList<QPair<const char*, const char*>> filtering;
        std::vector<int> lines;
    } cases[] = {
        {{{"Location", "Not|Text_Contains_abc_"}}, {1, 3, 4}},
        {{{"Location", "Text_Contains_ABC_"}}, {0, 2}},
        {{{"TimeDate", "Date_Range_2503150000_+1 D"}}, {0, 1}},
        {{{"TimeDate", "Date_Range_2503150000_+2 W"}}, {0, 1, 2, 3}},
        {{{"TimeDate", "Date_Equals_2503160000_"}}, {2}},
        {{{"Location", "Text_Equals_tap_|Text_Equals_door_"}}, {1, 3, 4}},
        {{{"Location", "Text_Equals_tap_|Text_Equals_door_"}, {"UserID", "Text_Equals_ab_"}},
         {3, 4}},
        {{{"Location", "Not|Text_Equals_tap_|Text_Equals_door_"}}, {0, 2}},
    };
    auto page = Page("Results");
    for (const Case& c : cases) {
        page->RestoreDefaultView();
        for (const auto& [f, text] : c.filtering)
            SetFiltering(*page, f, text);
        // Refresh reports true when the filter applied with no question left unanswered.
        EXPECT_TRUE(page->Refresh());
        // The message shows the first filtering text of the failing case.
        EXPECT_EQ(page->Lines(), c.lines) << c.filtering.first().second;
    }
}

TEST_F(PageCoreTest, QuickFiltersOnOneColumnAreAlternatives) {
    AddRow(TBL_RESULTS, {{"Site", "North"}, {"UserID", "AB"}});
    AddRow(TBL_RESULTS, {{"Site", "NORTH"}, {"UserID", "CD"}});
    AddRow(TBL_RESULTS, {{"Site", "South"}, {"UserID", "AB"}});
    AddRow(TBL_RESULTS, {{"Site", "East"}, {"UserID", "AB"}});
    auto page = Page("Results");
    page->RestoreDefaultView();
    // The lines update without a Refresh call. North matches NORTH too, and the page stops being
    // the default view.
    page->AddQuickColumnFilter(Column(*page, "Site"), "North");
    EXPECT_EQ(page->Lines(), std::vector<int>({0, 1}));
    EXPECT_FALSE(page->Filter().m_bDefaultView);
    // A second quick filter on the same column is added as an alternative to the first.
    page->AddQuickColumnFilter(Column(*page, "Site"), "South");
    EXPECT_EQ(page->Lines(), std::vector<int>({0, 1, 2}));
    EXPECT_EQ(page->Filter().m_columns[Column(*page, "Site")].m_strFiltering,
              "Text_Equals_North_|Text_Equals_South_");
    // A quick filter on another column narrows the lines further: both columns must match.
    page->AddQuickColumnFilter(Column(*page, "UserID"), "AB");
    EXPECT_EQ(page->Lines(), std::vector<int>({0, 2}));
    // A value holding a separator of the stored form is looked for up to that separator.
    page->RestoreDefaultView();
    page->AddQuickColumnFilter(Column(*page, "Site"), "Sou_th");
    EXPECT_EQ(page->Lines(), std::vector<int>({2}));
}

// A question mark as the value makes Refresh ask for it through the callback.
TEST_F(PageCoreTest, ValueQuestionsCompleteOrDropTheFilter) {
    AddRow(TBL_RESULTS, {{"Location", "Tap"}, {"Percentage", "5"}});
    AddRow(TBL_RESULTS, {{"Location", "Door"}, {"Percentage", "7"}});
    AddRow(TBL_RESULTS, {{"Location", "Sink"}, {"Percentage", "6"}});
    auto page = Page("Results");
    page->RestoreDefaultView();
    page->Filter().m_strName = "Ask";
    SetFiltering(*page, "Location", "Not|Text_Equals_?_");
    SetSorting(*page, "Percentage", "Z-A");
    QStringList asked;
    bool answer = true;
    // The callback gets the filter name, the column title, whether the condition is negated and
    // the distinct shown values sorted; the answer goes into m_strMin and is matched ignoring
    // case, so DOOR removes Door. The remaining Tap (5) and Sink (6) are sorted by Percentage Z-A
    // into 2, 0.
    page->SetValueQuestion([&](const QString& name, const QString& title, bool negated,
                               CPageFilterCondition& condition, const QStringList& suggestions) {
        asked << name << title << (negated ? "not" : "") << suggestions.join(',');
        condition.m_strMin = "DOOR";
        return answer;
    });
    EXPECT_TRUE(page->Refresh());
    EXPECT_EQ(asked, QStringList({"Ask", "Location", "not", "Door,Sink,Tap"}));
    EXPECT_EQ(page->Lines(), std::vector<int>({2, 0}));
    EXPECT_EQ(page->Filter().m_columns[Column(*page, "Location")].m_strFiltering,
              "Not|Text_Equals_?_"); // asked again next time
    // A refused question makes Refresh return false and drops the filter but keeps the sorting: 7,
    // 6 and 5 give 1, 2, 0.
    answer = false;
    EXPECT_FALSE(page->Refresh());
    EXPECT_EQ(page->Lines(), std::vector<int>({1, 2, 0})); // all records, still sorted
}

TEST_F(PageCoreTest, ColumnChoices) {
    auto page = Page("Results");
    const CQ47DatabaseTable& results = Table(TBL_RESULTS);
    // A coded field gives its whole named list; Type still gives six names with a limit of 2.
    EXPECT_EQ(page->GetColumnChoices(results.GetFieldIndex("Status"), 20),
              QStringList({"None", "Good", "Uncertain", "Bad", "Flagged", "Invalid"}));
    EXPECT_EQ(page->GetColumnChoices(results.GetFieldIndex("Type"), 2).size(), 6);
    for (const char* site : {"b10", "B10", "", "a", "b9", "A"})
        AddRow(TBL_RESULTS, {{"Site", site}, {"Percentage", "3"}});
    const int site = results.GetFieldIndex("Site");
    // A limit of 0 gives every text. Texts are taken once whatever their case, the first spelling
    // in table order being kept, the empty one is left out, and the rest are sorted naturally, so
    // b9 comes before b10.
    EXPECT_EQ(page->GetColumnChoices(site, 0), QStringList({"a", "b9", "b10"}));
    // Stops once two distinct texts are found, in table order: b10 and a.
    EXPECT_EQ(page->GetColumnChoices(site, 1), QStringList({"a", "b10"}));
    // Number and date fields offer no choices.
    EXPECT_TRUE(page->GetColumnChoices(results.GetFieldIndex("Percentage"), 0).isEmpty());
    EXPECT_TRUE(page->GetColumnChoices(results.GetFieldIndex("TimeDate"), 0).isEmpty());
}

TEST_F(PageCoreTest, QuickFilterItemsStopAtTwentyAndCutLongTexts) {
    for (int i = 0; i < 25; ++i)
        AddRow(TBL_RESULTS, {{"Site", QStringLiteral("Site %1").arg(i)}});
    AddRow(TBL_RESULTS, {{"Location", QString(40, 'x')}});
    auto page = Page("Results");
    page->RestoreDefaultView();
    bool more = false;
    // Twenty-five distinct sites give only twenty items, and the flag reports that more exist.
    const QStringList items = page->QuickFilterItems(Column(*page, "Site"), &more);
    EXPECT_EQ(items.size(), 20);
    EXPECT_TRUE(more);
    EXPECT_EQ(items.first(), "Equals \"Site 0\"");
    // Only one record has a location, and the empty ones give no item. The forty-character text is
    // cut to thirty characters and an ellipsis in the item, while QuickFilterValue still returns
    // it whole.
    const QStringList long_ = page->QuickFilterItems(Column(*page, "Location"), &more);
    EXPECT_EQ(long_, QStringList({"Equals \"" + QString(30, 'x') + "...\""}));
    EXPECT_FALSE(more);
    EXPECT_EQ(page->QuickFilterValue(Column(*page, "Location"), 0), QString(40, 'x'));
}

TEST_F(PageCoreTest, EditorChoices) {
    AddRow(TBL_SITES, {{"Name", "North"}, {"Description", "Main"}});
    auto page = Page("Locations");
    // The site list starts with the All Sites entry (value 1), then each site with its description
    // in brackets; the selected index is the one whose value equals the last argument, 1000 here.
    const PageChoices sites = page->ReferenceChoices(Q47Code('S', 'U'), false, 1000);
    EXPECT_EQ(sites.m_texts, QStringList({"All Sites (Every operational site)", "North (Main)"}));
    EXPECT_EQ(sites.m_values, QStringList({"1", "1000"}));
    EXPECT_EQ(sites.m_nSelected, 1);
    // With the second argument true and no location rows, only the (none) entry is offered, and it
    // is selected.
    const PageChoices locations = page->ReferenceChoices(Q47Code('L', 'U'), true, 5);
    EXPECT_EQ(locations.m_texts, QStringList({"(none)"}));
    EXPECT_EQ(locations.m_nSelected, 0);
    for (const char* units : {"RLU", "rlu", "ng", ""})
        AddRow(TBL_PROTOCOLS, {{"Units", units}});
    auto protocols = Page("Protocols");
    const int units = Table(TBL_PROTOCOLS).GetFieldIndex("Units");
    // Existing values are kept once whatever their case, with the first spelling kept and the
    // empty one left out, and sorted ignoring case.
    EXPECT_EQ(protocols->ExistingValues(units), QStringList({"ng", "RLU"}));
    const int record = Table(TBL_PROTOCOLS).GetRecordCount() - 1;
    // Setting a cell can change other fields of the same record: Type 4 also sets Kinetic to 1.
    EXPECT_TRUE(protocols->SetCellValue(record, Table(TBL_PROTOCOLS).GetFieldIndex("Type"), "4"));
    EXPECT_EQ(Table(TBL_PROTOCOLS).GetValue(record, "Kinetic"), "1");
}
} // namespace
