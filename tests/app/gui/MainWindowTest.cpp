// The window program in the test's own process: the command line, start-up's rules, the main
// window's pages, commands and closing questions, and a synchronisation through the progress
// dialog against the simulator. Offscreen, real key and mouse events, a scripted person.
#include "app/gui/AppStart.h"
#include "app/gui/GuiCommandLine.h"
#include "app/gui/GuiFixture.h"
#include "app/gui/PageButtons.h"
#include "common/TempDir.h"
#include "common/UnitSim.h"
#include "dialogs/AppAccess.h"
#include "dialogs/GuiHelpers.h"
#include "dialogs/PasswordCode.h"
#include "dialogs/ProgressDlg.h"
#include "platform/AppValues.h"
#include "platform/W32Instance.h"
#include "platform/W32Prompt.h"
#include "platform/W32Settings.h"
#include "platform/W32Version.h"
#include "platform/W32Wait.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

// Each row pairs an argument list with the mode the parser must choose. Switches match with "/" or
// "--" in any letter case. Sync takes no operand. DbMerge needs exactly three operands, and two or
// four give Usage. An unknown switch gives Usage, while a plain word such as "somefile" leaves the
// program Interactive.
TEST(GuiCommandLine, SwitchesInAnyCaseAndTheirLinuxSpellings) {
    const struct {
        QStringList args;
        CGuiArgs::Mode mode;
    } cases[] = {
        {{"pq47app"}, CGuiArgs::Interactive},
        {{"pq47app", "/sync"}, CGuiArgs::Sync},
        {{"pq47app", "/SYNC"}, CGuiArgs::Sync},
        {{"pq47app", "/Sync"}, CGuiArgs::Sync},
        {{"pq47app", "--sync"}, CGuiArgs::Sync},
        {{"pq47app", "/sync", "extra"}, CGuiArgs::Usage},
        {{"pq47app", "/DbMerge", "t", "tpl", "s"}, CGuiArgs::DbMerge},
        {{"pq47app", "--dbmerge", "t", "tpl", "s"}, CGuiArgs::DbMerge},
        {{"pq47app", "/dbmerge", "t", "tpl"}, CGuiArgs::Usage},
        {{"pq47app", "/DBMERGE", "t", "tpl", "s", "x"}, CGuiArgs::Usage},
        {{"pq47app", "--dbmerge", "t", "tpl"}, CGuiArgs::Usage},
        {{"pq47app", "--sync", "x"}, CGuiArgs::Usage},
        {{"pq47app", "--help"}, CGuiArgs::Help},
        {{"pq47app", "--version"}, CGuiArgs::Version},
        {{"pq47app", "--frobnicate"}, CGuiArgs::Usage},
        {{"pq47app", "somefile"}, CGuiArgs::Interactive},
    };
    for (const auto& c : cases) {
        const CGuiArgs parsed = ParseGuiCommandLine(c.args);
        // The joined arguments go into the failure message, so a failing row names itself, e.g.
        // "pq47app /sync extra".
        EXPECT_EQ(parsed.m_mode, c.mode) << qPrintable(c.args.join(' '));
        // Only DbMerge rows carry operands, taken in order as target, template and source: "t",
        // "tpl", "s".
        if (c.mode == CGuiArgs::DbMerge) {
            EXPECT_EQ(parsed.m_strTarget, "t");
            EXPECT_EQ(parsed.m_strTemplate, "tpl");
            EXPECT_EQ(parsed.m_strSource, "s");
        }
    }
}

// Clicks each page button in turn and checks three things: the stacked page area shows that page's
// widget, the window's page id follows (1019, 1015, 1017, then back to 1014), and each button's
// tooltip is the page caption.
TEST_F(GuiTest, PageButtonsSwitchPagesWithTheirColoursAndTooltips) {
    OpenWindow();
    EXPECT_EQ(m_window->CurrentPage(), 1014); // Results first
    auto* area = m_window->findChild<QStackedWidget*>("pageArea");
    ASSERT_NE(area, nullptr);
    const struct {
        const char* button;
        int id;
        const char* caption;
    } cases[] = {
        {"TestPlans", 1019, "Test Plans"},
        {"Settings", 1015, "Units"},
        {"Filters", 1017, "Filters"},
        {"Results", 1014, "Results"},
    };
    // The rows end on Results, so the window finishes on the page it opened with.
    for (const auto& c : cases) {
        QToolButton* button = PageButton(c.button);
        ASSERT_NE(button, nullptr) << c.button;
        EXPECT_EQ(button->toolTip(), c.caption);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(m_window->CurrentPage(), c.id) << c.button;
        EXPECT_EQ(area->currentWidget(), m_window->Page(c.id));
        // After each click, every button from PageButtonInfos is checked again, not only the
        // clicked one, so a highlight left on the previous page fails. Exactly one button has
        // "current" set and rgb(0,0,128); the rest have rgb(64,64,64).
        for (const CPageButtonInfo& info : PageButtonInfos()) {
            QToolButton* other = PageButton(info.m_pszText);
            EXPECT_EQ(other->property("current").toBool(), info.m_nId == c.id);
            EXPECT_TRUE(other->styleSheet().contains(info.m_nId == c.id ? "rgb(0,0,128)"
                                                                        : "rgb(64,64,64)"));
        }
    }
    // The Units page heading is built from the configured unit name plus " Unit Settings" and
    // upper-cased, so it differs from the button caption "Units".
    EXPECT_EQ(m_window->Page(1015)->Heading().text(),
              (CAppValues::Get().m_strUnitName + " Unit Settings").toUpper());
}

TEST_F(GuiTest, ToolbarCarriesLabelledCommandsAndSaveFollowsChanges) {
    OpenWindow();
    const QStringList labels = {"Sync",   "Save",    "Refresh", "Filter", "Export", "Add",
                                "Delete", "Barcode", "Admin",   "Help",   "Close"};
    for (const QString& label : labels) {
        // Each toolbar button is found by its lower-cased label plus "Button", e.g. "Barcode"
        // gives "barcodeButton".
        auto* button = m_window->findChild<QToolButton*>(label.toLower() + "Button");
        ASSERT_NE(button, nullptr) << qPrintable(label);
        EXPECT_EQ(button->text(), label);
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    }
    // A freshly opened window with no unsaved changes keeps Save disabled.
    EXPECT_FALSE(m_window->Command(ID_SAVE)->isEnabled());
    CQ47DatabaseTable& sites = m_db->Table(TBL_SITES);
    // The record is added straight through the table, not through the window. UpdateCommands must
    // therefore be called before Save's enabled state reflects the change.
    sites.SetValue(sites.AddRecord(true, 77), "Name", "North");
    m_window->UpdateCommands();
    ASSERT_TRUE(m_window->Command(ID_SAVE)->isEnabled());
    // Save writes the tables, clears the table's changed flag and disables Save again.
    QTest::mouseClick(m_window->findChild<QToolButton*>("saveButton"), Qt::LeftButton);
    EXPECT_FALSE(sites.m_bChanged);
    EXPECT_FALSE(m_window->Command(ID_SAVE)->isEnabled());
    // A second database read from the same folder proves the record reached the files, not only
    // memory.
    CQ47Database reread(m_dir.Path() + "/");
    EXPECT_GE(reread.Table(TBL_SITES).FindRecord("Name", "North"), 0);
}

// Escape first asks whether to close. Only a No there keeps the window, and no second question
// follows. With unsaved changes a save question comes next: Cancel keeps the window open, No
// closes without writing, Yes writes and closes.
TEST_F(GuiTest, ClosingQuestions) {
    const struct {
        const char* name;
        bool change;
        QList<W32Answer> answers;
        bool closes;
        bool saved;
    } cases[] = {
        {"escape, no", false, {W32Answer::No}, false, false},
        {"escape, yes, nothing changed", false, {W32Answer::Yes}, true, false},
        {"changed, cancel", true, {W32Answer::Yes, W32Answer::Cancel}, false, false},
        {"changed, no", true, {W32Answer::Yes, W32Answer::No}, true, false},
        {"changed, yes", true, {W32Answer::Yes, W32Answer::Yes}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens its own window and destroys it at the end, so no state carries between
        // cases.
        OpenWindow();
        if (c.change) {
            CQ47DatabaseTable& sites = m_db->Table(TBL_SITES);
            sites.SetValue(sites.AddRecord(true, 88), "Name", "South");
        }
        // The question history is cleared and the answers are queued in the order the questions
        // will be asked.
        m_prompt.m_asked.clear();
        for (W32Answer a : c.answers)
            m_prompt.Answer(a);
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        // Equal counts mean each queued answer was used and no extra question appeared.
        EXPECT_EQ(m_prompt.m_asked.size(), c.answers.size());
        EXPECT_TRUE(Asked("Do you want to close the " + AppName() + "?"));
        EXPECT_EQ(Asked("Do you want to save your changes?"), c.change);
        EXPECT_EQ(m_window->isVisible(), !c.closes);
        CQ47Database reread(m_dir.Path() + "/");
        EXPECT_EQ(reread.Table(TBL_SITES).FindRecord("Name", "South") >= 0, c.saved);
        m_window.reset();
    }
}

// A closed window stores its placement in the settings, and the next window takes that size.
// Stored text that is not a placement is ignored rather than stopping the window from opening.
TEST_F(GuiTest, PlacementIsKeptAndAnUnreadableOneIgnored) {
    OpenWindow();
    // Within the offscreen screen (800 x 600), larger than the first size.
    m_window->setGeometry(10, 20, 780, 560);
    // The geometry read back, not the one requested, is the reference the reopened window's size
    // is compared with.
    const QRect placed = m_window->geometry();
    m_prompt.Answer(W32Answer::Yes);
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    ASSERT_FALSE(m_window->isVisible());
    EXPECT_FALSE(CW32Settings::WindowPos().isEmpty());
    m_window.reset();
    OpenWindow();
    // Only the size is compared; the position is not checked.
    EXPECT_EQ(m_window->geometry().size(), placed.size());
    m_window.reset();
    CW32Settings::SetWindowPos("not a placement");
    OpenWindow(); // opens at its own size
    EXPECT_TRUE(m_window->isVisible());
}

TEST_F(GuiTest, SecondInstanceIsRefusedUnlessShiftCtrlAltAreHeld) {
    // This object claims the "pq47app" instance first, so the program started below finds another
    // instance running.
    CW32Instance first;
    ASSERT_FALSE(first.IsAlreadyRunning("pq47app"));
    // Storing the current version means the first run has no disclaimer question before the
    // refusal.
    CW32Settings::SetVersion(W32ProductVersion());
    {
        CPQ47App app;
        app.m_bKeepPrompt = true;
        // The refused start shows its message and returns GUI_NOT_STARTED without opening a
        // window.
        EXPECT_EQ(app.Run({"pq47app"}), GUI_NOT_STARTED);
        EXPECT_TRUE(Asked("Another instance of this Application is already running."));
    }
    // All three keys are held together, and that lets a second instance start.
    for (W32Key key : {W32Key::Shift, W32Key::Ctrl, W32Key::Alt})
        m_prompt.SetKeyDown(key, true);
    CPQ47App app;
    app.m_bKeepPrompt = true;
    app.m_showDisclaimer = [] { return true; }; // Alt asks for it again
    bool opened = false;
    // The hook receives the opened window. A zero-delay timer closes it with Accepted once its
    // event loop runs, so Run can return.
    app.m_onWindow = [&opened](CPQ47APPDlg& window) {
        opened = true;
        QTimer::singleShot(0, &window, [&window] { window.done(QDialog::Accepted); });
    };
    EXPECT_EQ(app.Run({"pq47app"}), GUI_OK);
    EXPECT_TRUE(opened);
}

// The disclaimer is shown when no version is stored, when the stored version differs from the
// current one, or when Alt is held. Declining it ends the start with GUI_NOT_STARTED. Any run that
// starts stores the current version.
TEST_F(GuiTest, DisclaimerOncePerVersionOrWithAlt) {
    const struct {
        const char* name;
        const char* stored; // the Version setting before
        bool alt;
        bool accept;
        bool shown;
        int exit;
    } cases[] = {
        {"first run, declined", nullptr, false, false, true, GUI_NOT_STARTED},
        {"first run, accepted", nullptr, false, true, true, GUI_OK},
        {"same version", "current", false, true, false, GUI_OK},
        {"same version with Alt", "current", true, true, true, GUI_OK},
        {"older version", "V1.00 01/JAN/2020", false, true, true, GUI_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the company and application settings removes any stored version. Only rows with
        // a stored value write one back.
        QSettings(CAppValues::Get().m_strCompanyName, AppName()).clear();
        // "current" is a marker in the rows, replaced here by the running product version.
        if (c.stored)
            CW32Settings::SetVersion(QString(c.stored) == "current" ? W32ProductVersion()
                                                                    : QString(c.stored));
        // Alt is set in every row, including to false, so the key state of a previous row does not
        // carry over.
        m_prompt.SetKeyDown(W32Key::Alt, c.alt);
        CPQ47App app;
        app.m_bKeepPrompt = true;
        bool shown = false;
        app.m_showDisclaimer = [&shown, &c] {
            shown = true;
            return c.accept;
        };
        app.m_onWindow = [](CPQ47APPDlg& window) {
            QTimer::singleShot(0, &window, [&window] { window.done(QDialog::Accepted); });
        };
        EXPECT_EQ(app.Run({"pq47app"}), c.exit);
        EXPECT_EQ(shown, c.shown);
        if (c.exit == GUI_OK) {
            EXPECT_EQ(CW32Settings::Version(), W32ProductVersion());
        }
    }
}

TEST_F(GuiTest, SyncFromTheWindowThroughTheProgressDialog) {
    CUnitSim sim;
    // The unit has serial 57 and holds 4 results, with a delay fault, so the run stays busy long
    // enough for the timer below to act during it.
    const QJsonObject slow{
        {"serial", 57}, {"results", 4}, {"faults", QJsonArray{"delay=300@0x0401"}}};
    ASSERT_TRUE(sim.StartScenario({{"units", QJsonArray{slow}}})) << qPrintable(sim.Error());
    // The variable points the program at the simulator's USB folder and is set before the window
    // opens.
    qputenv("PQ47_VIRTUAL_USB_DIR", sim.UsbDir().toLocal8Bit());
    OpenWindow();
    // While the run waits for the Unit, nothing else may start or close.
    int tries = 0;
    bool windowEnabledDuring = true;
    QTimer during;
    // Every 200 ms during the run, the timer tries another sync, a close and Escape. It also
    // records whether the window stayed enabled, which the checks afterwards require to have been
    // false throughout.
    QObject::connect(&during, &QTimer::timeout, [&] {
        // Ticks before the run starts or after it ends return early, so tries counts only ticks
        // that happened while the window was busy.
        if (!m_window->IsBusy()) return;
        ++tries;
        windowEnabledDuring = windowEnabledDuring && m_window->isEnabled();
        m_window->OnSync();
        m_window->close();
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
    });
    during.start(200);
    // The run goes on behind its progress dialog while the window's event loop runs; the final
    // status waits for OK: press it.
    QSignalSpy ended(m_window.get(), &CPQ47APPDlg::unitWorkEnded);
    QTest::mouseClick(m_window->findChild<QToolButton*>("syncButton"), Qt::LeftButton);
    CProgressDlg* dlg = nullptr;
    // After the click returns, the progress dialog is among the top-level widgets; if several
    // match, the last one found is used.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<CProgressDlg*>(top)) dlg = found;
    ASSERT_NE(dlg, nullptr);
    QPushButton* okPressed = nullptr;
    // A queued connection presses OK from the event loop after awaitingOk is emitted, not inside
    // the signal's emission.
    QObject::connect(
        dlg, &CProgressDlg::awaitingOk, dlg,
        [&okPressed, dlg] {
            okPressed = dlg->findChild<QPushButton*>("progressOk");
            QTest::mouseClick(okPressed, Qt::LeftButton);
        },
        Qt::QueuedConnection);
    // The run must end within 60 seconds, or the test stops here.
    ASSERT_TRUE(ended.wait(60000));
    during.stop();
    EXPECT_NE(okPressed, nullptr);
    EXPECT_TRUE(m_window->LastSyncSucceeded());
    EXPECT_GT(tries, 0);
    EXPECT_FALSE(windowEnabledDuring);
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_TRUE(m_window->isEnabled());
    // Closing meanwhile only asked whether to cancel the Unit work; its No let the run finish.
    for (const W32PromptRequest& r : m_prompt.m_asked)
        EXPECT_TRUE(r.text.startsWith("Unit work is still running")) << qPrintable(r.text);
    const CQ47DatabaseTable& results = m_db->Table(TBL_RESULTS);
    int fromUnit = 0;
    for (int row = 0; row < results.GetRecordCount(); ++row)
        fromUnit += results.GetValue(row, "UnitID") == "000057" ? 1 : 0;
    EXPECT_EQ(fromUnit, 4);
    // The Results page shows them.
    int shown = 0;
    // LineRecord maps a displayed line to its table row. Counting the lines whose row has that
    // unit ID shows that all 4 results are listed.
    const PageCore& page = m_window->Page(1014)->Core();
    for (int line = 0; line < page.LineCount(); ++line)
        shown += results.GetValue(page.LineRecord(line), "UnitID") == "000057" ? 1 : 0;
    EXPECT_EQ(shown, 4);
}

// The person stops a running synchronisation: with the dialog's Cancel button, with Escape, or
// by closing the window and answering Yes. The run ends properly and says so, nothing is lost
// (what was not stored stays on the Unit), and a closing window closes once the run has ended.
class StoppingDlg : public CProgressDlg {
public:
    // The stop action is held until the first upload stage is reported.
    StoppingDlg(QWidget* owner, std::function<void(CProgressDlg*)> stop)
        : CProgressDlg(owner), m_stop(std::move(stop)) {}
    // The base class handles the stage first. Then, on the first stage beginning with "Uploading",
    // the stop is scheduled on a zero-delay timer, so it runs from the event loop rather than
    // inside this call. std::exchange empties m_stop, so later stages never trigger it again.
    void UnitStage(int unit, const QString& name, const QString& stage) override {
        CProgressDlg::UnitStage(unit, name, stage);
        // The first Unit's upload has begun: the person stops it from the event loop.
        if (m_stop && stage.startsWith("Uploading"))
            QTimer::singleShot(0, this,
                               [this, stop = std::exchange(m_stop, nullptr)] { stop(this); });
    }

private:
    // A one-shot action that is null once scheduled.
    std::function<void(CProgressDlg*)> m_stop;
};

TEST_F(GuiTest, TheRunningSynchronisationIsStoppedByThePerson) {
    const struct {
        const char* how;
        std::function<void(CProgressDlg*, QWidget*)> stop;
        bool closes;
    } cases[] = {
        {"Cancel button",
         [](CProgressDlg* dlg, QWidget*) {
             QTest::mouseClick(dlg->findChild<QPushButton*>("progressCancel"), Qt::LeftButton);
         },
         false},
        {"Escape", [](CProgressDlg* dlg, QWidget*) { QTest::keyClick(dlg, Qt::Key_Escape); },
         false},
        {"closing the window", [](CProgressDlg*, QWidget* window) { window->close(); }, true},
    };
    // The serial is increased before each case, giving 71, 72 and 73.
    int serial = 70;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        CUnitSim sim;
        ++serial; // each case's results are its own Unit's
        const QJsonObject slow{
            {"serial", serial}, {"results", 20}, {"faults", QJsonArray{"delay=200@0x0401"}}};
        ASSERT_TRUE(sim.StartScenario({{"units", QJsonArray{slow}}})) << qPrintable(sim.Error());
        qputenv("PQ47_VIRTUAL_USB_DIR", sim.UsbDir().toLocal8Bit());
        // held is the number of results on the unit before the run, the total that stored plus
        // left must add up to.
        const qsizetype held = sim.UnitState(0)["results"].toArray().size();
        ASSERT_GT(held, 0);
        OpenWindow();
        m_prompt.m_asked.clear();
        // Only the closing case is asked anything, so a single Yes is queued for it.
        if (c.closes) m_prompt.Answer(W32Answer::Yes);
        QWidget* window = m_window.get();
        QString status;
        // The window builds its progress dialog through this factory. The test returns a
        // StoppingDlg that runs the case's stop, records the final status text and presses OK.
        m_window->m_makeProgress = [&](QWidget* owner) -> std::unique_ptr<CW32Progress> {
            auto dlg = std::make_unique<StoppingDlg>(
                owner, [&c, window](CProgressDlg* shown) { c.stop(shown, window); });
            CProgressDlg* shown = dlg.get();
            QObject::connect(
                shown, &CProgressDlg::awaitingOk, shown,
                [shown, &status] {
                    status = shown->findChild<QLabel*>("progressStatus")->text();
                    QTest::mouseClick(shown->findChild<QPushButton*>("progressOk"), Qt::LeftButton);
                },
                Qt::QueuedConnection);
            return dlg;
        };
        QSignalSpy ended(m_window.get(), &CPQ47APPDlg::unitWorkEnded);
        QTest::mouseClick(m_window->findChild<QToolButton*>("syncButton"), Qt::LeftButton);
        ASSERT_TRUE(ended.wait(60000));
        // The end signal's first argument is false for an interrupted run.
        EXPECT_FALSE(ended.first().first().toBool());
        EXPECT_EQ(status, "Synchronisation interrupted.");
        EXPECT_FALSE(m_window->IsBusy());
        EXPECT_EQ(m_window->isVisible(), !c.closes);
        if (c.closes) {
            ASSERT_EQ(m_prompt.m_asked.size(), 1);
            EXPECT_TRUE(m_prompt.m_asked[0].text.startsWith("Unit work is still running"));
        }
        // Every result is either stored or still on the Unit, never both, never neither.
        const CQ47DatabaseTable& results = m_db->Table(TBL_RESULTS);
        int stored = 0;
        for (int row = 0; row < results.GetRecordCount(); ++row)
            stored +=
                results.GetValue(row, "UnitID") == QString("%1").arg(serial, 6, 10, QChar('0')) ? 1
                                                                                                : 0;
        const qsizetype left = sim.UnitState(0)["results"].toArray().size();
        EXPECT_EQ(stored + left, held) << stored << " stored, " << left << " left";
        EXPECT_GT(left, 0); // cut short indeed
        m_window.reset();
    }
}

TEST_F(GuiTest, LoginAtStartWhenAskedForAndAFailedOneEndsTheProgram) {
    {
        // One user record is written: ID "U1", name "Jo Bloggs", the AppUser flag "1", and the
        // PasswordCode of "PW" stored as a decimal number.
        CQ47Database db(m_dir.Path() + "/");
        CQ47DatabaseTable& users = db.Table(TBL_USERS);
        const int user = db.AddRecord(users);
        users.SetValue(user, "ID", "U1");
        users.SetValue(user, "Name", "Jo Bloggs");
        users.SetValue(user, "AppUser", "1");
        users.SetValue(user, "Password", QString::number(PasswordCode("PW")));
        ASSERT_TRUE(db.SaveAll());
    }
    StartRunsOnTheTestFolder();
    const struct {
        const char* name;
        const char* appLogin;
        const char* password; // nullptr: the login is cancelled
        int exit;
        bool loginShown;
    } cases[] = {
        {"no login asked", "0", nullptr, GUI_OK, false},
        {"cancelled", "1", nullptr, GUI_NOT_STARTED, true},
        {"logged in", "1", "PW", GUI_OK, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            CQ47Database db(m_dir.Path() + "/");
            // AppLogin in the first settings record decides whether start-up asks for a login: "0"
            // does not ask, "1" asks.
            db.Table(TBL_SETTINGS).SetValue(0, "AppLogin", c.appLogin);
            ASSERT_TRUE(db.SaveAll());
        }
        bool loginShown = false;
        CModalScript script;
        // The script acts on the login dialog when it appears. It types "u1" in lower case,
        // although the stored ID is "U1", and the "logged in" row still expects a successful
        // start. A row without a password leaves the field empty and presses Cancel.
        script.Then([&](QWidget* w) {
            loginShown = true;
            QTest::keyClicks(Child<QLineEdit>(w, "userId"), "u1");
            QTest::keyClicks(Child<QLineEdit>(w, "password"), c.password ? c.password : "");
            QTest::mouseClick(Child<QPushButton>(w, c.password ? "okButton" : "cancelButton"),
                              Qt::LeftButton);
        });
        QString title;
        CPQ47App app;
        app.m_bKeepPrompt = true;
        app.m_onWindow = [&title](CPQ47APPDlg& window) {
            title = window.windowTitle();
            QTimer::singleShot(0, &window, [&window] { window.done(QDialog::Accepted); });
        };
        EXPECT_EQ(app.Run({"pq47app"}), c.exit);
        EXPECT_EQ(loginShown, c.loginShown);
        if (c.password) {
            // After a login, the window title adds the user's stored name and ID: "Jo Bloggs
            // [U1]".
            EXPECT_EQ(title, AppName() + " - Jo Bloggs [U1]");
        }
    }
}

// A quit request with unsaved changes asks only the save question. Cancel forgets the quit, leaves
// the window open and ends with GUI_OK once the window closes. Yes saves the record and cuts the
// session short with GUI_FAILED.
TEST_F(GuiTest, QuitRequestAsksToSaveAndClosesUnlessCancelled) {
    StartRunsOnTheTestFolder();
    for (W32Answer answer : {W32Answer::Cancel, W32Answer::Yes}) {
        SCOPED_TRACE(static_cast<int>(answer));
        m_prompt.m_asked.clear();
        m_prompt.Answer(answer);
        bool stillOpen = false;
        CPQ47App app;
        app.m_bKeepPrompt = true;
        app.m_onWindow = [&](CPQ47APPDlg& window) {
            CQ47DatabaseTable& sites = window.Database().Table(TBL_SITES);
            // Adding a record leaves an unsaved change, which makes the quit ask the save
            // question.
            sites.SetValue(window.Database().AddRecord(sites), "Name", "Quitting");
            W32RequestQuit(); // as SIGTERM does
            // After 500 ms the timer records whether the window is still visible, then closes it
            // with Rejected.
            QTimer::singleShot(500, &window, [&] {
                stillOpen = window.isVisible();
                window.done(QDialog::Rejected);
            });
        };
        // Declined, the quit is forgotten and the window closes later as usual; granted, the
        // quit cut the session short.
        EXPECT_EQ(app.Run({"pq47app"}), answer == W32Answer::Cancel ? GUI_OK : GUI_FAILED);
        ASSERT_EQ(m_prompt.m_asked.size(), 1);
        EXPECT_EQ(m_prompt.m_asked[0].text, "Do you want to save your changes?");
        EXPECT_EQ(stillOpen, answer == W32Answer::Cancel);
        CQ47Database reread(m_dir.Path() + "/");
        EXPECT_EQ(reread.Table(TBL_SITES).FindRecord("Name", "Quitting") >= 0,
                  answer == W32Answer::Yes);
        // Clearing the quit request keeps it from carrying into the next answer or the next test.
        W32ClearQuit();
    }
}
