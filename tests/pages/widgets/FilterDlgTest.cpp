/*
 * Drives the filter, condition, value and calendar dialogs through their blocking static entry
 * points, using the PageWindow fixture. Each test queues UiDriver handlers, for modal windows or
 * in-place editors, in the order they are expected to appear, and then makes the call that opens
 * them. The handlers find controls by object name, click and type with QTest, and close the
 * dialog. After the call returns, the test checks its result together with the page, the Filters
 * table and the scripted prompt's log. Because the handlers run inside the call, checks made
 * inside them stand before the checks that follow it.
 */
#include "pages/FilterDlg.h"
#include "PageWindow.h"
#include "pages/CalendarDlg.h"
#include "pages/ConditionDlg.h"
#include "pages/ValueDlg.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// The EXPECT records a failure that names the missing control, but the pointer is returned as
// found either way.
template <typename T> T* Child(QWidget* dialog, const char* name) {
    T* child = dialog->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

void Click(QWidget* dialog, const char* button) {
    QTest::mouseClick(Child<QPushButton>(dialog, button), Qt::LeftButton);
}

CQ47ListCtrl* ListOf(QWidget* dialog, const char* name) {
    return Child<CQ47ListCtrl>(dialog, name);
}

// The centre of a cell's visual rect is used, so a click lands inside that cell wherever the
// column sits.
QPoint Centre(CQ47ListCtrl* list, int line, int column) {
    return list->visualRect(list->Model().index(line, column)).center();
}

// Clicks a line's check box.
void ToggleCheck(CQ47ListCtrl* list, int line) {
    // The click lands 10 pixels inside the left edge of column 0, where the check box is drawn,
    // rather than at the centre over the text.
    const QRect cell = list->visualRect(list->Model().index(line, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(cell.left() + 10, cell.center().y()));
}

QList<bool> Checks(CQ47ListCtrl* list) {
    QList<bool> checks;
    for (int line = 0; line < list->GetLineCount(); ++line)
        checks << list->Model().IsChecked(line);
    return checks;
}
} // namespace

// Here the default view is being edited. Its name field shows the page's title and cannot be
// changed. Unchecking every shown field disables OK and Compact, so a filter with no columns
// cannot be accepted.
TEST_F(PageWindow, FilterDefinitionOfTheDefaultView) {
    CPageView& page = Open("Results");
    const int shown = page.Core().ColumnCount();
    UiDriver driver;
    driver.Window<CFilterDlg>([&](CFilterDlg* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Filter Definition: Results Table");
        auto* name = Child<QLineEdit>(dialog, "filterName");
        EXPECT_EQ(name->text(), "Results Table");
        EXPECT_FALSE(name->isEnabled());
        CQ47ListCtrl* list = ListOf(dialog, "fieldList");
        const QList<bool> checks = Checks(list);
        EXPECT_EQ(checks.count(true), shown);
        // Checked lines come first in the list, so the first `shown` lines are exactly the columns
        // on the page.
        EXPECT_EQ(checks.mid(0, shown).count(true), shown); // checked lines first
        for (int line = 0; line < shown; ++line)
            ToggleCheck(list, line);
        EXPECT_FALSE(Child<QPushButton>(dialog, "okButton")->isEnabled());
        EXPECT_FALSE(Child<QPushButton>(dialog, "compactButton")->isEnabled());
        Click(dialog, "cancelButton");
    });
    // The handler above runs inside this call. After Cancel the call returns false and the page
    // keeps its columns.
    EXPECT_FALSE(page.EditColumnFiltering(-1));
    EXPECT_EQ(page.Core().ColumnCount(), shown);
}

TEST_F(PageWindow, CompactMoveAndTitleEditShapeTheColumns) {
    CPageView& page = Open("Sites");
    UiDriver driver;
    driver.Window<CFilterDlg>([&](CFilterDlg* dialog) {
        CQ47ListCtrl* list = ListOf(dialog, "fieldList");
        ASSERT_EQ(list->CellText(0, 0), "Name");
        ToggleCheck(list, 1); // Description off: checked, unchecked, checked
        EXPECT_EQ(Checks(list).mid(0, 3), (QList<bool>{true, false, true}));
        Click(dialog, "compactButton");
        EXPECT_EQ(Checks(list).mid(0, 3), (QList<bool>{true, true, false}));
        EXPECT_EQ(list->CellText(1, 0), "Notes");
        list->SelectLines(1);
        EXPECT_TRUE(Child<QPushButton>(dialog, "moveUpButton")->isEnabled());
        Click(dialog, "moveUpButton");
        EXPECT_EQ(list->CellText(0, 0), "Notes");
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, Centre(list, 2, 1));
    });
    driver.Editor([](QWidget* control) {
        QTest::keyClicks(control, "Zone;");
        QTest::keyClick(control, Qt::Key_Return);
    });
    driver.Window<CFilterDlg>([&](CFilterDlg* dialog) {
        CQ47ListCtrl* list = ListOf(dialog, "fieldList");
        // The ";" typed after "Zone" does not reach the title, because the stored record joins
        // titles with ";".
        EXPECT_EQ(list->CellText(2, 1), "Zone"); // ";" refused
        EXPECT_TRUE(list->Model().IsChecked(2)); // editing checked the line
        Click(dialog, "okButton");
    });
    // The result is Notes, then Name under its title "Site", then Description under its new title
    // "Zone". The edited view is no longer the default, and without a name it has no stored
    // record.
    ASSERT_TRUE(page.EditColumnFiltering(0));
    QStringList titles;
    for (int c = 0; c < page.Core().ColumnCount(); ++c)
        titles << page.Core().ColumnPlainTitle(c);
    EXPECT_EQ(titles, (QStringList{"Notes", "Site", "Zone"}));
    EXPECT_FALSE(page.Core().Filter().m_bDefaultView);
    EXPECT_EQ(page.Core().Filter().m_nUID, 0); // a view without a name is not stored
}

// A filter named "Existing" is saved under another page first. The dialog refuses an empty name
// and then the same name typed in upper case. It finally accepts a name padded with spaces, which
// is stored trimmed.
TEST_F(PageWindow, NewFilterNeedsAFreshNameAndIsStored) {
    CPageView& page = Open("Sites");
    CPageFilter other = page.Core().Filter();
    other.m_strName = "Existing";
    other.m_strPage = "Users";
    ASSERT_GE(other.Save(*m_db), 0);
    // The new filter is appended, so its position is the record count taken here.
    const int filters = Table(TBL_FILTERS).GetRecordCount();
    const QString existing = Table(TBL_FILTERS).GetValue(filters - 1, "Name");
    ASSERT_FALSE(existing.isEmpty());
    UiDriver driver;
    driver.Window<CFilterDlg>([&](CFilterDlg* dialog) {
        auto* name = Child<QLineEdit>(dialog, "filterName");
        EXPECT_TRUE(name->isEnabled());
        Click(dialog, "okButton");
        QTest::keyClicks(name, existing.toUpper());
        Click(dialog, "okButton");
        name->clear();
        QTest::keyClicks(name, "  Harbour sites ");
        Click(dialog, "okButton");
    });
    const int stored = CFilterDlg::CreateNewFilter(page);
    // Two prompts are expected, one for the empty name and one for the duplicate. On failure, the
    // first prompt and the existing name are printed to show which check went wrong.
    ASSERT_EQ(m_prompt.m_asked.size(), 2)
        << qPrintable(m_prompt.m_asked.value(0).text) << "|" << qPrintable(existing);
    EXPECT_EQ(m_prompt.m_asked[0].text, "Please enter a new Filter Name.");
    EXPECT_EQ(
        m_prompt.m_asked[1].text,
        "A filter with the same name already exists.\n\nPlease enter a different Filter Name.");
    ASSERT_EQ(stored, filters);
    EXPECT_EQ(Table(TBL_FILTERS).GetValue(stored, "Name"), "Harbour sites");
    EXPECT_EQ(Table(TBL_FILTERS).GetValue(stored, "Page"), "Sites");
    // Creating the filter notifies the host through a "filters-changed" call.
    EXPECT_TRUE(m_host.m_calls.contains("filters-changed"));
    // Once the stored filter is applied, the page heading shows its name in brackets.
    EXPECT_TRUE(page.ApplyFilter(stored));
    EXPECT_EQ(page.Heading().text(), "OPERATIONAL SITES [Harbour sites]");
}

// Starts from "Text_Range_a_k". Key_Up in the comparison editor turns Range into Equals and drops
// the maximum "k". A second condition is added and switched from Text to Date with two Down
// presses. It is given "5/3/24" in DD/MM/YYYY form, which is stored as 2403050000. Ticking Negate
// makes the conditions exclusive, so the result starts with "Not|".
TEST_F(PageWindow, ConditionDialogBuildsTheFilteringText) {
    SetFormats(1, 1); // DD/MM/YYYY
    QString filtering = "Text_Range_a_k";
    UiDriver driver;
    driver.Window<CConditionDlg>([](CConditionDlg* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Filter Condition Definition: Site");
        EXPECT_EQ(Child<QLabel>(dialog, "conditionNote")->text(),
                  "Note: Enter dates in DD/MM/YYYY format");
        EXPECT_EQ(Child<QLabel>(dialog, "conditionHeading")->text(),
                  "Inclusive Conditions (any of the following must be true):");
        CQ47ListCtrl* list = ListOf(dialog, "conditionList");
        // The columns hold type, comparison, minimum and maximum, in that order.
        ASSERT_EQ(list->CellText(0, 3), "k");
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, Centre(list, 0, 1));
    });
    driver.Editor([](QWidget* control) { // Range -> Equals
        QTest::keyClick(control, Qt::Key_Up);
        QTest::keyClick(control, Qt::Key_Return);
    });
    driver.Window<CConditionDlg>([](CConditionDlg* dialog) {
        CQ47ListCtrl* list = ListOf(dialog, "conditionList");
        EXPECT_EQ(list->CellText(0, 1), "Equals");
        EXPECT_EQ(list->CellText(0, 3), ""); // the maximum went with the range
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, Centre(list, 0, 3));
        // With Equals there is no maximum, so double-clicking that cell opens no editor.
        EXPECT_EQ(list->findChildren<CW32InplaceEdit*>().size(), 0); // no maximum without Range
        Click(dialog, "addConditionButton");
        ASSERT_EQ(list->GetLineCount(), 2);
        EXPECT_EQ(list->FirstSelectedLine(), 1);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, Centre(list, 1, 0));
    });
    driver.Editor([](QWidget* control) { // Text -> Date
        QTest::keyClick(control, Qt::Key_Down);
        QTest::keyClick(control, Qt::Key_Down);
        QTest::keyClick(control, Qt::Key_Return);
    });
    driver.Window<CConditionDlg>([](CConditionDlg* dialog) {
        CQ47ListCtrl* list = ListOf(dialog, "conditionList");
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, Centre(list, 1, 2));
    });
    driver.Editor([](QWidget* control) {
        QTest::keyClicks(control, "5/3/24_");
        QTest::keyClick(control, Qt::Key_Return);
    });
    driver.Window<CConditionDlg>([](CConditionDlg* dialog) {
        auto* negate = Child<QCheckBox>(dialog, "negateCheck");
        // The click lands 6 pixels in from the left, on the check box's indicator rather than its
        // label.
        QTest::mouseClick(negate, Qt::LeftButton, {}, QPoint(6, negate->height() / 2));
        EXPECT_EQ(Child<QLabel>(dialog, "conditionHeading")->text(),
                  "Exclusive Conditions (all of the following must be false):");
        Click(dialog, "okButton");
    });
    // The text is edited in place and the call returns true on OK. The trailing "_" typed after
    // the date leaves no trace in the result.
    ASSERT_TRUE(CConditionDlg::EditFiltering(nullptr, "Site", "Text", {}, 1, filtering));
    EXPECT_EQ(filtering, "Not|Text_Equals_a_|Date_Equals_2403050000_");
}

// Add is disabled once there are ten conditions, and deleting one enables it again. Each new
// condition on a Number column starts as "Number_Equals__".
TEST_F(PageWindow, ConditionDialogStopsAtTenConditions) {
    QString filtering;
    UiDriver driver;
    driver.Window<CConditionDlg>([](CConditionDlg* dialog) {
        auto* add = Child<QPushButton>(dialog, "addConditionButton");
        while (add->isEnabled())
            QTest::mouseClick(add, Qt::LeftButton);
        EXPECT_EQ(ListOf(dialog, "conditionList")->GetLineCount(), 10);
        Click(dialog, "deleteConditionButton");
        EXPECT_TRUE(add->isEnabled());
        Click(dialog, "okButton");
    });
    ASSERT_TRUE(CConditionDlg::EditFiltering(nullptr, "Count", "Number", {}, 0, filtering));
    // Nine conditions joined by "|" give eight bars, so the result has no "Not" prefix.
    EXPECT_EQ(filtering.count('|'), 8);
    EXPECT_TRUE(filtering.startsWith("Number_Equals__|"));
}

// A "?" bound is asked for when the filter is applied, and "?b" offers "b" as the proposed value.
// Passing true makes the condition text read "Not Range". The typed "North " comes back trimmed to
// "North".
TEST_F(PageWindow, ValueQuestionCompletesARangeOrDropsTheFilter) {
    CPageFilterCondition condition = CPageFilterCondition::Parse("Text_Range_?b_?");
    UiDriver driver;
    driver.Window<CValueDlg>([](CValueDlg* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Fitler: Busy");
        EXPECT_EQ(Child<QLabel>(dialog, "conditionText")->text(), "'Site' Not Range...");
        EXPECT_EQ(Child<QLabel>(dialog, "valueLabel")->text(), "Min Text:");
        EXPECT_EQ(Child<QLabel>(dialog, "rangeLabel")->text(), "Max Text:");
        auto* value = Child<QComboBox>(dialog, "valueList");
        auto* range = Child<QComboBox>(dialog, "rangeList");
        EXPECT_TRUE(value->isEnabled() && range->isEnabled());
        EXPECT_EQ(value->currentText(), "b");
        EXPECT_EQ(range->currentText(), "");
        QTest::keyClicks(range, "North ");
        Click(dialog, "nextButton");
    });
    ASSERT_TRUE(
        CValueDlg::Ask(nullptr, *m_db, "Busy", "Site", true, condition, {"North", "South"}));
    EXPECT_EQ(condition.m_strMin, "b");
    EXPECT_EQ(condition.m_strMax, "North");

    CPageView& page = Open("Sites");
    // An Equals condition asks for one value only. Cancelling the question drops the filter, so
    // every line shows.
    page.Core().Filter().m_columns[0].m_strFiltering = "Text_Equals_?_";
    driver.Window<CValueDlg>([](CValueDlg* dialog) {
        EXPECT_FALSE(Child<QComboBox>(dialog, "rangeList")->isVisible());
        Click(dialog, "cancelButton");
    });
    page.FilterChanged();
    EXPECT_EQ(page.List().GetLineCount(), 3); // cancelled: every line
}

// Date format 0 shows the stored minimum 2403050000 as "2024/03/05". F4 on the range box opens the
// calendar, and Today fills the maximum.
TEST_F(PageWindow, DateValuesArePickedOnTheCalendar) {
    SetFormats(1, 0); // YYYY/MM/DD
    CPageFilterCondition condition = CPageFilterCondition::Parse("Date_Range_2403050000_?");
    const QDate today = QDate::currentDate();
    UiDriver driver;
    driver.Window<CValueDlg>([](CValueDlg* dialog) {
        EXPECT_EQ(Child<QComboBox>(dialog, "valueList")->currentText(), "2024/03/05");
        EXPECT_EQ(Child<QLabel>(dialog, "valueNote")->text(), "YYYY/MM/DD");
        auto* range = Child<QComboBox>(dialog, "rangeList");
        QTest::keyClick(range, Qt::Key_F4); // the drop-down opens the calendar
    });
    driver.Window<CCalendarDlg>([](CCalendarDlg* calendar) {
        EXPECT_EQ(calendar->windowTitle(), "Select Date");
        EXPECT_TRUE(Child<QPushButton>(calendar, "cancelButton")->isDefault());
        Click(calendar, "todayButton");
    });
    driver.Window<CValueDlg>([](CValueDlg* dialog) { Click(dialog, "nextButton"); });
    ASSERT_TRUE(CValueDlg::Ask(nullptr, *m_db, "Days", "Date", false, condition, {}));
    EXPECT_EQ(condition.m_strMin, "2403050000");
    // A stored date is two-digit year, month and day followed by "0000". For example, 5 March 2024
    // is stored as "2403050000".
    EXPECT_EQ(condition.m_strMax, QString::asprintf("%02d%02d%02d0000", today.year() - 2000,
                                                    today.month(), today.day()));
}

// Format 1 reads "5/04/2025" as 5 April 2025. Key_Right moves the selection to the next day, and
// the result is written back in the same form. Cancel returns an empty text.
TEST_F(PageWindow, SelectDateStartsOnTheGivenDateAndCancelGivesNothing) {
    UiDriver driver;
    driver.Window<CCalendarDlg>([](CCalendarDlg* dialog) {
        auto* calendar = Child<QCalendarWidget>(dialog, "calendar");
        EXPECT_EQ(calendar->selectedDate(), QDate(2025, 4, 5));
        calendar->setFocus();
        QTest::keyClick(calendar->focusWidget(), Qt::Key_Right); // the next day
        Click(dialog, "okButton");
    });
    EXPECT_EQ(SelectDate(nullptr, 1, "5/04/2025"), "6/04/2025");
    driver.Window<CCalendarDlg>([](CCalendarDlg* dialog) { Click(dialog, "cancelButton"); });
    EXPECT_EQ(SelectDate(nullptr, 1, "5/04/2025"), "");
}

// A saved, applied filter is edited from the heading menu. The filter dialog opens with the
// clicked column selected, and a double-click on column 2 opens its condition dialog, where the
// value "north" is entered. The new condition is written back to the first Filtering entry of the
// record. It matches "North", so text Equals ignores case.
TEST_F(PageWindow, HeadingMenuFilteringOfASavedFilterIsWrittenBack) {
    CPageView& page = Open("Sites");
    page.Core().Filter().m_strName = "Mine";
    page.Core().Filter().m_nUID = 0;
    const int record = page.Core().Filter().Save(*m_db);
    ASSERT_GE(record, 0);
    ASSERT_TRUE(page.ApplyFilter(record));
    UiDriver driver;
    driver.Window<QMenu>([](QMenu* menu) { Choose(menu, "Modify Column Filtering..."); });
    driver.Window<CFilterDlg>([](CFilterDlg* dialog) {
        CQ47ListCtrl* list = ListOf(dialog, "fieldList");
        EXPECT_EQ(list->FirstSelectedLine(), 0);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, Centre(list, 0, 2));
    });
    driver.Window<CConditionDlg>([](CConditionDlg* dialog) {
        CQ47ListCtrl* list = ListOf(dialog, "conditionList");
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, Centre(list, 0, 2));
    });
    driver.Editor([](QWidget* control) {
        QTest::keyClicks(control, "north");
        QTest::keyClick(control, Qt::Key_Return);
    });
    driver.Window<CConditionDlg>([](CConditionDlg* dialog) { Click(dialog, "okButton"); });
    driver.Window<CFilterDlg>([](CFilterDlg* dialog) { Click(dialog, "okButton"); });
    // Every queued handler, from the menu down to the last OK, runs inside this click.
    ClickHeading(page, 0);
    EXPECT_EQ(Table(TBL_FILTERS).GetValue(record, "Filtering").section(';', 0, 0),
              "Text_Equals_north_");
    EXPECT_EQ(Column(page, 0), QStringList{"North"});
    EXPECT_EQ(page.Heading().text(), "OPERATIONAL SITES [Mine]");
}
