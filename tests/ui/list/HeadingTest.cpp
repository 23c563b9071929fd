// The heading's sort arrows: drawn where the keys are, the first key's stronger, pointing up
// for ascending and down for descending; and a list rebuilt after a sort stays scrolled across.
#include "ui/list/Q47ListCtrl.h"
#include "ui/list/W32HeaderCtrl.h"

#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {
struct HeadingWindow : ::testing::Test {
    QWidget window;
    CQ47ListCtrl* list = nullptr;

    void SetUp() override {
        window.resize(500, 200);
        list = new CQ47ListCtrl(&window);
        list->setGeometry(0, 0, 500, 200);
        list->SetSmallestColumnWidth(20);
        for (const char* title : {"Name", "Site", "Date", "Value", "Band", "Notes"})
            list->InsertPlainColumn(QString::fromLatin1(title), W32Align::Left, 150);
        for (int line = 0; line < 5; ++line)
            list->AppendTextLine(QString("line %1").arg(line));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Pixels of the arrow's square darker than `below` (of 255), per row from the top.
    QList<int> DarkRows(const QImage& heading, int column, int below) const {
        const QRect arrow = list->Heading().ArrowRect(column);
        QList<int> rows;
        for (int y = arrow.top(); y <= arrow.bottom(); ++y) {
            int dark = 0;
            for (int x = arrow.left(); x <= arrow.right(); ++x)
                if (qGray(heading.pixel(x, y)) < below) ++dark;
            rows << dark;
        }
        return rows;
    }
    static int Sum(const QList<int>& rows) {
        int sum = 0;
        for (int n : rows)
            sum += n;
        return sum;
    }
    QImage Grab() { return list->Heading().grab().toImage(); }
};
} // namespace

TEST_F(HeadingWindow, ArrowsShowTheKeysFirstKeyStrongest) {
    list->ShowSortKeys({{2, false}, {0, true}});
    ASSERT_EQ(list->Heading().SortKeys().size(), 2);
    const QImage heading = Grab();
    ASSERT_FALSE(list->Heading().ArrowRect(2).isEmpty());
    ASSERT_FALSE(list->Heading().ArrowRect(0).isEmpty());
    EXPECT_TRUE(list->Heading().ArrowRect(1).isEmpty());
    // The first key: near black; the second: grey, nothing near black, and a smaller arrow.
    const QList<int> first = DarkRows(heading, 2, 80);
    const QList<int> second = DarkRows(heading, 0, 200);
    EXPECT_GT(Sum(first), 15);
    EXPECT_GT(Sum(second), 8);
    EXPECT_EQ(Sum(DarkRows(heading, 0, 80)), 0);
    EXPECT_GT(list->Heading().ArrowRect(2).width(), list->Heading().ArrowRect(0).width());
    // Ascending points up (wide at the bottom), descending down (wide at the top).
    EXPECT_LT(first.front(), first.back());
    EXPECT_GT(second.front(), second.back());
    // Both arrows sit inside their own items, at the right edge.
    const CW32HeaderCtrl& h = list->Heading();
    for (int column : {0, 2}) {
        const QRect item(h.sectionViewportPosition(column), 0, h.sectionSize(column), h.height());
        EXPECT_TRUE(item.contains(h.ArrowRect(column))) << column;
        EXPECT_GT(h.ArrowRect(column).left(), item.center().x()) << column;
    }
}

TEST_F(HeadingWindow, NoKeysNoArrowsAndKeyedItemsMakeRoomForTheirArrow) {
    const int plain = list->Heading().sectionSizeHint(2);
    list->ShowSortKeys({{2, true}});
    EXPECT_GT(Sum(DarkRows(Grab(), 2, 80)), 15);
    EXPECT_GT(list->Heading().sectionSizeHint(2), plain);
    list->ShowSortKeys({});
    EXPECT_TRUE(list->Heading().ArrowRect(2).isEmpty());
    EXPECT_EQ(list->Heading().sectionSizeHint(2), plain);
    // Where the arrow was, the item is as plain as an item that never had one.
    const QImage heading = Grab();
    const CW32HeaderCtrl& h = list->Heading();
    const int right2 = h.sectionViewportPosition(2) + h.sectionSize(2) - 8;
    const int right1 = h.sectionViewportPosition(1) + h.sectionSize(1) - 8;
    ASSERT_LT(right2, heading.width());
    for (int y = 2; y < h.height() - 2; ++y)
        EXPECT_EQ(heading.pixel(right2, y), heading.pixel(right1, y)) << y;
}

TEST_F(HeadingWindow, RebuiltColumnsKeepTheHorizontalScroll) {
    QScrollBar* across = list->horizontalScrollBar();
    ASSERT_GT(across->maximum(), 200);
    across->setValue(200);
    // A rebuild as after a sort: the columns go and come back.
    list->Clear();
    for (const char* title : {"Name", "Site", "Date", "Value", "Band", "Notes"})
        list->InsertPlainColumn(QString::fromLatin1(title), W32Align::Left, 120);
    EXPECT_EQ(across->value(), 0); // what a rebuild alone does
    list->RestoreHorizontalScroll(200);
    EXPECT_EQ(across->value(), 200);
}
