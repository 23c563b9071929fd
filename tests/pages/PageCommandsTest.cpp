// Page commands without widgets: new lines, reference checks and deletes, copies, the save
// question.
#include "pages/PageFixture.h"

namespace {
class PageCommandsTest : public PageFixture {};

TEST_F(PageCommandsTest, NewLinesAreNamedUnlockedAndActive) {
    auto sites = Page("Sites");
    const int record = sites->AddLine();
    ASSERT_GE(record, 0);
    const CQ47DatabaseTable& table = Table(TBL_SITES);
    const QString uid = table.GetValue(record, "UID");
    // A fresh UID is above 1 and is used in the name "(NEW <UID>)". The new line is unlocked.
    EXPECT_GT(uid.toInt(), 1);
    EXPECT_EQ(table.GetValue(record, "Name"), QStringLiteral("(NEW %1)").arg(uid));
    EXPECT_EQ(table.GetValue(record, "Locked"), "0");
    EXPECT_TRUE(sites->Filter().m_bDefaultView);
    // In the default view, line numbers equal record numbers, so later tests can pass either.
    EXPECT_EQ(sites->LineOfRecord(record), record); // default view: line = record

    // A duplicate copies the values and is named afresh.
    Table(TBL_SITES).SetValue(record, "Description", "Copied");
    // Passing a record duplicates it: the values are copied, but the name is rebuilt from the
    // copy's own UID.
    const int copy = sites->AddLine(record);
    EXPECT_EQ(table.GetValue(copy, "Description"), "Copied");
    EXPECT_EQ(table.GetValue(copy, "Name"),
              QStringLiteral("(NEW %1)").arg(table.GetValue(copy, "UID")));

    // Users name new lines "<UID>"; the Active field is set.
    auto users = Page("Users");
    // On Users a new line's ID equals its UID and Active is set to "1".
    const int user = users->AddLine();
    EXPECT_EQ(Table(TBL_USERS).GetValue(user, "ID"), Table(TBL_USERS).GetValue(user, "UID"));
    EXPECT_EQ(Table(TBL_USERS).GetValue(user, "Active"), "1");

    // Without a default record the name is "(NEW <UID>)".
    Table(TBL_WORKLIST).m_default = CW32DatabaseRecord();
    auto worklist = Page("Worklist");
    const int line = worklist->AddLine();
    EXPECT_EQ(Table(TBL_WORKLIST).GetValue(line, "SampleID"),
              QStringLiteral("(NEW %1)").arg(Table(TBL_WORKLIST).GetValue(line, "UID")));
}

TEST_F(PageCommandsTest, ReferencedRecordsAreReportedAndKept) {
    const int north = AddRow(TBL_SITES, {{"Name", "North"}});
    const int south = AddRow(TBL_SITES, {{"Name", "South"}});
    const QString uid = Table(TBL_SITES).GetValue(north, "UID");
    for (int i = 0; i < 3; ++i)
        AddRow(TBL_LOCATIONS, {{"Name", QStringLiteral("L%1").arg(i)}, {"Site", uid}});
    for (int i = 0; i < 2; ++i)
        AddRow(TBL_USERS, {{"ID", QStringLiteral("U%1").arg(i)}, {"Site", uid}});
    auto page = Page("Sites");
    // The message counts references per table: two users and three locations for North.
    EXPECT_EQ(page->ReferenceMessage(north),
              "Data line 'North' cannot be deleted as it is referenced in the following data "
              "tables:\n\n\tUSERS (2)\n\tLOCATIONS (3)");
    EXPECT_TRUE(page->ReferenceMessage(south).isEmpty());
    // An unreferenced record passes the check without any prompt being shown.
    EXPECT_FALSE(page->CheckReferences(south));
    EXPECT_TRUE(m_prompt.m_asked.isEmpty());

    page->RestoreDefaultView();
    const int before = Table(TBL_SITES).GetRecordCount();
    // Of the two lines, only South is deleted; North is kept because it is referenced, and the
    // single prompt names it. The line count shrinks with the record count.
    EXPECT_EQ(page->DeleteLines({page->LineOfRecord(south), page->LineOfRecord(north)}), 1);
    ASSERT_EQ(m_prompt.m_asked.size(), 1);
    EXPECT_TRUE(m_prompt.m_asked[0].text.contains("'North'"));
    EXPECT_EQ(Table(TBL_SITES).GetRecordCount(), before - 1);
    EXPECT_GE(Table(TBL_SITES).FindRecord("Name", "North"), 0);
    EXPECT_LT(Table(TBL_SITES).FindRecord("Name", "South"), 0);
    EXPECT_EQ(page->LineCount(), before - 1);

    // Tables without a reference code are never referenced.
    const int result = AddRow(TBL_RESULTS, {});
    EXPECT_FALSE(Page("Results")->CheckReferences(result));
}

TEST_F(PageCommandsTest, DeleteQuestionDefaultsToNo) {
    // No answer has been queued yet, so the question falls to its preselected No and the delete is
    // refused. Queuing Yes then allows it, which makes two questions in all.
    EXPECT_FALSE(PageCore::AskDeleteLines());
    m_prompt.Answer(W32Answer::Yes);
    EXPECT_TRUE(PageCore::AskDeleteLines());
    ASSERT_EQ(m_prompt.m_asked.size(), 2);
    EXPECT_EQ(m_prompt.m_asked[0].buttons, W32Buttons::YesNo);
    EXPECT_EQ(m_prompt.m_asked[0].preselected, W32Answer::No);
    EXPECT_TRUE(m_prompt.m_asked[0].text.startsWith("DELETE DATA\n\n"));
}

TEST_F(PageCommandsTest, CopyTextsAreTheShownTexts) {
    AddRow(TBL_RESULTS, {{"ResultID", "R1"}, {"UserID", "AB"}, {"Status", "1"}});
    AddRow(TBL_RESULTS, {{"ResultID", "R2"}, {"UserID", "CD"}, {"Status", "3"}});
    auto page = Page("Results");
    page->RestoreDefaultView();
    // Keep three columns: Result ID, User ID (a reference column) and Status.
    QList<CPageFilterColumn> kept;
    for (const CPageFilterColumn& column : page->Filter().m_columns)
        if (column.m_strFieldName == "ResultID" || column.m_strFieldName == "UserID" ||
            column.m_strFieldName == "Status")
            kept << column;
    page->Filter().m_columns = kept;
    page->FilterChanged();
    // Copies use the shown texts, so Status codes 1 and 3 appear as "Good" and "Bad". The header
    // line uses column titles, not field names.
    EXPECT_EQ(page->CopyLinesWithHeader({0, 1}),
              "Result ID\tUser ID\tStatus\nR1\tAB\tGood\nR2\tCD\tBad\n");
    EXPECT_EQ(page->CopyLines({1}), "R2\tCD\tBad\n");
    // The second argument picks the column by its position among the kept columns: 2 is Status.
    EXPECT_EQ(page->CopyCells({0, 1}, 2), "Good\nBad\n");
    EXPECT_EQ(page->CopyLinesWithHeader({}), "");
    EXPECT_EQ(page->FindNamedRecord("x"), -1); // Results has no name field
    // Name lookup ignores case: "all SITES" finds record 0.
    EXPECT_EQ(Page("Sites")->FindNamedRecord("all SITES"), 0);
}

TEST_F(PageCommandsTest, SaveQuestionSavesOrStops) {
    auto page = Page("Sites");
    EXPECT_TRUE(page->AskSaveChanges(true)); // nothing changed: no question
    EXPECT_TRUE(m_prompt.m_asked.isEmpty());
    AddRow(TBL_SITES, {{"Name", "North"}});
    // Once a row has been added, the unanswered question returns false and nothing is saved.
    EXPECT_FALSE(page->AskSaveChanges(true)); // Cancel preselected
    EXPECT_EQ(m_prompt.m_asked.last().buttons, W32Buttons::YesNoCancel);
    // Answering No continues without saving, so the table stays changed.
    m_prompt.Answer(W32Answer::No);
    EXPECT_TRUE(page->AskSaveChanges(true));
    EXPECT_TRUE(Table(TBL_SITES).m_bChanged);
    // With false, the question offers OK and Cancel, and OK saves. Reopening the database from the
    // same directory then finds North on disk.
    m_prompt.Answer(W32Answer::Ok);
    EXPECT_TRUE(page->AskSaveChanges(false));
    EXPECT_EQ(m_prompt.m_asked.last().buttons, W32Buttons::OkCancel);
    EXPECT_FALSE(Table(TBL_SITES).m_bChanged);
    CQ47Database again(m_dir.Path());
    EXPECT_GE(again.Table(TBL_SITES).FindRecord("Name", "North"), 0);
}
} // namespace
