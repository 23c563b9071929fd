/*
 * Checks ListModel under Qt's model tester in fatal mode, so each insert, swap, removal and reset
 * must send signals that agree with the data, or the test stops at once. The first test drives
 * plain text lines with a checkbox column and per-column alignment. The second drives virtual
 * lines that hold only record numbers and ask the owner's callbacks for text and colours. The
 * third runs the model inside CW32ListCtrl and counts which records the view asks for.
 */
#include "ui/list/ListModel.h"
#include "ui/list/W32ListCtrl.h"

#include <QAbstractItemModelTester>
#include <QTest>
#include <gtest/gtest.h>
#include <set>

namespace {
using Tester = QAbstractItemModelTester;
constexpr auto kFatal = QAbstractItemModelTester::FailureReportingMode::Fatal;
} // namespace

TEST(ListModel, GridKeepsWholeLinesThroughEveryChange) {
    ListModel model;
    Tester tester(&model, kFatal);
    model.SetCheckBoxes(true);
    model.InsertColumn(-1, "Field ID", W32Align::Left);
    model.AppendTextLine("Name");
    // Inserting at 0 puts the "UID" line above "Name", so after SwapLines(0, 1) "Name" is on top
    // again.
    model.InsertTextLine(0, {"UID", "Id"});
    model.InsertColumn(-1, "Title", W32Align::Right); // lines grow a cell
    model.SetCellText(1, 1, QString(70, 'x'));
    // Only column 0 takes a check mark; the same request on column 1 is refused.
    EXPECT_TRUE(model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(model.setData(model.index(1, 1), Qt::Checked, Qt::CheckStateRole));

    model.SwapLines(0, 1);
    EXPECT_EQ(model.CellText(0, 0), "Name");
    EXPECT_EQ(model.CellText(0, 1), QString(70, 'x')); // whole text, no cut
    EXPECT_TRUE(model.IsChecked(0));                   // the mark travels with its line
    EXPECT_FALSE(model.IsChecked(1));
    EXPECT_EQ(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model.data(model.index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignRight | Qt::AlignVCenter);
    // Asking for a column title past the last column gives "*" rather than failing.
    EXPECT_EQ(model.ColumnTitle(5), "*");

    model.RemoveLine(0);
    EXPECT_EQ(model.LineCount(), 1);
    EXPECT_EQ(model.CellText(0, 0), "UID");
    // Clear drops the columns too, not only the lines.
    model.Clear();
    EXPECT_EQ(model.columnCount(), 0);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(ListModel, VirtualLinesHoldRecordsAndAskTheOwner) {
    ListModel model;
    Tester tester(&model, kFatal);
    model.SetTextCallback(
        [](int record, int field) { return QString("r%1f%2").arg(record).arg(field); });
    model.SetColourCallback([](int record, int, QColor& text, QColor& back) {
        text = record % 2 ? Qt::blue : Qt::black;
        back = Qt::white;
    });
    // The first argument becomes the field passed to the text callback and the column is appended:
    // column 0 asks field 7 and column 1 field 2, as "r9f7" and "r3f2" below show.
    model.InsertColumn(7, "Seven", W32Align::Left);
    model.InsertColumn(2, "Two", W32Align::Centre);
    model.SetRecordLines({5, 3, 9});
    model.AppendRecordLine(1);
    EXPECT_EQ(model.RecordOfLine(3), 1);
    EXPECT_EQ(model.data(model.index(1, 1), Qt::DisplayRole).toString(), "r3f2");
    EXPECT_EQ(model.data(model.index(1, 0), Qt::ForegroundRole).value<QBrush>().color(),
              QColor(Qt::blue));
    model.SwapLines(0, 2);
    EXPECT_EQ(model.CellText(0, 0), "r9f7");
    model.RemoveLine(1);
    EXPECT_EQ(model.LineCount(), 3);
    EXPECT_EQ(model.RecordOfLine(1), 5);
    model.SetHeadingColour(QColor(0, 0, 255));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::ForegroundRole).value<QBrush>().color(),
              QColor(0, 0, 255));
    // With no heading colour the header returns an invalid variant, leaving the view's own colour.
    model.SetHeadingColour(std::nullopt);
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::ForegroundRole).isValid());
    model.SetRecordLines({});
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(ListModel, ViewAsksTextsOnlyForVisibleCells) {
    std::set<int> asked;
    CW32ListCtrl list;
    list.resize(400, 300);
    list.SetTextCallback([&](int record, int field) {
        asked.insert(record);
        return QString("%1:%2").arg(record).arg(field);
    });
    for (int field = 0; field < 4; ++field)
        list.InsertColumn(field, QString("F%1").arg(field), W32Align::Left, 80);
    // Line i holds record 199999 - i, so the top of the list shows the highest records and the
    // bottom the lowest.
    std::vector<int> records(200000);
    for (int i = 0; i < int(records.size()); ++i)
        records[i] = int(records.size()) - 1 - i;
    list.Model().SetRecordLines(std::move(records));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // repaint paints at once, so every text request has been made before the checks below.
    list.viewport()->repaint();
    ASSERT_FALSE(asked.empty());
    // Fewer than 40 distinct records asked out of 200000 shows only the visible rows were fetched.
    EXPECT_LT(asked.size(), 40u);
    EXPECT_GE(*asked.begin(), 199960); // the first lines show the last records

    asked.clear();
    list.scrollToBottom();
    list.viewport()->repaint();
    ASSERT_FALSE(asked.empty());
    EXPECT_LT(asked.size(), 40u);
    EXPECT_LT(*asked.rbegin(), 40);
}
