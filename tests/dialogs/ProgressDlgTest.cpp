// The progress dialog: owner disabled while it exists, bars, the growing event list, the final
// status and its OK, driven with real clicks and keys.
#include "dialogs/ProgressDlg.h"
#include "GuiHelpers.h"

#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {
// The owner is shown before the dialog is built, because the dialog disables its owner as soon as
// it exists.
class ProgressDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_owner.resize(640, 480);
        m_owner.show();
        m_dlg = std::make_unique<CProgressDlg>(&m_owner);
        m_dlg->SetTitle("Synchronising Unit Data...");
    }
    QLabel* Label(const char* name) { return Child<QLabel>(m_dlg.get(), name); }
    // Index 0 maps to progressBar0; any other value maps to progressBar1.
    QProgressBar* Bar(int i) {
        return Child<QProgressBar>(m_dlg.get(), i ? "progressBar1" : "progressBar0");
    }
    QPushButton* Ok() { return Child<QPushButton>(m_dlg.get(), "progressOk"); }

    QMainWindow m_owner;
    std::unique_ptr<CProgressDlg> m_dlg;
};

TEST_F(ProgressDlgTest, OwnerIsDisabledWhileTheDialogExists) {
    // The owner is already disabled before Show, so the disabling happens at construction.
    EXPECT_FALSE(m_owner.isEnabled());
    m_dlg->Show();
    EXPECT_TRUE(m_dlg->isVisible());
    // The dialog itself stays usable although its owner is not.
    EXPECT_TRUE(m_dlg->isEnabled());
    // Destroying the dialog is what enables the owner again.
    m_dlg.reset();
    EXPECT_TRUE(m_owner.isEnabled());
}

TEST_F(ProgressDlgTest, BarsTakeRangesStepsAndFill) {
    m_dlg->Show();
    // A bar stays hidden until it is given a range.
    EXPECT_FALSE(Bar(0)->isVisible());
    m_dlg->SetRange(0, 0); // 0 is taken as 1
    EXPECT_TRUE(Bar(0)->isVisible());
    EXPECT_EQ(Bar(0)->maximum(), 1);
    EXPECT_EQ(Bar(0)->value(), 0);
    m_dlg->SetRange(1, 5);
    // Seven steps of 1 on a range of 5 stop at the maximum, not at 7.
    for (int i = 0; i < 7; ++i)
        m_dlg->Step(1);
    EXPECT_EQ(Bar(1)->value(), 5); // never past the end
    m_dlg->SetPos(1, 2);
    EXPECT_EQ(Bar(1)->value(), 2);
    // Fill moves the bar straight to its maximum.
    m_dlg->Fill(1);
    EXPECT_EQ(Bar(1)->value(), 5);
    // Indexes other than 0 and 1 are ignored.
    m_dlg->SetRange(2, 9);
    m_dlg->SetLine(-1, "nothing");
    m_dlg->SetLine(1, "Unit 000123: Uploading Test Results");
    EXPECT_EQ(Label("progressLine1")->text(), "Unit 000123: Uploading Test Results");
    EXPECT_TRUE(Label("progressLine1")->isVisible());
    EXPECT_FALSE(Label("progressLine0")->isVisible());
}

TEST_F(ProgressDlgTest, EventListGrowsAndPushesTheStatusDown) {
    m_dlg->Show();
    m_dlg->SetLine(0, "Connecting...");
    m_dlg->AddEvent("Unit 000001: first");
    // This is the height of the events label while it holds a single line, used as the yardstick
    // below.
    const int oneLine = Label("progressEvents")->sizeHint().height();
    const int heightBefore = m_dlg->height();
    // Nine more events make ten lines in total. Each line starts with the » mark, and lines are
    // joined by newlines, so there are nine newline characters.
    for (int i = 2; i <= 10; ++i)
        m_dlg->AddEvent(QString("Unit 000001: event %1").arg(i));
    QLabel* events = Label("progressEvents");
    EXPECT_TRUE(
        events->text().startsWith("\u00bb Unit 000001: first\n\u00bb Unit 000001: event 2"));
    EXPECT_EQ(events->text().count('\n'), 9);
    EXPECT_GE(events->height(), 10 * events->fontMetrics().lineSpacing());
    // The bound is loose: the dialog must have grown by more than four single-line heights.
    EXPECT_GT(m_dlg->height(), heightBefore + 8 * oneLine / 2);
    // A non-zero last argument means a timed finish, so this call does not wait for OK.
    m_dlg->Finish("Successfully completed.", false, 1);
    QLabel* status = Label("progressStatus");
    // The status must sit below the grown event list and still inside the dialog.
    EXPECT_GE(status->geometry().top(), events->geometry().bottom());
    EXPECT_LE(status->geometry().bottom(), m_dlg->height());
    SaveShot(m_dlg.get(), "progress-events");
}

TEST_F(ProgressDlgTest, FailureShowsItsFirstLineInRedAndWaitsForOk) {
    m_dlg->Show();
    m_dlg->SetLine(0, "Connecting...");
    m_dlg->SetRange(0, 3);
    bool okSeenEnabled = false;
    // Finish blocks in its own wait for OK. Soon puts the check and the click into the event loop
    // that this wait runs.
    Soon([&] {
        okSeenEnabled = Ok()->isVisible() && Ok()->isEnabled();
        QTest::mouseClick(Ok(), Qt::LeftButton);
    });
    m_dlg->Finish("Unable to communicate with unit.\n\nMake sure it's plugged in and turned on.",
                  true, 0);
    EXPECT_TRUE(okSeenEnabled);
    QLabel* status = Label("progressStatus");
    // Only the message's first line, before the blank line, becomes the status.
    EXPECT_EQ(status->text(), "Unable to communicate with unit.");
    EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // One press ends the wait and disables OK.
    EXPECT_FALSE(Ok()->isEnabled()); // pressed once, then disabled
    // OK sits beside the status line.
    EXPECT_EQ(Ok()->geometry().center().y() / 4, status->geometry().center().y() / 4);
    SaveShot(m_dlg.get(), "progress-failed");
}

TEST_F(ProgressDlgTest, EscapeAlsoEndsTheFinalWait) {
    m_dlg->Show();
    // Escape reaches the dialog while Finish waits, and ends that wait just as OK would.
    Soon([&] { QTest::keyClick(m_dlg.get(), Qt::Key_Escape); });
    m_dlg->Finish("Successfully completed.", false, 0);
    EXPECT_EQ(Label("progressStatus")->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    // Finish leaves the dialog on screen; hiding or destroying it is up to its owner.
    EXPECT_TRUE(m_dlg->isVisible()); // the caller destroys it
}

TEST_F(ProgressDlgTest, TimedFinishShowsNoOk) {
    m_dlg->Show();
    m_dlg->Finish("Complete", false, 5);
    EXPECT_FALSE(Ok()->isVisible());
    EXPECT_EQ(Label("progressStatus")->text(), "Complete");
}

// Several Units at once: a line each in the run's order, whichever reports first, its own bar,
// its outcome; Cancel (the button or Escape) cancels the work while it runs, once.
TEST_F(ProgressDlgTest, UnitLinesAndCancel) {
    // The same scenario runs twice, once cancelled with the button and once with Escape. Each pass
    // builds a new dialog.
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Escape" : "Cancel button");
        // Resetting first destroys the previous pass's dialog, which re-enables the owner, before
        // the next dialog is built on that owner.
        m_dlg.reset();
        m_dlg = std::make_unique<CProgressDlg>(&m_owner);
        m_dlg->SetTitle("Synchronising Unit Data...");
        CW32Cancel cancel;
        m_dlg->SetCancel(&cancel);
        m_dlg->Show();
        auto* button = Child<QPushButton>(m_dlg.get(), "progressCancel");
        ASSERT_TRUE(button->isVisible());
        // Unit 1 reports before Unit 0, yet the row checks below expect Unit 0's row to come
        // first.
        m_dlg->UnitStage(1, "000002 Wi-Fi", "Uploading Sample Test Results");
        m_dlg->UnitStage(0, "000001 USB", "Configuring Unit Settings");
        m_dlg->UnitBar(1, 5, 10);
        // Rows in the run's order, whichever Unit reported first.
        auto* grid = qobject_cast<QGridLayout*>(Child<QWidget>(m_dlg.get(), "unitLines")->layout());
        ASSERT_TRUE(grid);
        // getItemPosition reports the grid row of the widget's layout item; -1 stays if the widget
        // is not in the grid.
        const auto rowOf = [grid](QWidget* w) {
            int row = -1, column, rows, columns;
            grid->getItemPosition(grid->indexOf(w), &row, &column, &rows, &columns);
            return row;
        };
        EXPECT_LT(rowOf(Label("unitName0")), rowOf(Label("unitName1")));
        EXPECT_EQ(Label("unitStage1")->text(), "Uploading Sample Test Results");
        EXPECT_EQ(Child<QProgressBar>(m_dlg.get(), "unitBar1")->value(), 5);
        EXPECT_EQ(Child<QProgressBar>(m_dlg.get(), "unitBar1")->maximum(), 10);
        if (!byKey) SaveShot(m_dlg.get(), "progress-units");

        if (byKey)
            QTest::keyClick(m_dlg.get(), Qt::Key_Escape);
        else
            QTest::mouseClick(button, Qt::LeftButton);
        // One cancel sets the flag, disables the button and changes the status to "Cancelling...".
        EXPECT_TRUE(cancel.IsCancelled());
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(Label("progressStatus")->text(), "Cancelling...");
        // An outcome marked as failed turns that unit's stage text red.
        m_dlg->UnitOutcome(1, "Unit communications failure.", true);
        EXPECT_EQ(Label("unitStage1")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        // A successful outcome fills that unit's bar.
        m_dlg->UnitOutcome(0, "Complete", false);
        EXPECT_EQ(Child<QProgressBar>(m_dlg.get(), "unitBar0")->value(),
                  Child<QProgressBar>(m_dlg.get(), "unitBar0")->maximum());
        // The cancel object is a local of this pass, so it is detached from the dialog before it
        // goes out of scope.
        m_dlg->SetCancel(nullptr);
        m_dlg->Finish("Synchronisation interrupted.", true, 5);
        // The timed finish hides the Cancel button.
        EXPECT_FALSE(button->isVisible());
    }
}

TEST(ProgressDlgUnattended, FinishDoesNotWaitForOk) {
    QWidget owner;
    // The second constructor argument true is the unattended form, where Finish never waits for
    // OK.
    CProgressDlg dlg(&owner, true);
    dlg.SetTitle("Synchronising Unit Data...");
    dlg.Show();
    dlg.Finish("FAILED", true, 0); // returns without anybody pressing OK
    EXPECT_FALSE(Child<QPushButton>(&dlg, "progressOk")->isVisible());
    EXPECT_EQ(Child<QLabel>(&dlg, "progressStatus")->text(), "FAILED");
}
} // namespace
