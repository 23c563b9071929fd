// The window's Unit work against the simulator over pseudo-terminals: the barcode dialog in
// automatic and manual modes, the screenshot onto the clipboard, a synchronisation and the time
// setting through the progress dialog.
#include "DbFixture.h"
#include "GuiHelpers.h"
#include "UnitWorkWatch.h"
#include "common/UnitSim.h"
#include "dialogs/BarcodeDlg.h"
#include "dialogs/ProgressDlg.h"
#include "dialogs/TimeDateDlg.h"
#include "dialogs/UnitTasks.h"
#include "platform/W32Prompt.h"
#include "unit/link/W32CP2102.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {
// Builds the name the target-unit list shows for a serial: the number is zero-padded to six
// base-10 digits, so 31 gives "KA-ROVA/000031".
QString UnitName(int serial) {
    return QString("KA-ROVA/%1").arg(serial, 6, 10, QChar('0'));
}

// Fixture that adds a Unit simulator and a scripted prompt to the database fixture. The scripted
// prompt records each message in m_asked, which the tests count and read. SetUp points the link
// layer's roots and the virtual-USB and runtime variables at folders inside the fixture's
// directory.
class UnitDialogsTest : public CDbFixture {
protected:
    void SetUp() override {
        CDbFixture::SetUp();
        // The sys and usb folders exist but stay empty until StartSim runs. A test that starts no
        // simulator therefore finds no bridges, which is what WithoutUnitsTheDialogIgnoresKeys
        // relies on.
        QDir().mkpath(m_dir.Path("sys"));
        QDir().mkpath(m_dir.Path("usb"));
        CW32CP2102::SetRoots(m_dir.Path("sys"), m_dir.Path("dev"));
        qputenv("PQ47_VIRTUAL_USB_DIR", m_dir.Path("usb").toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", m_dir.Path().toLocal8Bit()); // the run lock
    }
    // The roots are static, so they are cleared here; otherwise they would carry over into the
    // next test in the same process.
    void TearDown() override { CW32CP2102::SetRoots({}, {}); }
    // Passes the given unit objects under "units". The virtual-USB variable is then re-pointed
    // from SetUp's empty folder to the simulator's own folder. This happens whether or not the
    // start succeeded, so callers must still check the returned flag.
    bool StartSim(const QJsonArray& units) {
        const bool ok = m_sim.StartScenario({{"units", units}});
        qputenv("PQ47_VIRTUAL_USB_DIR", m_sim.UsbDir().toLocal8Bit());
        return ok;
    }
    // Gives the barcodes the simulated Unit at that index has recorded. A missing key comes back
    // as an empty array through Qt's JSON conversions.
    QJsonArray Received(int index) {
        return m_sim.UnitState(index)["barcode"].toObject()["received"].toArray();
    }
    // Where a scanner's keys land: the focused control of the active window.
    static QWidget* Target(QWidget* dlg) {
        // Falls back to the dialog itself when nothing has focus, so key clicks are never sent to
        // a null widget.
        QWidget* focus = QApplication::focusWidget();
        return focus ? focus : dlg;
    }
    static void Show(QWidget* w) {
        w->show();
        w->activateWindow();
        // A failed ASSERT here returns only from Show, not from the calling test, because a fatal
        // gtest failure leaves just the current void function.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }

    CUnitSim m_sim;
    CW32ScriptedPrompt m_prompt;
};

// In automatic mode the code goes out after a pause following the last key, exactly once. A code
// longer than 50 characters is cut to 50.
TEST_F(UnitDialogsTest, AutomaticModeSendsOnceAfterTheLastKey) {
    ASSERT_TRUE(StartSim({QJsonObject{{"serial", 31}}})) << qPrintable(m_sim.Error());
    CBarcodeDlg dlg;
    QList<QColor> texts;
    // Records every text colour the dialog paints. This lets passing colours, such as blue while
    // sending, be checked afterwards rather than only the final black.
    QObject::connect(&dlg, &CBarcodeDlg::Painted,
                     [&](const QColor&, const QColor& text) { texts << text; });
    Show(&dlg);
    EXPECT_EQ(Child<QComboBox>(&dlg, "targetUnit")->currentText(), UnitName(31));
    EXPECT_TRUE(dlg.IsAutomatic());
    EXPECT_EQ(dlg.FrameColour(), QColor(0, 128, 0)); // in the foreground
    auto* edit = Child<QLineEdit>(&dlg, "barcodeText");
    EXPECT_TRUE(edit->isReadOnly());
    SaveShot(&dlg, "barcode");
    // A scanner types fast, ending with Enter; the keys land wherever the focus is.
    QSignalSpy ended(&dlg, &CBarcodeDlg::SendEnded);
    QTest::keyClicks(Target(&dlg), "SMP-000000042");
    QTest::keyClick(Target(&dlg), Qt::Key_Return);
    // Checked straight after Enter, before the event loop has run. So the send must come from a
    // timer, not from the Return key.
    EXPECT_EQ(dlg.SendCount(), 0); // not before the pause
    EXPECT_TRUE(dlg.isVisible());  // Enter pressed nothing
    // wait runs the event loop for up to 20 seconds. SendEnded's first argument is 0 when the Unit
    // accepted the code, and positive for the rejection in the next test.
    ASSERT_TRUE(ended.wait(20000));
    EXPECT_EQ(ended.takeFirst().first().toInt(), 0);
    EXPECT_EQ(dlg.SendCount(), 1);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(Received(0), QJsonArray({"SMP-000000042"}));
    EXPECT_TRUE(texts.contains(QColor(0, 0, 255))); // sending
    EXPECT_TRUE(texts.contains(QColor(0, 128, 0))); // processed
    EXPECT_EQ(dlg.TextColour(), QColor(Qt::black));
    EXPECT_TRUE(m_prompt.m_asked.isEmpty());
    // A further 700 ms shows the pause timer does not fire a second send for the same input.
    QTest::qWait(700);
    EXPECT_EQ(dlg.SendCount(), 1); // once only

    // The 51st character of a code is dropped.
    QString code;
    // Builds 55 characters cycling through the 26 letters. The 50 kept are A to Z followed by A to
    // X, because i = 49 gives 'A' + 23.
    for (int i = 0; i < 55; ++i)
        code += QChar('A' + i % 26);
    // No Enter is typed this time, so the send comes from the pause alone.
    QTest::keyClicks(Target(&dlg), code);
    EXPECT_EQ(edit->text(), code.left(50));
    ASSERT_TRUE(ended.wait(20000));
    EXPECT_EQ(dlg.SendCount(), 2);
    // Received accumulates across sends, so the second code sits at index 1.
    EXPECT_EQ(Received(0).size(), 2);
    EXPECT_EQ(Received(0)[1].toString(), code.left(50));
}

// A Unit started with barcode "none" rejects the code. The test expects red text, exactly one
// prompt beginning "NOTE: ", and the Close button enabled afterwards.
TEST_F(UnitDialogsTest, UnexpectedBarcodeTurnsRedWithTheNote) {
    ASSERT_TRUE(StartSim({QJsonObject{{"serial", 32}, {"barcode", "none"}}}))
        << qPrintable(m_sim.Error());
    CBarcodeDlg dlg;
    QList<QColor> texts;
    QObject::connect(&dlg, &CBarcodeDlg::Painted,
                     [&](const QColor&, const QColor& text) { texts << text; });
    Show(&dlg);
    QSignalSpy ended(&dlg, &CBarcodeDlg::SendEnded);
    QTest::keyClicks(Target(&dlg), "X1");
    ASSERT_TRUE(ended.wait(20000));
    EXPECT_GT(ended.first().first().toInt(), 0); // the Unit's "not expected" code
    EXPECT_EQ(dlg.SendCount(), 1);
    EXPECT_TRUE(Child<QLineEdit>(&dlg, "barcodeText")->text().isEmpty());
    EXPECT_TRUE(texts.contains(QColor(255, 0, 0)));
    ASSERT_EQ(m_prompt.m_asked.size(), 1);
    EXPECT_TRUE(m_prompt.m_asked[0].text.startsWith("NOTE: "))
        << qPrintable(m_prompt.m_asked[0].text);
    EXPECT_TRUE(m_prompt.m_asked[0].text.endsWith(" Unit operating mode and rescan the barcode."));
    EXPECT_TRUE(Child<QPushButton>(&dlg, "close")->isEnabled()); // usable again
}

// Two Units are simulated and the second is chosen, so only Received(1) gets the code while
// Received(0) stays empty.
TEST_F(UnitDialogsTest, ManualModeSendsOnRequest) {
    ASSERT_TRUE(StartSim({QJsonObject{{"serial", 33}}, QJsonObject{{"serial", 34}}}))
        << qPrintable(m_sim.Error());
    CBarcodeDlg dlg;
    Show(&dlg);
    auto* list = Child<QComboBox>(&dlg, "targetUnit");
    ASSERT_EQ(list->count(), 2);
    list->setCurrentIndex(list->findText(UnitName(34)));
    // Clicks 8 pixels in from the box's top-left corner, where the indicator sits, to switch to
    // manual mode.
    QTest::mouseClick(Child<QCheckBox>(&dlg, "autoSend"), Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_TRUE(dlg.IsManual());
    auto* edit = Child<QLineEdit>(&dlg, "barcodeText");
    auto* send = Child<QPushButton>(&dlg, "send");
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_FALSE(send->isEnabled());
    // Keys typed elsewhere in the dialog go to the edit.
    list->setFocus();
    // The keys are sent to the combo box, not the edit; the dialog is expected to move both the
    // text and the focus into the edit.
    QTest::keyClicks(list, "LOT-7");
    EXPECT_EQ(edit->text(), "LOT-7");
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_TRUE(send->isEnabled());
    QTest::qWait(700);
    EXPECT_EQ(dlg.SendCount(), 0); // nothing goes by itself
    QSignalSpy ended(&dlg, &CBarcodeDlg::SendEnded);
    QTest::mouseClick(send, Qt::LeftButton);
    // SendCount rises on the click itself, while the Unit's reply arrives later through SendEnded.
    EXPECT_EQ(dlg.SendCount(), 1);
    EXPECT_FALSE(send->isEnabled()); // while the Unit is spoken to
    ASSERT_TRUE(ended.wait(20000));
    EXPECT_EQ(edit->text(), "");
    EXPECT_EQ(Received(1), QJsonArray({"LOT-7"}));
    EXPECT_TRUE(Received(0).isEmpty());
    // The list is refreshed when it drops down and keeps the chosen Unit.
    QTest::mouseClick(Child<QPushButton>(&dlg, "refresh"), Qt::LeftButton);
    EXPECT_EQ(list->currentText(), UnitName(34));
    // Closes the list's popup in case the refresh left it open, so the following keys reach the
    // edit.
    list->hidePopup();
    // "X" clears the text.
    QTest::keyClicks(edit, "JUNK");
    QTest::mouseClick(Child<QPushButton>(&dlg, "clearText"), Qt::LeftButton);
    EXPECT_EQ(edit->text(), "");
    EXPECT_FALSE(send->isEnabled());
}

// No simulator is started, so only SetUp's empty folders exist. Showing the dialog is expected to
// prompt exactly once that there are no Units.
TEST_F(UnitDialogsTest, WithoutUnitsTheDialogIgnoresKeys) {
    CBarcodeDlg dlg;
    Show(&dlg);
    ASSERT_EQ(m_prompt.m_asked.size(), 1);
    EXPECT_TRUE(m_prompt.m_asked[0].text.startsWith("There are no "));
    EXPECT_EQ(dlg.FrameColour(), QColor(128, 128, 128));
    EXPECT_FALSE(dlg.AcceptsKeys());
    QTest::keyClicks(Target(&dlg), "ABC");
    EXPECT_EQ(Child<QLineEdit>(&dlg, "barcodeText")->text(), "");
    EXPECT_FALSE(Child<QPushButton>(&dlg, "send")->isEnabled());
    EXPECT_FALSE(Child<QLineEdit>(&dlg, "barcodeText")->isEnabled());
    SaveShot(&dlg, "barcode-none");
}

TEST_F(UnitDialogsTest, ScreenshotOfTheFirstUnitGoesToTheClipboard) {
    ASSERT_TRUE(StartSim({QJsonObject{{"serial", 41}}, QJsonObject{{"serial", 42}}}))
        << qPrintable(m_sim.Error());
    // Clearing the clipboard first means the image read afterwards can only have come from this
    // operation.
    QGuiApplication::clipboard()->clear();
    QWidget window;
    window.show();
    // SeeUnitWorkThrough waits for the progress dialog's final status, presses OK and waits for
    // the end. The window being disabled at the start and enabled again afterwards is checked.
    const SUnitWorkSeen seen =
        SeeUnitWorkThrough(StartScreenshotToClipboard(*m_db, &window), &window);
    EXPECT_TRUE(seen.m_bEnded);
    EXPECT_TRUE(seen.m_bOk);
    EXPECT_EQ(seen.m_strStatus, "Copied to clipboard Paste buffer.");
    EXPECT_EQ(seen.m_colour, QColor(0, 0, 0));
    EXPECT_TRUE(seen.m_bOwnerWasDisabled);
    EXPECT_TRUE(window.isEnabled());
    const QImage image = QGuiApplication::clipboard()->image();
    EXPECT_EQ(image.size(), QSize(320, 232));
    // The simulator's screen starts with its blue band.
    EXPECT_EQ(image.pixel(0, 0), 0xFF1F4E9Au);
    // Only the first of the two Units was asked for a screenshot.
    EXPECT_EQ(m_sim.UnitState(0)["screenshots"].toInt(), 1);
    EXPECT_EQ(m_sim.UnitState(1)["screenshots"].toInt(), 0);
}

// The simulated Unit holds 3 results.
TEST_F(UnitDialogsTest, SynchronisationThroughTheProgressDialog) {
    ASSERT_TRUE(StartSim({QJsonObject{{"serial", 51}, {"results", 3}}}))
        << qPrintable(m_sim.Error());
    const int before = Table(TBL_RESULTS).GetRecordCount();
    QWidget window;
    window.show();
    const SUnitWorkSeen seen = SeeUnitWorkThrough(StartSynchronisation(*m_db, &window), &window);
    EXPECT_TRUE(seen.m_bOk);
    EXPECT_EQ(seen.m_strStatus, "Successfully completed.");
    EXPECT_TRUE(seen.m_bOwnerWasDisabled);
    EXPECT_TRUE(window.isEnabled());
    // The count is taken after Reopen, so the rows must have reached the stored database.
    Reopen();
    EXPECT_EQ(Table(TBL_RESULTS).GetRecordCount(), before + 3);
}

TEST_F(UnitDialogsTest, SynchroniseNowSetsTheUnitsClockInTheNewFormats) {
    ASSERT_TRUE(StartSim({QJsonObject{{"serial", 61}}})) << qPrintable(m_sim.Error());
    QWidget window;
    window.show();
    CTimeDateDlg dlg(*m_db, &window);
    dlg.show();
    auto* date = Child<QComboBox>(&dlg, "dateFormat");
    // One Down press moves the date format one entry from the stored one. Whatever index results
    // must reach both the Unit's clock and the saved setting.
    QTest::keyClick(date, Qt::Key_Down);
    const int chosen = date->currentIndex();
    QTest::mouseClick(Child<QPushButton>(&dlg, "syncNow"), Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    // The setting runs on behind its progress dialog, which goes when it has ended.
    CProgressDlg* progress = nullptr;
    // Picks the progress dialog from the top-level windows; the last match found is kept.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<CProgressDlg*>(top)) progress = found;
    ASSERT_NE(progress, nullptr);
    QSignalSpy gone(progress, &QObject::destroyed);
    // Waiting for destruction, up to 60 seconds, covers both the clock setting and the dialog's
    // closing.
    ASSERT_TRUE(gone.wait(60000));
    EXPECT_TRUE(window.isEnabled());
    const QJsonObject clock = m_sim.UnitState(0)["clock"].toObject();
    EXPECT_TRUE(clock["set"].toBool());
    EXPECT_EQ(clock["dateFormat"].toInt(), chosen);
    EXPECT_EQ(m_db->ReadSetting("DateFormat"), chosen);
    EXPECT_TRUE(m_prompt.m_asked.isEmpty());
}
} // namespace
