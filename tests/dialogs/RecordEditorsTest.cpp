// The assay and protocol bands editors on records of a real copy of the template: cells typed
// with real keys, the checks on OK, the range texts and what is written back.
#include "DbFixture.h"
#include "GuiHelpers.h"
#include "dialogs/AssayDlg.h"
#include "dialogs/BandTexts.h"
#include "dialogs/NumberedList.h"
#include "dialogs/ProtocolBandsDlg.h"
#include "platform/W32Prompt.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// Opens the cell's editor with F2, types and confirms with Enter. column counts without the
// number column.
void EditCell(CNumberedList* list, int row, int column, const QString& text) {
    // Column 0 holds the row number, so the data column is shifted by one.
    list->setCurrentCell(row, column + 1);
    QTest::keyClick(list, Qt::Key_F2);
    // The editor is looked for as the cell's index widget first, then as the focused widget.
    QWidget* editor = list->indexWidget(list->currentIndex());
    if (!editor) editor = QApplication::focusWidget();
    ASSERT_TRUE(editor);
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // A combo takes its value by index from the matching text rather than from typed keys.
        combo->setCurrentIndex(combo->findText(text)); // as a click in the drop-down would
        QTest::keyClick(combo, Qt::Key_Return);
    } else {
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    QTest::qWait(30); // the commit is queued, and so is the move to the next cell
}

// Clicks a check box on its box, whatever the width the layout gave it.
void Check(QWidget* dlg, const char* name) {
    // The click lands 8 pixels from the left edge, half-way down, which is on the box itself.
    QWidget* box = Child<QWidget>(dlg, name);
    ASSERT_TRUE(box) << name;
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

void Click(QWidget* dlg, const char* name) {
    QPushButton* button = Child<QPushButton>(dlg, name);
    ASSERT_TRUE(button) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

// Accept returns a null string when it refuses input. An empty but non-null string is a valid
// result, as typing nothing into kX shows.
struct RuleCase {
    CCellRule rule;
    const char* typed;
    const char* stored; // nullptr: refused
};

class CellRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(CellRuleTest, AcceptsOnlyWhatTheColumnTakes) {
    const RuleCase c = GetParam();
    const QString stored = c.rule.Accept(c.typed);
    if (c.stored)
        EXPECT_EQ(stored, c.stored);
    else
        EXPECT_TRUE(stored.isNull()) << qPrintable(stored);
}

// The cases show that both ends of a range are accepted, 16777216 and -9999.999 included. Anything
// outside the range, more decimals than allowed, or a comma instead of a point is refused.
const CCellRule kX = CCellRule::Int(0, 16777216);
const CCellRule kY = CCellRule::Number(-9999.999, 100000000, 3, false);
// With the last argument true, the decimals are padded ("0.5" becomes "0.50"). kY, with false,
// trims them ("2.50" becomes "2.5").
const CCellRule kLimit2 = CCellRule::Number(-9999.999, 100000000, 2, true);
const CCellRule kText = CCellRule::Chars(12);
// Colours must match the names exactly; "green" in lower case is refused.
const CCellRule kColour = CCellRule::OneOf(CProtocolBandsDlg::ColourNames());

INSTANTIATE_TEST_SUITE_P(
    Cells, CellRuleTest,
    ::testing::Values(RuleCase{kX, "16777216", "16777216"}, RuleCase{kX, "16777217", nullptr},
                      RuleCase{kX, "-1", nullptr}, RuleCase{kX, "1.5", nullptr},
                      RuleCase{kX, "", ""}, RuleCase{kY, "-9999.999", "-9999.999"},
                      RuleCase{kY, "-10000", nullptr}, RuleCase{kY, "1.2345", nullptr},
                      RuleCase{kY, "2.50", "2.5"}, RuleCase{kY, "100000000", "100000000"},
                      RuleCase{kY, "100000001", nullptr}, RuleCase{kY, "1,5", nullptr},
                      RuleCase{kLimit2, "0.5", "0.50"}, RuleCase{kLimit2, "0.505", nullptr},
                      RuleCase{kText, "Borderline12", "Borderline12"},
                      RuleCase{kText, "Borderline123", nullptr}, RuleCase{kText, "a;b", nullptr},
                      RuleCase{kColour, "GREEN", "GREEN"}, RuleCase{kColour, "green", nullptr}));

struct TextCase {
    QStringList cells;
    bool limited;
    bool relative;
    const char* range;
    const char* percent;
};

class BandTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(BandTextTest, RangeAndPercentTexts) {
    const TextCase c = GetParam();
    // Empty cells are skipped, so {"50", "", "150"} gives the two values 50 and 150.
    const CBandValues values = CheckBandValues(c.cells);
    EXPECT_EQ(RangeText(c.limited, values, 2, "RLU"), c.range);
    EXPECT_EQ(PercentText(c.relative, values), c.percent);
}

// Relative percent texts show the value minus 100, so 50 and 150 become -50% and +50%, and an
// empty list counts as 0, giving -100%. A single value, or two values that are not ascending,
// gives no percent text. With only one value, the range reads as "and above".
INSTANTIATE_TEST_SUITE_P(
    Bands, BandTextTest,
    ::testing::Values(
        TextCase{
            {"50", "", "150"}, true, true, "Range: 50.00 to 150.00 RLU", "Relative: -50% to +50%"},
        TextCase{{"50", "150"}, true, false, "Range: 50.00 to 150.00 RLU", "Absolute: 50% to 150%"},
        TextCase{{"50", "150"}, false, false, "Unlimited Range", "Absolute: 50% to 150%"},
        TextCase{{"0.5"}, true, false, "Range: 0.50 RLU and above", ""}, // one value: invalid
        TextCase{{}, true, true, "Range: 0.00 RLU and above", "Relative: -100% to -100%"},
        TextCase{{"1.0", "1.0"}, true, false, "Range: 1.00 to 1.00 RLU", ""}, // not ascending
        TextCase{{"2", "1"}, false, false, "Unlimited Range", ""}));

class AssayDlgTest : public CDbFixture {
protected:
    // Points are stored as two ';'-separated lists, one for X and one for Y.
    int AddAssay(const QString& x, const QString& y) {
        return AddRow(TBL_ASSAYS, {{"Name", "Test Assay"}, {"DataX", x}, {"DataY", y}});
    }
    CNumberedList* Points(QWidget* dlg) { return Child<CNumberedList>(dlg, "points"); }
    CW32ScriptedPrompt m_prompt;
};

TEST_F(AssayDlgTest, ShowsTheCurveAsTenNumberedRows) {
    // This record comes from the template file, not from the test.
    const int row = Table(TBL_ASSAYS).FindRecord("Name", "ATP Standard");
    ASSERT_GE(row, 0);
    CAssayDlg dlg(Table(TBL_ASSAYS), row);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Assay Data Definition - ATP Standard");
    CNumberedList* list = Points(&dlg);
    ASSERT_EQ(list->rowCount(), 10);
    // There are always at least ten rows, numbered from 1.
    EXPECT_EQ(list->item(9, 0)->text(), "10");
    EXPECT_EQ(
        list->Rows().mid(0, 4),
        (QList<QStringList>{{"0", "0"}, {"1000", "1000"}, {"16777216", "16777216"}, {"", ""}}));
    EXPECT_EQ(Child<QComboBox>(&dlg, "dataFit")->currentText(), "Linear Interpolation");
    SaveShot(&dlg, "assay");
}

TEST_F(AssayDlgTest, PointsInRowsTwoAndFiveMakeATwoPointCurve) {
    const int row = AddAssay("", "");
    CAssayDlg dlg(Table(TBL_ASSAYS), row);
    dlg.show();
    CNumberedList* list = Points(&dlg);
    // The rows are zero-based, so points go into the second and fifth rows; the empty rows between
    // them are not saved.
    EditCell(list, 1, 0, "120");
    // Enter moved editing on to the Y cell of the same row.
    EXPECT_TRUE(WaitUntil([&] { return list->currentColumn() == 2; }));
    EXPECT_EQ(list->currentRow(), 1);
    EditCell(list, 1, 1, "1.25");
    EditCell(list, 4, 0, "9x9"); // the letter cannot be typed
    EditCell(list, 4, 1, "-3.5");
    // The typed letter never reached the cell, so "9x9" arrives as "99".
    EXPECT_EQ(list->Cell(4, 0), "99");
    Click(&dlg, "okButton");
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(m_prompt.m_asked.isEmpty());
    EXPECT_EQ(Table(TBL_ASSAYS).GetValue(row, "DataX"), "120;99");
    EXPECT_EQ(Table(TBL_ASSAYS).GetValue(row, "DataY"), "1.25;-3.5");
    // A new assay is saved with DataFit "0".
    EXPECT_EQ(Table(TBL_ASSAYS).GetValue(row, "DataFit"), "0");
}

TEST_F(AssayDlgTest, NoPointsSavesTheOriginAndHalfPairsAreRefused) {
    // There are two X values but only one Y, so row 1 holds half a pair.
    const int row = AddAssay("5;6", "7;");
    CAssayDlg dlg(Table(TBL_ASSAYS), row);
    dlg.show();
    Click(&dlg, "okButton");
    ASSERT_EQ(m_prompt.m_asked.size(), 1);
    EXPECT_EQ(m_prompt.m_asked[0].text,
              "Please enter an equal number of data point pairs in the X and Y columns.");
    // The refusal selects the row that has the half pair.
    EXPECT_EQ(Points(&dlg)->currentRow(), 1);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(Table(TBL_ASSAYS).GetValue(row, "DataX"), "5;6"); // nothing written
    // Deleting both rows leaves no point: the curve becomes (0, 0).
    Points(&dlg)->SelectRow(0);
    Click(&dlg, "deletePoint");
    Click(&dlg, "deletePoint");
    EXPECT_EQ(Points(&dlg)->rowCount(), 10);
    Click(&dlg, "okButton");
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // With no points at all, the origin is stored as the curve.
    EXPECT_EQ(Table(TBL_ASSAYS).GetValue(row, "DataX"), "0");
    EXPECT_EQ(Table(TBL_ASSAYS).GetValue(row, "DataY"), "0");
}

TEST_F(AssayDlgTest, InsertingBeforeAFullTenthRowAsksForTenPointsAtMost) {
    QStringList xs, ys;
    for (int i = 1; i <= 10; ++i) {
        xs << QString::number(i * 10);
        ys << QString::number(i);
    }
    const int row = AddAssay(xs.join(';'), ys.join(';'));
    CAssayDlg dlg(Table(TBL_ASSAYS), row);
    dlg.show();
    CNumberedList* list = Points(&dlg);
    list->SelectRow(2);
    // Inserting before row 2 adds a blank row there; the old third point moves down, and the list
    // grows to eleven numbered rows.
    Click(&dlg, "insertPoint");
    EXPECT_EQ(list->rowCount(), 11);
    EXPECT_EQ(list->Cell(2, 0), "");
    EXPECT_EQ(list->Cell(3, 0), "30");
    EXPECT_EQ(list->item(10, 0)->text(), "11");
    EditCell(list, 2, 0, "25");
    EditCell(list, 2, 1, "2.5");
    // Filling the inserted row makes eleven points, one over the limit.
    Click(&dlg, "okButton");
    ASSERT_EQ(m_prompt.m_asked.size(), 1);
    EXPECT_EQ(m_prompt.m_asked[0].text, "Please enter a maximum of 10 data points.");
    EXPECT_TRUE(dlg.isVisible());
    // Inserting with an empty last row keeps ten rows.
    list->SelectRow(3);
    Click(&dlg, "deletePoint");
    Click(&dlg, "deletePoint"); // back to nine points and an empty tenth row
    list->SelectRow(0);
    // Here the empty last row is dropped to make room, so the row count stays at ten.
    Click(&dlg, "insertPoint");
    EXPECT_EQ(list->rowCount(), 10);
    Click(&dlg, "cancelButton");
    // Cancel writes nothing, so the original ten points remain.
    EXPECT_EQ(Table(TBL_ASSAYS).GetValue(row, "DataX"), xs.join(';'));
}

class ProtocolBandsTest : public CDbFixture {
protected:
    // Bands are stored in groups of four ';'-separated fields. DPs is the number of decimals that
    // typed limits take, as the 3.5 edit shows.
    int AddProtocol(const QString& method, const QString& bands, const QString& percent = {},
                    const QString& limit = "1") {
        return AddRow(TBL_PROTOCOLS, {{"Name", "SWAB"},
                                      {"Description", "Surface swab"},
                                      {"DPs", "2"},
                                      {"Units", "RLU"},
                                      {"Method", method},
                                      {"ResultBands", bands},
                                      {"PercentBands", percent},
                                      {"PercentStyle", "1"},
                                      {"LimitResult", limit},
                                      {"LockStatus", "0"}});
    }
    QString Value(int row, const char* field) { return Table(TBL_PROTOCOLS).GetValue(row, field); }
    CW32ScriptedPrompt m_prompt;
};

TEST_F(ProtocolBandsTest, SingleTubeProtocolShowsRangeAndLosesComparisonBands) {
    // Method "0" disables the comparison list, and saving empties PercentBands and PercentStyle.
    const int row = AddProtocol("0", "0.50;Low;GREEN;Good;2.00;High;RED;Bad", "50;A;RED;Bad");
    CProtocolBandsDlg dlg(Table(TBL_PROTOCOLS), row);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "SWAB: Surface swab");
    auto* results = Child<CNumberedList>(&dlg, "resultBands");
    // Two stored bands are shown in a six-row list.
    ASSERT_EQ(results->rowCount(), 6);
    EXPECT_EQ(results->Rows()[1], QStringList({"2.00", "High", "RED", "Bad"}));
    EXPECT_FALSE(Child<CNumberedList>(&dlg, "comparisonBands")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(&dlg, "insertComparisonBand")->isEnabled());
    auto* range = Child<QLabel>(&dlg, "rangeText");
    EXPECT_EQ(range->text(), "Range: 0.50 to 2.00 RLU");
    EXPECT_TRUE(range->font().bold());
    // The first click turns the limit off and shows "Unlimited Range"; the second turns it back
    // on.
    Check(&dlg, "limitResult");
    EXPECT_EQ(range->text(), "Unlimited Range");
    Check(&dlg, "limitResult");
    // A typed lower limit takes the protocol's decimals and redraws the range.
    EditCell(results, 1, 0, "3.5");
    EXPECT_EQ(results->Cell(1, 0), "3.50");
    EXPECT_EQ(range->text(), "Range: 0.50 to 3.50 RLU");
    SaveShot(&dlg, "protocol-bands-single");
    Click(&dlg, "okButton");
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Only the edited limit changes in the saved text.
    EXPECT_EQ(Value(row, "ResultBands"), "0.50;Low;GREEN;Good;3.50;High;RED;Bad");
    EXPECT_EQ(Value(row, "PercentBands"), "");
    EXPECT_EQ(Value(row, "PercentStyle"), "");
    EXPECT_EQ(Value(row, "LimitResult"), "1");
}

TEST_F(ProtocolBandsTest, BandRowsAreTypedCellByCell) {
    const int row = AddProtocol("0", "");
    CProtocolBandsDlg dlg(Table(TBL_PROTOCOLS), row);
    dlg.show();
    auto* results = Child<CNumberedList>(&dlg, "resultBands");
    EditCell(results, 2, 0, "1");
    EXPECT_TRUE(WaitUntil([&] { return results->currentColumn() == 2; })); // on to Text
    // The semicolon is the field separator and cannot be typed, so the text is saved as "Passed".
    EditCell(results, 2, 1, "Pass;ed");                                    // ";" cannot be typed
    EditCell(results, 2, 2, "GREEN");
    EditCell(results, 2, 3, "Good");
    EditCell(results, 4, 0, "10");
    EditCell(results, 4, 1, "Fail");
    EditCell(results, 4, 2, "RED");
    EditCell(results, 4, 3, "Bad");
    Check(&dlg, "lockStatus");
    Click(&dlg, "okButton");
    EXPECT_EQ(dlg.result(), QDialog::Accepted) << qPrintable(m_prompt.m_asked.value(0).text);
    // Limits are saved with two decimals, and the blank rows 0, 1 and 3 leave no gaps in the
    // stored text.
    EXPECT_EQ(Value(row, "ResultBands"), "1.00;Passed;GREEN;Good;10.00;Fail;RED;Bad");
    EXPECT_EQ(Value(row, "LockStatus"), "1");
}

struct RefusalCase {
    const char* method;
    const char* bands;
    const char* percent;
    const char* message;
    // selected is compared with the current row of the list named by the message.
    int selected; // the row selected by the check, -1 when none
};

class BandRefusalTest : public ProtocolBandsTest,
                        public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(BandRefusalTest, OkRefusesAndWritesNothing) {
    const RefusalCase c = GetParam();
    // Every case is stored directly, so each check runs on data as loaded, and only when OK is
    // pressed.
    const int row = AddProtocol(c.method, c.bands, c.percent);
    CProtocolBandsDlg dlg(Table(TBL_PROTOCOLS), row);
    dlg.show();
    Click(&dlg, "okButton");
    ASSERT_EQ(m_prompt.m_asked.size(), 1);
    EXPECT_EQ(m_prompt.m_asked[0].text, c.message);
    EXPECT_TRUE(dlg.isVisible());
    // A refused OK leaves both fields exactly as they were stored.
    EXPECT_EQ(Value(row, "ResultBands"), c.bands);
    EXPECT_EQ(Value(row, "PercentBands"), c.percent);
    if (c.selected >= 0) {
        const char* list =
            QString(c.message).contains("Comparison") ? "comparisonBands" : "resultBands";
        EXPECT_EQ(Child<CNumberedList>(&dlg, list)->currentRow(), c.selected);
    }
}

// Cases: one band; two equal limits; a band without its colour; descending percentages; and a
// comparison band that lacks its last field, which selects row 1.
INSTANTIATE_TEST_SUITE_P(
    Checks, BandRefusalTest,
    ::testing::Values(
        RefusalCase{"0", "0.50;Low;GREEN;Good", "",
                    "Please enter at least two Result Bands with the LIMIT values in ascending "
                    "order.",
                    -1},
        RefusalCase{"0", "1.00;A;GREEN;Good;1.00;B;RED;Bad", "",
                    "Please enter at least two Result Bands with the LIMIT values in ascending "
                    "order.",
                    -1},
        RefusalCase{"0", ";;;;;;;;1.00;A;;Good;2.00;B;RED;Bad", "",
                    "Please complete all data fields in the Result Band.", 0},
        RefusalCase{"2", "1.00;A;GREEN;Good;2.00;B;RED;Bad", "150;X;RED;Bad;50;Y;GREEN;Good",
                    "Please enter at least two Comparison Bands with the PERCENTAGE values in "
                    "ascending order.",
                    -1},
        RefusalCase{"3", "1.00;A;GREEN;Good;2.00;B;RED;Bad", "50;X;RED;None;150;Y;GREEN",
                    "Please complete all data fields in the Comparison Band.", 1}));

TEST_F(ProtocolBandsTest, MultiTubeBandsAndTooManyRows) {
    // Method "2" enables the comparison list, and PercentStyle "1" starts in the relative form.
    const int row =
        AddProtocol("2", "1.00;A;GREEN;Good;2.00;B;RED;Bad", "50;Low;RED;Bad;150;High;GREEN;Good");
    CProtocolBandsDlg dlg(Table(TBL_PROTOCOLS), row);
    dlg.show();
    auto* comparisons = Child<CNumberedList>(&dlg, "comparisonBands");
    EXPECT_TRUE(comparisons->isEnabled());
    auto* percent = Child<QLabel>(&dlg, "percentText");
    EXPECT_EQ(percent->text(), "Relative: -50% to +50%");
    // Checking relativeResult switches to the absolute text; this form is saved as PercentStyle
    // "0".
    Check(&dlg, "relativeResult");
    EXPECT_EQ(percent->text(), "Absolute: 50% to 150%");
    SaveShot(&dlg, "protocol-bands-multi");
    // Fill all four rows, then insert: five rows do not fit.
    EditCell(comparisons, 2, 0, "200");
    EditCell(comparisons, 2, 1, "C");
    EditCell(comparisons, 2, 2, "BLUE");
    EditCell(comparisons, 2, 3, "Flagged");
    for (int c = 0; c < 4; ++c)
        EditCell(comparisons, 3, c, QStringList{"300", "D", "GREY", "Invalid"}[c]);
    // The percent text follows the highest value, 300.
    EXPECT_EQ(percent->text(), "Absolute: 50% to 300%");
    comparisons->SelectRow(0);
    // Inserting at row 0 makes a fifth row, which saving refuses as one too many.
    Click(&dlg, "insertComparisonBand");
    EXPECT_EQ(comparisons->rowCount(), 5);
    EditCell(comparisons, 0, 0, "10");
    EditCell(comparisons, 0, 1, "E");
    EditCell(comparisons, 0, 2, "BLACK");
    EditCell(comparisons, 0, 3, "Good");
    Click(&dlg, "okButton");
    ASSERT_EQ(m_prompt.m_asked.size(), 1);
    EXPECT_EQ(m_prompt.m_asked[0].text, "Please enter a maximum of 4 Comparison Bands.");
    comparisons->SelectRow(0);
    // Deleting the inserted row restores the four bands in their original order for saving.
    Click(&dlg, "deleteComparisonBand");
    EXPECT_EQ(comparisons->rowCount(), 4);
    Click(&dlg, "okButton");
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Value(row, "PercentBands"),
              "50;Low;RED;Bad;150;High;GREEN;Good;200;C;BLUE;Flagged;300;D;GREY;Invalid");
    EXPECT_EQ(Value(row, "PercentStyle"), "0");
}

TEST_F(ProtocolBandsTest, NoBandsAtAllIsAccepted) {
    const int row = AddProtocol("0", "0.50;Low;GREEN;Good;2.00;High;RED;Bad");
    CProtocolBandsDlg dlg(Table(TBL_PROTOCOLS), row);
    dlg.show();
    auto* results = Child<CNumberedList>(&dlg, "resultBands");
    results->SelectRow(0);
    Click(&dlg, "deleteResultBand");
    Click(&dlg, "deleteResultBand");
    // With no bands left, the range falls back to "0.00 RLU and above". Unlike a single band, no
    // bands at all is accepted and saved as an empty string.
    EXPECT_EQ(Child<QLabel>(&dlg, "rangeText")->text(), "Range: 0.00 RLU and above");
    Click(&dlg, "okButton");
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Value(row, "ResultBands"), "");
}
} // namespace
