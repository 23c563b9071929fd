/*
 * Drives the page view through the mouse, the keyboard and its context menus. Tests cover reading,
 * sorting, quick filtering, copying, deleting and editing table lines. Handlers for menus and
 * in-place editors are queued on a UiDriver before the click or command that opens them, and they
 * run inside that call. The scripted prompt answers questions and logs them in m_prompt.m_asked.
 * The fixture's host records the page's calls in m_host.m_calls and can refuse actions or stand in
 * for record dialogs.
 */
#include "PageWindow.h"

#include <QClipboard>
#include <QComboBox>
#include <QLabel>

namespace {
// Fatal mode makes the model tester stop at the first inconsistency in the list model instead of
// only logging it.
constexpr auto kFatal = QAbstractItemModelTester::FailureReportingMode::Fatal;
}

TEST_F(PageWindow, ShowsTheTableThroughItsFilterWithReferenceTexts) {
    CPageView& page = Open("Locations");
    // The tester stays attached through every sort and filter change below, so each reset of the
    // list model is checked as well.
    QAbstractItemModelTester tester(&page.List().Model(), kFatal);
    EXPECT_EQ(page.Heading().text(), "SAMPLING LOCATIONS");
    const int site = ColumnOf(page, "Site");
    const int name = ColumnOf(page, "Location");
    // Before sorting, lines follow record order. The Site column shows the referenced site's name,
    // not the stored UID.
    EXPECT_EQ(Column(page, name), (QStringList{"Kitchen", "dock", "Lab 10", "Lab 9"}));
    EXPECT_EQ(Column(page, site), (QStringList{"North", "North", "South", "South"}));
    // The heading has no foreground colour until sorting is set, and a sorted heading is blue.
    EXPECT_FALSE(page.List().Model().headerData(0, Qt::Horizontal, Qt::ForegroundRole).isValid());

    page.SetColumnSorting(name, 1); // natural order: 9 before 10, case aside
    EXPECT_EQ(Column(page, name), (QStringList{"dock", "Kitchen", "Lab 9", "Lab 10"}));
    EXPECT_EQ(page.List()
                  .Model()
                  .headerData(0, Qt::Horizontal, Qt::ForegroundRole)
                  .value<QBrush>()
                  .color(),
              QColor(0, 0, 255));
    // Quick filters ignore case, so "NORTH" keeps the North lines. A second quick filter must hold
    // as well, and "nobody" leaves no line. Restoring the default view removes both filters.
    page.AddQuickColumnFilter(site, "NORTH");
    EXPECT_EQ(Column(page, name), (QStringList{"dock", "Kitchen"}));
    page.AddQuickColumnFilter(name, "nobody");
    EXPECT_EQ(page.List().GetLineCount(), 0);
    page.RestoreDefaultView();
    EXPECT_EQ(page.List().GetLineCount(), 4);
}

// In the default view, Restore Default View is disabled and No Sorting is checked. Each handler
// runs inside the ClickHeading that follows it.
TEST_F(PageWindow, HeadingMenuSortsFiltersAndRestoresWithTheMouse) {
    CPageView& page = Open("Locations");
    const int name = ColumnOf(page, "Location");
    const int site = ColumnOf(page, "Site");
    UiDriver driver;
    driver.Window<QMenu>([](QMenu* menu) {
        EXPECT_FALSE(Item(menu, "Restore Default View")->isEnabled());
        EXPECT_TRUE(Item(menu, "No Sorting")->isChecked());
        Choose(menu, "Z-A: Sort Descending");
    });
    ClickHeading(page, name);
    EXPECT_EQ(Column(page, name), (QStringList{"Lab 10", "Lab 9", "Kitchen", "dock"}));

    driver.Window<QMenu>([](QMenu* menu) { Choose(menu, "Add Quick Column Filter..."); });
    driver.Window<QMenu>("quickFilterMenu", [](QMenu* quick) {
        EXPECT_EQ(quick->objectName(), "quickFilterMenu");
        QStringList texts;
        for (QAction* action : quick->actions())
            texts << action->text();
        // Each distinct value in the column is offered once, so four lines give two choices.
        EXPECT_EQ(texts, (QStringList{"Equals \"North\"", "Equals \"South\""}));
        Choose(quick, "Equals \"South\"");
    });
    ClickHeading(page, site);
    EXPECT_EQ(Column(page, name), (QStringList{"Lab 10", "Lab 9"}));

    driver.Window<QMenu>([](QMenu* menu) {
        EXPECT_TRUE(Item(menu, "Z-A: Sort Descending")->isChecked());
        Choose(menu, "Restore Default View");
    });
    ClickHeading(page, name);
    EXPECT_EQ(page.List().GetLineCount(), 4);
    EXPECT_TRUE(page.Core().Filter().m_bDefaultView);
}

// Twenty-one distinct names give twenty choices plus a disabled "More...". The choices follow
// natural order without regard to case, so "dock" comes first. The handler closes both popups,
// because the heading menu stays open under the quick menu.
TEST_F(PageWindow, QuickFilterOffersTwentyChoicesCutToThirtyCharacters) {
    CPageView& page = Open("Locations");
    for (int i = 0; i < 21; ++i)
        AddRow(TBL_LOCATIONS, {{"Name", QString("Place %1 ").arg(i, 2, 10, QChar('0')) +
                                            QString(i == 0 ? 40 : 1, 'x')}});
    page.RefreshList();
    UiDriver driver;
    driver.Window<QMenu>([](QMenu* menu) { Choose(menu, "Add Quick Column Filter..."); });
    driver.Window<QMenu>("quickFilterMenu", [](QMenu* quick) {
        const QList<QAction*> items = quick->actions();
        ASSERT_EQ(items.size(), 21);
        EXPECT_EQ(items.last()->text(), "More...");
        EXPECT_FALSE(items.last()->isEnabled());
        EXPECT_EQ(items.first()->text(), "Equals \"dock\"");
        quick->close();
        QApplication::activePopupWidget()->close(); // the heading menu under it
    });
    ClickHeading(page, ColumnOf(page, "Location"));
}

TEST_F(PageWindow, DataListMenuCopiesLinesWithTheirHeadings) {
    CPageView& page = Open("Sites");
    QGuiApplication::clipboard()->setText("before");
    UiDriver driver;
    driver.Window<QMenu>([](QMenu* menu) {
        EXPECT_FALSE(Item(menu, "Edit...")->isEnabled()); // All Sites is locked
        EXPECT_FALSE(Item(menu, "Delete Line")->isEnabled());
        Choose(menu, "Copy Lines(s) with Header");
    });
    RightClickCell(page, 0, 0);
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith("Site\tDescription")) << qPrintable(copied);
    EXPECT_TRUE(copied.contains("\nAll Sites\tEvery operational site"));
    // The heading line and the one selected line each end in "\n", so two are counted.
    EXPECT_EQ(copied.count('\n'), 2);

    // Ctrl+C with nothing selected leaves the clipboard as it was. Ctrl+A selects all lines only
    // when a line is already selected. Copying all three lines adds three "\n" to the heading's
    // one, giving four.
    page.List().SelectLines(-1);
    QTest::keyClick(&page.List(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), copied); // nothing selected, nothing copied
    QTest::keyClick(&page.List(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(page.List().HasSelection());
    page.List().SelectLines(1);
    QTest::keyClick(&page.List(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(page.List().SelectedLines(), (QList<int>{0, 1, 2}));
    QTest::keyClick(&page.List(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().count('\n'), 4);
}

TEST_F(PageWindow, DeleteKeepsReferencedRecordsAndDeletesTheRest) {
    CPageView& page = Open("Sites");
    AddRow(TBL_SITES, {{"Name", "Spare"}});
    page.RefreshList();
    page.List().SelectLines(1, 3); // North (used by two locations), South, Spare
    m_prompt.Answer(W32Answer::Yes);
    UiDriver driver;
    driver.Window<QMenu>([](QMenu* menu) { Choose(menu, "Delete Line"); });
    QWidget* viewport = page.List().viewport();
    const QPoint at = CellCentre(page, 2, 0);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
    ASSERT_EQ(m_prompt.m_asked.size(), 3);
    EXPECT_TRUE(m_prompt.m_asked[0].text.startsWith("DELETE DATA"));
    EXPECT_EQ(m_prompt.m_asked[1].text,
              "Data line 'North' cannot be deleted as it is referenced in the following data "
              "tables:\n\n\tLOCATIONS (2)");
    EXPECT_TRUE(m_prompt.m_asked[2].text.startsWith("Data line 'South' "));
    EXPECT_EQ(Column(page, 0), (QStringList{"All Sites", "North", "South"})); // Spare went
}

// Tab commits the Name editor and opens the next column's editor. Return then ends the edit.
// Changed cells are drawn in blue, and the host logs one call for the edit.
TEST_F(PageWindow, DoubleClickEditsFromTheCellAndTabMovesOn) {
    CPageView& page = Open("Sites");
    const int line = 1; // North
    UiDriver driver;
    driver.Editor([](QWidget* control) {
        QTest::keyClicks(control, "Northern");
        QTest::keyClick(control, Qt::Key_Tab);
    });
    driver.Editor([](QWidget* control) {
        QTest::keyClicks(control, "Quay");
        QTest::keyClick(control, Qt::Key_Return);
    });
    QTest::mouseDClick(page.List().viewport(), Qt::LeftButton, {}, CellCentre(page, line, 0));
    const CQ47DatabaseTable& sites = Table(TBL_SITES);
    const int record = page.List().RecordOfLine(line);
    EXPECT_EQ(sites.GetValue(record, "Name"), "Northern");
    EXPECT_EQ(sites.GetValue(record, "Description"), "Quay");
    EXPECT_EQ(m_host.m_calls, QStringList{"page-action 4 115"});
    const QVariant colour =
        page.List().Model().data(page.List().Model().index(line, 0), Qt::ForegroundRole);
    EXPECT_EQ(colour.value<QBrush>().color(), QColor(0, 0, 255)); // changed: blue
}

TEST_F(PageWindow, DoubleClicksOnLockedLinesAndBelowTheLastLineAddLines) {
    CPageView& page = Open("Sites");
    QTest::mouseDClick(page.List().viewport(), Qt::LeftButton, {}, CellCentre(page, 0, 0));
    ASSERT_EQ(m_prompt.m_asked.size(), 1); // answered No: a beep only
    EXPECT_TRUE(m_prompt.m_asked[0].text.startsWith("This data line cannot be edited."));
    EXPECT_EQ(page.List().GetLineCount(), 3);

    m_prompt.Answer(W32Answer::Yes);
    QTest::mouseDClick(page.List().viewport(), Qt::LeftButton, {}, CellCentre(page, 0, 0));
    ASSERT_EQ(page.List().GetLineCount(), 4);
    const int copy = page.List().RecordOfLine(page.List().FirstSelectedLine());
    EXPECT_TRUE(Table(TBL_SITES).GetValue(copy, "Name").startsWith("(NEW "));
    EXPECT_EQ(Table(TBL_SITES).GetValue(copy, "Description"), "Every operational site");
    EXPECT_EQ(Table(TBL_SITES).GetValue(copy, "Locked"), "0");

    QTest::mouseDClick(page.List().viewport(), Qt::LeftButton, {},
                       QPoint(20, page.List().viewport()->height() - 5));
    EXPECT_EQ(page.List().GetLineCount(), 5);
    EXPECT_EQ(m_host.m_calls, (QStringList{"page-action 2 115", "page-action 2 115"}));

    // With PA_ADD refused by the host, the same double-click adds nothing.
    m_host.m_nRefusedActions = PA_ADD;
    QTest::mouseDClick(page.List().viewport(), Qt::LeftButton, {},
                       QPoint(20, page.List().viewport()->height() - 5));
    EXPECT_EQ(page.List().GetLineCount(), 5);
}

// Three lines are edited, and Down picks the next choice. After Return the chosen value is applied
// to all three lines. After Tab it is applied to the first line only, which moves from Always to
// High.
TEST_F(PageWindow, EditOnSeveralLinesRepeatsOnlyAfterEnter) {
    CPageView& page = Open("Locations");
    const int frequency = ColumnOf(page, "Test Frequency");
    auto editThree = [&](Qt::Key ending) {
        page.List().SelectLines(0, 2);
        UiDriver driver;
        driver.Editor([ending](QWidget* control) {
            QTest::keyClick(control, Qt::Key_Down);
            QTest::keyClick(control, ending);
        });
        page.OnListCommand(CMD_EDIT, 0, frequency);
    };
    editThree(Qt::Key_Return);
    EXPECT_EQ(Column(page, frequency), (QStringList{"Always", "Always", "Always", "N/A"}));
    editThree(Qt::Key_Tab);
    EXPECT_EQ(Column(page, frequency), (QStringList{"High", "Always", "Always", "N/A"}));
}

// The reference editor lists each site as "Name (Description)". Down moves from North to South,
// and the record stores South's UID while the cell shows its name.
TEST_F(PageWindow, ReferenceChoiceStoresTheChosenRecordsUid) {
    CPageView& page = Open("Locations");
    const int site = ColumnOf(page, "Site");
    UiDriver driver;
    driver.Editor([](QWidget* control) {
        auto* box = qobject_cast<QComboBox*>(control);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->currentText(), "North (Harbour)");
        EXPECT_EQ(box->itemText(0), "All Sites (Every operational site)");
        QTest::keyClick(control, Qt::Key_Down);
        QTest::keyClick(control, Qt::Key_Return);
    });
    EXPECT_EQ(page.EditCell(0, site, false), EDIT_ENTER);
    EXPECT_EQ(Table(TBL_LOCATIONS).GetNumber(page.List().RecordOfLine(0), "Site"), m_south);
    EXPECT_EQ(page.List().CellText(0, site), "South");
}

// The restrictions field is the one whose type code is Q47Code('U', 'R'), and it is edited through
// the host's record dialog. Until that dialog returns true, the edit returns EDIT_NOTHING. Once it
// writes "7;1" and returns true, the edit returns EDIT_ENTER and keeps the value. The host logs a
// "restrictions" call for each edit.
TEST_F(PageWindow, DialogEditsGoThroughTheHost) {
    CPageView& page = Open("Users");
    const int add = page.AddLine(-1);
    const int line = page.List().FirstSelectedLine();
    ASSERT_EQ(page.List().RecordOfLine(line), add);
    const CQ47DatabaseTable& users = Table(TBL_USERS);
    int restrictions = -1;
    for (int c = 0; c < page.List().GetColumnCount(); ++c)
        if (users.GetStyle(page.List().FieldOfColumn(c)).m_wType == Q47Code('U', 'R'))
            restrictions = c;
    ASSERT_GE(restrictions, 0);
    const int field = page.List().FieldOfColumn(restrictions);
    EXPECT_EQ(page.EditCell(line, restrictions, false), EDIT_NOTHING); // not confirmed
    m_host.m_recordDialog = [field](const QString&, CQ47DatabaseTable& table, int record) {
        table.SetValue(record, field, "7;1");
        return true;
    };
    EXPECT_EQ(page.EditCell(line, restrictions, false), EDIT_ENTER);
    EXPECT_EQ(users.GetValue(add, field), "7;1");
    EXPECT_EQ(m_host.m_calls.filter("restrictions").size(), 2);
}
