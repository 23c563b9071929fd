/*
 * Exercises the list control's in-place editors with real key and mouse events, queued through
 * UiDriver, which acts on each editor opening in turn. The editor loop runs inside EditListCell,
 * so every round must be queued before that call. A scripted prompt records the messages the
 * editors would show instead of showing them, and Run compares them with each case's expectations.
 * The other tests cover the end-of-edit and permission callbacks, clicks on the heading, column
 * sizing, selection, moving lines and the numbered grid with its insert, delete and collect steps.
 */
#include "platform/W32Prompt.h"
#include "ui/UiDriver.h"
#include "ui/list/Q47ListCtrl.h"
#include "ui/list/W32HeaderCtrl.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <gtest/gtest.h>

namespace {
QLineEdit* LineEditOf(QWidget* control) {
    // An editor's control is either the line edit itself or a widget such as a combo box that
    // holds one.
    if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit;
    return control->findChild<QLineEdit*>();
}

void Type(QWidget* control, const QString& keys) {
    QTest::keyClicks(control, keys);
}

void Press(QWidget* control, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(control, key, modifiers);
}

// Selects everything typed so far, then types over it.
void Retype(QWidget* control, const QString& keys) {
    // Ctrl+A selects all of the control's text, so the keys that follow replace it.
    Press(control, Qt::Key_A, Qt::ControlModifier);
    Type(control, keys);
}

// One editing scenario. refused lists the characters the list drops, and start is the cell's text
// before editing. rounds holds one action for each opening of the editor, since a refused value
// reopens it. changed is what EditListCell must return, cell the final text, and messages the
// prompts shown, in order.
struct EditCase {
    const char* name;
    CW32ListCtrlEdit edit;
    QString refused;
    QString start;
    std::vector<UiDriver::Action> rounds;
    bool changed;
    QString cell;
    QStringList messages;
};

struct ListWindow : ::testing::Test {
    QWidget window;
    CQ47ListCtrl* list = nullptr;
    // Records each message an editor asks to show, so a test can check the text without a dialog
    // opening.
    CW32ScriptedPrompt prompt;

    void SetUp() override {
        window.resize(420, 240);
        list = new CQ47ListCtrl(&window);
        list->setObjectName("list");
        list->setGeometry(0, 0, 420, 240);
        window.show();
        window.activateWindow();
        // The window must be active, or key events sent to the editor may not reach it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QStringList Messages() const {
        QStringList texts;
        for (const W32PromptRequest& request : prompt.m_asked)
            texts << request.text;
        return texts;
    }
    QPoint CellCentre(int line, int column) const {
        return list->visualRect(list->Model().index(line, column)).center();
    }
    // Counts in-place editors still existing under the list; after an edit finishes this must be
    // 0.
    int EditorCount() const { return list->findChildren<CW32InplaceEdit*>().size(); }
    // Edits the cell through the case's rounds with real keys and checks the outcome.
    void Run(const EditCase& c);
};

// int1 and int2 bound integers and text lengths, and give a real editor its decimals. r1 and r2
// bound reals, and choices lists the entries of a drop-down editor.
CW32ListCtrlEdit Kind(W32EditKind kind, int int1 = 0, int int2 = 0, double r1 = 0, double r2 = 0,
                      QStringList choices = {}) {
    CW32ListCtrlEdit edit;
    edit.m_nKind = kind;
    edit.m_nInt1 = int1;
    edit.m_nInt2 = int2;
    edit.m_dReal1 = r1;
    edit.m_dReal2 = r2;
    edit.m_choices = choices;
    return edit;
}

const QStringList kLevels = {"Low", "Normal", "High", "Urgent"};
// The prompt text for Kind(EDIT_INTEGER, 1, 99), shown when a value falls outside the range.
const QString kIntRange = "Please enter a number in the range 1 to 99.";

std::vector<EditCase> EditCases() {
    // Types the keys, then Enter, inside one editor opening.
    auto enter = [](QString keys) {
        return [keys](QWidget* c) {
            Type(c, keys);
            Press(c, Qt::Key_Return);
        };
    };
    auto escape = [](QWidget* c) { Press(c, Qt::Key_Escape); };
    auto openAndPick = [](QWidget* c) {
        Press(c, Qt::Key_F4); // the drop-down list opens; choosing closes it and the edit
    };
    return {
        {"integer refuses letters as they are typed",
         Kind(EDIT_INTEGER, 1, 99),
         {},
         "5",
         {enter("12abc")},
         true,
         "12",
         {}},
        {"integer below the range reopens with the typed text",
         Kind(EDIT_INTEGER, 1, 99),
         {},
         "5",
         {enter("0"),
          [](QWidget* c) {
              // After a refusal the editor reopens with the text as typed, not the cell's old
              // text.
              EXPECT_EQ(LineEditOf(c)->text(), "0");
              Retype(c, "42");
              Press(c, Qt::Key_Return);
          }},
         true,
         "42",
         {kIntRange}},
        {"integer above the range, then Escape",
         Kind(EDIT_INTEGER, 1, 99),
         {},
         "5",
         {enter("100"), escape},
         false,
         "5",
         {kIntRange}},
        {"integer with a sign",
         Kind(EDIT_INTEGER, -10, 10),
         {},
         "5",
         {enter("-7")},
         true,
         "-7",
         {}},
        {"real shown with its decimals",
         Kind(EDIT_REAL, 0, 3, 0.5, 2),
         {},
         "1",
         {[](QWidget* c) {
             // int2 = 3 decimals, so the start value "1" is shown, and stored, as "1.000".
             EXPECT_EQ(LineEditOf(c)->text(), "1.000");
             Press(c, Qt::Key_Return);
         }},
         true,
         "1.000",
         {}},
        {"real outside the range",
         Kind(EDIT_REAL, 0, 3, 0.5, 2),
         {},
         "1",
         {enter("2.5"), escape},
         false,
         "1",
         {"Please enter a number in the range 0.5 to 2."}},
        {"real text stays as typed",
         Kind(EDIT_REAL_TEXT, 0, 7, 0, 100),
         {},
         "1",
         {enter("1.50")},
         true,
         "1.50",
         {}},
        {"real text refuses a second number",
         Kind(EDIT_REAL_TEXT, 0, 7, 0, 100),
         {},
         "1",
         {enter("1.5.0"), escape},
         false,
         "1",
         {"Please enter a number in the range 0 to 100."}},
        {"text cut at its greatest length",
         Kind(EDIT_TEXT, 1, 5),
         {},
         "",
         {enter("abcdefg")},
         true,
         "abcde",
         {}},
        {"erased text reopens silently",
         Kind(EDIT_TEXT, 1, 5),
         {},
         "abc",
         {[](QWidget* c) {
              Press(c, Qt::Key_Backspace); // the whole text is selected at the start
              Press(c, Qt::Key_Return);
          },
          enter("x")},
         true,
         "x",
         {}},
        {"refused characters never reach the cell",
         Kind(EDIT_TEXT, 0, 30),
         ";|",
         "",
         {enter("a;b|c")},
         true,
         "abc",
         {}},
        {"Escape leaves the cell",
         Kind(EDIT_TEXT, 0, 30),
         {},
         "old",
         {[](QWidget* c) {
             Type(c, "new");
             Press(c, Qt::Key_Escape);
         }},
         false,
         "old",
         {}},
        {"choice by index with the arrow key",
         Kind(EDIT_CHOICE, 0, 4, 0, 0, kLevels),
         {},
         "1",
         {[](QWidget* c) {
             // Start "1" is the index of "Normal". Down moves to index 2, and that index is what
             // the cell stores.
             EXPECT_EQ(qobject_cast<QComboBox*>(c)->currentText(), "Normal");
             Press(c, Qt::Key_Down);
             Press(c, Qt::Key_Return);
         }},
         true,
         "2",
         {}},
        {"choice by text found without regard to case",
         Kind(EDIT_CHOICE_TEXT, 0, 4, 0, 0, kLevels),
         {},
         "normal",
         {[](QWidget* c) {
             // EDIT_CHOICE_TEXT stores the entry's text. "normal" found "Normal" and Down gives
             // "High".
             Press(c, Qt::Key_Down);
             Press(c, Qt::Key_Return);
         }},
         true,
         "High",
         {}},
        {"choice closes the edit when its list closes",
         Kind(EDIT_CHOICE, 0, 4, 0, 0, kLevels),
         {},
         "0",
         {openAndPick},
         true,
         "3",
         {}},
        {"combo takes typed text up to its length",
         Kind(EDIT_COMBO, 0, 5, 0, 0, {"North", "South"}),
         "_",
         "",
         {enter("Nor_thern")},
         true,
         "North",
         {}},
    };
}
} // namespace

// Rebuilds a one-column, one-line list for each case, so the cases share nothing but the fixture.
// Clearing the prompt's record first keeps one case's messages out of the next.
void ListWindow::Run(const EditCase& c) {
    SCOPED_TRACE(c.name);
    prompt.m_asked.clear();
    list->Clear();
    list->SetRefusedCharacters(c.refused);
    list->InsertPlainColumn("Value", W32Align::Left, 150);
    list->AppendTextLine(c.start);
    list->SetColumnEdit(0, c.edit);
    // A new driver for each case: its destructor fails the test if a queued round never ran.
    UiDriver driver;
    for (const auto& round : c.rounds)
        driver.Editor(round);
    // Only the F4 case opens the drop-down, so only it needs a step for the popup. Its click on
    // row 3 picks "Urgent", which is stored as "3".
    if (c.edit.m_nKind == EDIT_CHOICE && c.start == "0") {
        // The open drop-down list: Up from the first entry stays, so go down three.
        driver.Window<QWidget>([](QWidget* popup) {
            auto* view = popup->findChild<QListView*>();
            ASSERT_NE(view, nullptr);
            const QRect item = view->visualRect(view->model()->index(3, 0));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
        });
    }
    // EditListCell runs the whole edit, reopenings included, and returns only after the editor has
    // closed.
    EXPECT_EQ(list->EditListCell(0, 0, true), c.changed);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(list->CellText(0, 0), c.cell);
    EXPECT_EQ(Messages(), c.messages);
    // No editor may outlive the edit, whether it was accepted or escaped.
    EXPECT_EQ(EditorCount(), 0);
}

TEST_F(ListWindow, EditorsFollowTheirKindsRulesWithRealKeys) {
    for (const EditCase& c : EditCases())
        Run(c);
}

// Under a locale that writes a decimal comma, the comma typed into a real number is its decimal
// point, not a character dropped on the way (1,5 must not become 15).
TEST_F(ListWindow, RealEditorsTakeATypedCommaAsTheDecimalPoint) {
    const QLocale before;
    // A German locale writes a decimal comma. The old default is kept so the end of the test can
    // restore it for the tests that follow.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto enter = [](QString keys) {
        return [keys](QWidget* c) {
            Type(c, keys);
            Press(c, Qt::Key_Return);
        };
    };
    // The cell always stores a point. "1,5" becomes "1.5", and "1,25" with 3 decimals becomes
    // "1.250". ",5" typed over the selected start value gives "0.500". In "1.2,5" the comma is a
    // second separator and is dropped, leaving "1.25". An integer editor drops the comma, so "1,5"
    // becomes "15".
    const EditCase cases[] = {
        {"real text", Kind(EDIT_REAL_TEXT, 0, 7, 0, 100), {}, "1", {enter("1,5")}, true, "1.5", {}},
        {"real with its decimals",
         Kind(EDIT_REAL, 0, 3, 0, 100),
         {},
         "2",
         {enter("1,25")},
         true,
         "1.250",
         {}},
        {"the comma over the selected text",
         Kind(EDIT_REAL, 0, 3, 0, 100),
         {},
         "7.5",
         {enter(",5")},
         true,
         "0.500",
         {}},
        {"a second decimal separator is refused",
         Kind(EDIT_REAL_TEXT, 0, 7, 0, 100),
         {},
         "1",
         {enter("1.2,5")},
         true,
         "1.25",
         {}},
        {"a comma in the place of a selected point",
         Kind(EDIT_REAL_TEXT, 0, 7, 0, 100),
         {},
         "1",
         {[](QWidget* c) {
             Type(c, "3.25");
             // From the end of "3.25" two Lefts put the cursor after the point. Shift+Left then
             // selects the point, so the comma replaces it rather than adding a second separator.
             Press(c, Qt::Key_Left);
             Press(c, Qt::Key_Left);
             Press(c, Qt::Key_Left, Qt::ShiftModifier);
             Type(c, ",");
             Press(c, Qt::Key_Return);
         }},
         true,
         "3.25",
         {}},
        {"whole numbers refuse it as before",
         Kind(EDIT_INTEGER, 0, 99),
         {},
         "5",
         {enter("1,5")},
         true,
         "15",
         {}},
    };
    for (const EditCase& c : cases)
        Run(c);
    QLocale::setDefault(before);
}

TEST_F(ListWindow, TabAcceptsAndTellsTheOwner) {
    list->InsertPlainColumn("A", W32Align::Left, 100);
    list->InsertPlainColumn("B", W32Align::Left, 100);
    list->AppendTextLine("a");
    list->SetColumnEdit(0, EDIT_TEXT, 0, 10);
    QList<std::tuple<int, int, bool>> ends;
    // Called once per finished edit with the line, the column and whether Tab ended it.
    list->SetEditEndCallback([&](int line, int column, bool tab) {
        ends.append({line, column, tab});
    });
    UiDriver driver;
    driver.Editor([](QWidget* c) {
        Type(c, "typed");
        Press(c, Qt::Key_Tab);
    });
    EXPECT_TRUE(list->EditListCell(0, 0, true));
    EXPECT_TRUE(list->LastEditEndedWithTab());
    EXPECT_EQ(list->CellText(0, 0), "typed");
    ASSERT_EQ(ends.size(), 1);
    EXPECT_EQ(ends[0], std::make_tuple(0, 0, true));
}

TEST_F(ListWindow, ClickElsewhereAcceptsIsSwallowedAndOpensNoSecondEditor) {
    list->InsertPlainColumn("A", W32Align::Left, 100);
    for (const char* text : {"one", "two", "three"})
        list->AppendTextLine(text);
    list->SetColumnEdit(0, EDIT_TEXT, 0, 10);
    list->SelectLines(0);
    UiDriver driver;
    driver.Editor([this](QWidget* c) {
        Type(c, "new");
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, CellCentre(2, 0));
        // Still one editor while the double click is handled, so the click opened no second
        // editor.
        EXPECT_EQ(EditorCount(), 1);
    });
    EXPECT_TRUE(list->EditListCell(0, 0, true));
    EXPECT_EQ(list->CellText(0, 0), "new");
    EXPECT_EQ(list->SelectedLines(), QList<int>{0}); // the click did nothing else
    EXPECT_EQ(EditorCount(), 0);
}

TEST_F(ListWindow, BadNumberLeftByAClickElsewhereIsDropped) {
    list->InsertPlainColumn("A", W32Align::Left, 100);
    list->AppendTextLine("5");
    list->AppendTextLine("6");
    list->SetColumnEdit(0, EDIT_INTEGER, 1, 9);
    UiDriver driver;
    driver.Editor([this](QWidget* c) {
        // 77 is outside 1 to 9. A click elsewhere drops it without a message, and the cell keeps
        // "5".
        Retype(c, "77");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CellCentre(1, 0));
    });
    EXPECT_FALSE(list->EditListCell(0, 0, true));
    EXPECT_EQ(list->CellText(0, 0), "5");
    EXPECT_TRUE(prompt.m_asked.isEmpty());
}

TEST_F(ListWindow, EditorIsAtLeastFiftyWideAndStaysInsideTheList) {
    list->InsertPlainColumn("Wide", W32Align::Left, 10);
    list->InsertPlainColumn("Edge", W32Align::Left, 10);
    list->AppendTextLine("x");
    list->setColumnWidth(1, 20);
    // Column 1, 20 wide, is pushed flush against the viewport's right edge.
    list->setColumnWidth(0, list->viewport()->width() - 20);
    list->SetColumnEdit(1, EDIT_TEXT, 0, 10);
    list->SetColumnEdit(0, EDIT_TEXT, 0, 10);
    QRect placed;
    auto measure = [&](QWidget* c) {
        // The control's parent is the editor widget that the list places over the cell.
        placed = c->parentWidget()->geometry();
        Press(c, Qt::Key_Escape);
    };
    UiDriver driver;
    driver.Editor(measure);
    list->EditListCell(0, 1, true);
    // The editor is widened to 50 and, rather than run past the right edge, ends at the viewport's
    // right.
    EXPECT_EQ(placed.width(), 50);
    EXPECT_EQ(placed.right(), list->viewport()->rect().right());

    list->setColumnWidth(0, 10);
    driver.Editor(measure);
    list->EditListCell(0, 0, true);
    EXPECT_EQ(placed.width(), 50);
    // At the left edge the 50-wide editor starts at 0 rather than extending left of the list.
    EXPECT_EQ(placed.left(), 0);
}

TEST_F(ListWindow, PermissionCallbackCanRefuseADoubleClickEdit) {
    list->InsertPlainColumn("A", W32Align::Left, 100);
    list->AppendTextLine("a");
    list->AppendTextLine("b");
    list->SetColumnEdit(0, EDIT_TEXT, 0, 10);
    list->SetEditPermissionCallback([](int line, int) { return line == 1; });
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, CellCentre(0, 0));
    EXPECT_EQ(EditorCount(), 0);

    UiDriver driver;
    driver.Editor([](QWidget* c) {
        Type(c, "B");
        Press(c, Qt::Key_Return);
    });
    // A double click on an allowed cell opens the editor through the same loop as EditListCell, so
    // the queued round acts on it.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, CellCentre(1, 0));
    EXPECT_EQ(list->CellText(1, 0), "B");
}

TEST_F(ListWindow, CustomEditorCallbackDecides) {
    list->InsertPlainColumn("A", W32Align::Left, 100);
    list->AppendTextLine("before");
    QString seen;
    // A custom editor gets the cell's text by reference. Its return value is passed on by
    // EditListCell, and the text it leaves is stored.
    list->SetColumnEdit(0, [&](int line, int column, QString& text) {
        seen = QString("%1,%2,%3").arg(line).arg(column).arg(text);
        text = "after";
        return true;
    });
    EXPECT_TRUE(list->EditListCell(0, 0, false));
    EXPECT_EQ(seen, "0,0,before");
    EXPECT_EQ(list->CellText(0, 0), "after");
    // The list has one column, so column 1 is refused.
    EXPECT_FALSE(list->EditListCell(0, 1, false)); // no such column
}

TEST_F(ListWindow, HeadingReportsClicksAndRightClicksWithoutSorting) {
    list->InsertPlainColumn("A", W32Align::Left, 100);
    list->InsertPlainColumn("B", W32Align::Left, 100);
    list->AppendTextLine("2");
    list->AppendTextLine("1");
    QList<std::pair<int, bool>> reports;
    list->SetHeadingCallback([&](int column, bool right) { reports.append({column, right}); });
    QHeaderView* heading = list->horizontalHeader();
    // A point 20 pixels inside the second heading item, halfway down.
    const QPoint second(heading->sectionViewportPosition(1) + 20, heading->height() / 2);
    QTest::mouseClick(heading->viewport(), Qt::LeftButton, {}, second);
    // The right click is sent as a context-menu event, which is how the heading sees it.
    QContextMenuEvent right(QContextMenuEvent::Mouse, second,
                            heading->viewport()->mapToGlobal(second));
    QApplication::sendEvent(heading->viewport(), &right);
    EXPECT_EQ(reports, (QList<std::pair<int, bool>>{{1, false}, {1, true}}));
    EXPECT_EQ(list->CellText(0, 0), "2");
}

TEST_F(ListWindow, ColumnsAreSizedBetweenTheirBounds) {
    list->SetSmallestColumnWidth(20);
    // InsertPlainColumn returns the new column's index. Its width of 5 is raised to the smallest
    // width, 20.
    EXPECT_EQ(list->columnWidth(list->InsertPlainColumn("A", W32Align::Left, 5)), 20);
    list->InsertPlainColumn("A very long heading text", W32Align::Left, 60);
    list->InsertPlainColumn("Last", W32Align::Left, 60);
    list->AppendTextLine(QString(60, 'W'));
    list->AppendTextLine("x");

    // AutoSizeColumn(column, least, greatest) clamps the contents' width: the 60 'W's give 200,
    // while "x" alone gives 50.
    list->AutoSizeColumn(0, 50, 200);
    EXPECT_EQ(list->columnWidth(0), 200); // wide contents: the greatest width
    list->SetCellText(0, 0, "x");
    list->AutoSizeColumn(0, 50, 200);
    EXPECT_EQ(list->columnWidth(0), 50); // narrow contents: the least width
    list->AutoSizeColumn(1, 50, 60);
    // Column 1's contents are empty here, so its heading text decides the width.
    EXPECT_EQ(list->columnWidth(1), list->horizontalHeader()->sectionSizeHint(1)); // the heading

    list->AutoSizeColumn(2, 50, 200); // the last column fills what the others leave
    // The last column takes the viewport's width less the other columns: 50 for column 0 plus
    // column 1's width.
    EXPECT_EQ(list->columnWidth(2), list->viewport()->width() - 50 - list->columnWidth(1));
    list->setColumnWidth(2, 30);
    // StretchColumn with -1 refills the last column after it was narrowed to 30.
    list->StretchColumn(-1, 10, false);
    EXPECT_EQ(list->columnWidth(2), list->viewport()->width() - 50 - list->columnWidth(1));
}

TEST_F(ListWindow, EmptyTextShowsOnlyWhileTheListHasNoLines) {
    list->InsertPlainColumn("A", W32Align::Left, 100);
    list->SetEmptyText("No data in table...");
    auto inkBelowFirstLine = [this] {
        const QImage image = list->viewport()->grab().toImage();
        // The bottom-right pixel is taken as the background; any other colour counts as ink.
        const QRgb base = image.pixel(image.width() - 1, image.height() - 1);
        int ink = 0;
        for (int y = list->rowHeight(0) + 2; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                ink += image.pixel(x, y) != base;
        }
        return ink;
    };
    EXPECT_GT(inkBelowFirstLine(), 0);
    list->AppendTextLine("");
    // Once a line exists, the empty text is not drawn, even though that line is blank.
    EXPECT_EQ(inkBelowFirstLine(), 0);
}

TEST_F(ListWindow, MovingLinesKeepsWholeTexts) {
    list->InsertPlainColumn("A", W32Align::Left, 100);
    const QString longText(70, 'q');
    for (const QString& text : {longText, QString("b"), QString("c"), QString("d")})
        list->AppendTextLine(text);
    list->MoveLine(0, 3); // in front of "d"
    list->MoveLine(3, 0); // "d" back to the top
    QStringList texts;
    for (int line = 0; line < list->GetLineCount(); ++line)
        texts << list->CellText(line, 0);
    EXPECT_EQ(texts, (QStringList{"d", "b", "c", longText}));
}

TEST_F(ListWindow, SelectionOperations) {
    list->InsertPlainColumn("A", W32Align::Left, 100);
    for (int i = 0; i < 6; ++i)
        list->AppendTextLine(QString::number(i));
    EXPECT_EQ(list->FirstSelectedLine(), -1);
    // With the last line before the first, only the first line, 4, is selected.
    list->SelectLines(4, 2); // last before first: the first alone
    EXPECT_EQ(list->SelectedLines(), QList<int>{4});
    list->SelectLines(1, 3);
    EXPECT_EQ(list->SelectedLines(), (QList<int>{1, 2, 3}));
    EXPECT_TRUE(list->IsLineSelected(2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, CellCentre(5, 0));
    EXPECT_EQ(list->SelectedLines(), (QList<int>{1, 2, 3, 5}));
    list->SelectLines(-1);
    EXPECT_FALSE(list->HasSelection());
    int line = 0, column = 0;
    EXPECT_TRUE(list->HitTest(CellCentre(2, 0), line, column));
    EXPECT_EQ(line, 2);
    // A point below the five lines hits no cell, so HitTest returns false.
    EXPECT_FALSE(list->HitTest(QPoint(300, 230), line, column));
}

TEST_F(ListWindow, NumberedGridInsertsDeletesAndCollects) {
    // Column 0 is the "#" line-number column, so Name and Value are columns 1 and 2.
    list->SetUpDialogList("#", 30, true);
    list->InsertPlainColumn("Name", W32Align::Left, 100);
    list->InsertPlainColumn("Value", W32Align::Left, 100);
    list->SetColumnEdit(1, EDIT_TEXT, 0, 20);
    list->SetColumnEdit(2, EDIT_TEXT, 0, 20);
    // With nothing to delete, this appends two empty lines, numbered "1" and "2".
    list->InsertOrDeleteNumberedLine(0, 2, true); // nothing to delete: two empty lines appear
    ASSERT_EQ(list->GetLineCount(), 2);
    EXPECT_EQ(list->CellText(1, 0), "2");

    UiDriver driver;
    driver.Editor([](QWidget* c) {
        Type(c, "alpha");
        Press(c, Qt::Key_Return);
    });
    driver.Editor([](QWidget* c) { Press(c, Qt::Key_Escape); });
    list->EditNextColumn(1, 0); // Name edited, Value left: the walk stops
    EXPECT_EQ(list->CellText(1, 1), "alpha");

    list->InsertOrDeleteNumberedLine(1, 2, false); // an empty line in front; the empty last goes
    QStringList texts;
    EXPECT_EQ(list->CollectLine(2, texts), 1);
    EXPECT_EQ(texts, (QStringList{"alpha", ""}));
    EXPECT_EQ(list->CellText(2, 0), "3");
    // Removes the empty lines and numbers the remaining one again, so "alpha" ends up on line "1".
    list->DeleteEmptyLines(1);
    ASSERT_EQ(list->GetLineCount(), 1);
    EXPECT_EQ(list->CellText(0, 0), "1");
    EXPECT_EQ(list->CellText(0, 1), "alpha");
}
