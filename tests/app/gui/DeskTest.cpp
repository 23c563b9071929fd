// What a person at the desk expects of the main window: keys that run the toolbar's commands,
// tooltips, the find box, the status bar, sort arrows that keep the list where it was, Save As
// in a sensible folder, and page buttons that stay readable in a small window. Offscreen, real
// key and mouse events through the real buttons and menus, a scripted person.
#include "app/gui/GuiFixture.h"
#include "app/gui/MainStatusBar.h"
#include "app/gui/PageButtons.h"
#include "dialogs/GuiHelpers.h"
#include "dialogs/MessageBoxPrompt.h"
#include "dialogs/PasswordCode.h"
#include "platform/W32Progress.h"
#include "ui/UiDriver.h"
#include "ui/list/Q47ListCtrl.h"
#include "ui/list/W32HeaderCtrl.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QUrl>

namespace {
constexpr int kResults = 1014, kSites = 1020, kLocations = 1018;

// Catches what the window would open with the desktop's programs.
class OpenedFiles : public QObject {
    Q_OBJECT
public:
    OpenedFiles() { QDesktopServices::setUrlHandler("file", this, "Open"); }
    ~OpenedFiles() override { QDesktopServices::unsetUrlHandler("file"); }
    Q_INVOKABLE void Open(const QUrl& url) { m_urls << url; }
    QList<QUrl> m_urls;
};

class DeskTest : public GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        CW32Settings::SetSaveFolder({}); // settings may outlive one test's folder
    }
    void Seed(const std::function<void(CQ47Database&)>& change) {
        CQ47Database db(m_dir.Path() + "/");
        change(db);
        ASSERT_TRUE(db.SaveAll());
    }
    static void AddSite(CQ47Database& db, const QString& name, const QString& description = {}) {
        CQ47DatabaseTable& sites = db.Table(TBL_SITES);
        const int record = db.AddRecord(sites);
        sites.SetValue(record, "Name", name);
        sites.SetValue(record, "Description", description);
    }
    // The window, active, so that its keys reach their commands as a person's would.
    void OpenActive() {
        OpenWindow();
        m_window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    }
    CPageView& Current() { return *m_window->CurrentView(); }
    int Lines() { return Current().Core().LineCount(); }
    // A key typed where the keyboard is now.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target ? target : m_window.get(), key, modifiers);
        QApplication::processEvents(); // the enabling follows once the key is handled
    }
    QString Status(const char* label) {
        auto* shown = m_window->findChild<QLabel*>(label);
        return shown ? shown->text() : QStringLiteral("(no %1)").arg(label);
    }
    QToolButton* Button(const char* name) { return m_window->findChild<QToolButton*>(name); }
    // A toolbar menu opened with the mouse, and one of its items chosen with the mouse.
    void Choose(const char* button, const char* menuName, const char* item) {
        QTest::mouseClick(Button(button), Qt::LeftButton);
        QMenu* menu = nullptr;
        for (QMenu* candidate : m_window->findChildren<QMenu*>(menuName))
            if (candidate->isVisible()) menu = candidate;
        ASSERT_NE(menu, nullptr) << menuName;
        QAction* action = menu->findChild<QAction*>(item);
        ASSERT_NE(action, nullptr) << item;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        QApplication::processEvents();
    }
    void ClickLine(int line) {
        CQ47ListCtrl& list = Current().List();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          list.visualRect(list.model()->index(line, 0)).center());
        QApplication::processEvents();
    }
    int LineOfSite(const QString& name) {
        return Current().Core().LineOfRecord(Current().Core().FindNamedRecord(name));
    }
    QList<int> Selected() { return Current().List().SelectedLines(); }
    // Escape typed in the find box: the box closes, the keyboard goes back to the list, and the
    // window neither closes nor asks.
    void EscapeClosesOnlyTheBox(QWidget* box) {
        m_prompt.m_asked.clear();
        Key(Qt::Key_Escape);
        EXPECT_FALSE(box->isVisible());
        EXPECT_TRUE(m_window->isVisible());
        EXPECT_TRUE(m_prompt.m_asked.isEmpty());
        EXPECT_EQ(QApplication::focusWidget(), &Current().List());
    }
};
} // namespace

TEST_F(DeskTest, KeysRunTheToolbarsCommandsWithTheirChecks) {
    Seed([](CQ47Database& db) {
        AddSite(db, "North");
        AddSite(db, "South");
    });
    OpenActive();
    m_window->SelectPage(kSites);
    const int before = Lines();

    Key(Qt::Key_N, Qt::ControlModifier); // Add
    EXPECT_EQ(Lines(), before + 1);
    EXPECT_TRUE(m_db->Table(TBL_SITES).m_bChanged);
    Key(Qt::Key_S, Qt::ControlModifier); // Save
    EXPECT_FALSE(m_db->Table(TBL_SITES).m_bChanged);
    EXPECT_EQ(CQ47Database(m_dir.Path() + "/").Table(TBL_SITES).GetRecordCount(),
              m_db->Table(TBL_SITES).GetRecordCount());

    Seed([](CQ47Database& db) { AddSite(db, "East"); }); // another program adds a site
    Key(Qt::Key_F5);                                     // Refresh
    EXPECT_EQ(Lines(), before + 2);
    EXPECT_GE(LineOfSite("East"), 0);

    ClickLine(LineOfSite("East"));
    m_prompt.m_asked.clear();
    m_prompt.Answer(W32Answer::No); // the Delete command's own question, declined
    Key(Qt::Key_Delete);
    ASSERT_EQ(m_prompt.m_asked.size(), 1);
    EXPECT_TRUE(m_prompt.m_asked[0].text.startsWith("DELETE DATA"));
    EXPECT_EQ(Lines(), before + 2);
    m_prompt.Answer(W32Answer::Yes);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Lines(), before + 1);
    EXPECT_LT(LineOfSite("East"), 0);

    // Where the command is refused, so is its key: the Results page takes no new lines.
    m_window->SelectPage(kResults);
    const int results = Lines();
    m_prompt.m_asked.clear();
    Key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(Lines(), results);
    EXPECT_TRUE(m_prompt.m_asked.isEmpty());
}

TEST_F(DeskTest, F1OpensTheManualOrSaysItIsMissing) {
    CAppValues& app = CAppValues::Get();
    const QString installDir = app.m_strInstallDir;
    app.m_strInstallDir = m_dir.Path() + "/";
    OpenedFiles opened;
    OpenActive();
    Key(Qt::Key_F1);
    EXPECT_TRUE(opened.m_urls.isEmpty());
    EXPECT_TRUE(Asked("The Instructions for Use are not installed"));

    QFile manual(m_dir.Path("Instructions For Use.pdf"));
    ASSERT_TRUE(manual.open(QIODevice::WriteOnly));
    manual.close();
    m_prompt.m_asked.clear();
    Key(Qt::Key_F1);
    EXPECT_EQ(opened.m_urls, QList<QUrl>({QUrl::fromLocalFile(manual.fileName())}));
    EXPECT_TRUE(m_prompt.m_asked.isEmpty());
    app.m_strInstallDir = installDir;
}

TEST_F(DeskTest, HelpMenuShowsTheManualsKey) {
    OpenActive();
    QTest::mouseClick(Button("helpButton"), Qt::LeftButton);
    QMenu* menu = nullptr;
    for (QMenu* candidate : m_window->findChildren<QMenu*>("helpMenu"))
        if (candidate->isVisible()) menu = candidate;
    ASSERT_NE(menu, nullptr);
    QAction* item = menu->findChild<QAction*>("instructionsItem");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text().section('\t', 1), "F1"); // the shortcut column
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(DeskTest, EscapeAnywhereInTheFindBoxClosesOnlyTheBox) {
    OpenActive();
    m_window->SelectPage(kSites);
    auto* box = m_window->findChild<QWidget*>("findBar");
    ASSERT_NE(box, nullptr);
    // Where the keyboard is when Escape is pressed: the text, or a button reached with Tab.
    const struct {
        int tabs;
        const char* focus;
    } places[] = {{0, "findText"}, {1, "findNextButton"}, {2, "findCloseButton"}};
    for (const auto& place : places) {
        SCOPED_TRACE(place.focus);
        Key(Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(box->isVisible());
        for (int i = 0; i < place.tabs; ++i)
            Key(Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), place.focus);
        EscapeClosesOnlyTheBox(box);
    }
    // With the box closed, Escape is the window's again: it asks before closing.
    m_prompt.Answer(W32Answer::No);
    Key(Qt::Key_Escape);
    EXPECT_FALSE(m_prompt.m_asked.isEmpty());
    EXPECT_TRUE(m_window->isVisible());
}

TEST_F(DeskTest, EveryToolbarButtonExplainsItselfAndNamesItsKey) {
    OpenWindow();
    const QHash<QString, QString> keys = {{"save", "Ctrl+S"},
                                          {"refresh", "F5"},
                                          {"add", "Ctrl+N"},
                                          {"delete", "Del"},
                                          {"help", "F1"}};
    const QStringList labels = {"Sync",   "Save",    "Refresh", "Filter", "Export", "Add",
                                "Delete", "Barcode", "Admin",   "Help",   "Close"};
    QSet<QString> tips;
    for (const QString& label : labels) {
        QToolButton* button = Button(qPrintable(label.toLower() + "Button"));
        ASSERT_NE(button, nullptr) << qPrintable(label);
        const QString tip = button->toolTip();
        EXPECT_GT(tip.size(), label.size() + 8) << qPrintable(label);
        const QString key = keys.value(label.toLower());
        if (!key.isEmpty()) {
            EXPECT_TRUE(tip.contains("(" + key)) << qPrintable(tip);
        }
        tips.insert(tip);
    }
    EXPECT_EQ(tips.size(), labels.size());
    EXPECT_TRUE(Button("findButton")->toolTip().contains("Ctrl+F"));
}

TEST_F(DeskTest, FindBoxFindsTheNextMatchingLineAndWraps) {
    Seed([](CQ47Database& db) {
        AddSite(db, "Alpha");
        AddSite(db, "North Farm");
        AddSite(db, "Beta", "Northern depot"); // matches in another column
        AddSite(db, "Gamma");
        AddSite(db, "upper northgate");
    });
    OpenActive();
    m_window->SelectPage(kSites);
    QList<int> matches = {LineOfSite("North Farm"), LineOfSite("Beta"),
                          LineOfSite("upper northgate")};
    std::sort(matches.begin(), matches.end());
    ASSERT_GE(matches.front(), 0);
    auto* box = m_window->findChild<QWidget*>("findBar");
    auto* text = m_window->findChild<QLineEdit*>("findText");
    ASSERT_TRUE(box && text);
    EXPECT_FALSE(box->isVisible());

    Key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), text);
    QTest::keyClicks(text, "NORTH");
    const struct {
        Qt::Key key;
        int match;
        bool wrapped;
    } steps[] = {
        {Qt::Key_Return, 0, false}, {Qt::Key_Return, 1, false}, {Qt::Key_F3, 2, false},
        {Qt::Key_Enter, 0, true},   {Qt::Key_F3, 1, false},
    };
    for (const auto& step : steps) {
        Key(step.key);
        EXPECT_EQ(Selected(), QList<int>({matches[step.match]})) << step.match;
        EXPECT_EQ(Status("findResult") == "From the top", step.wrapped) << step.match;
        EXPECT_EQ(QApplication::focusWidget(), text); // typing goes on in the box
    }
    // A text no line holds: said, and the selection stays.
    Key(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(text, "zebra");
    Key(Qt::Key_Return);
    EXPECT_EQ(Status("findResult"), "Not found");
    EXPECT_EQ(Selected(), QList<int>({matches[1]}));
    // In the box, Delete deletes a character, not the selected line.
    m_prompt.m_asked.clear();
    Key(Qt::Key_Home);
    Key(Qt::Key_Delete);
    EXPECT_EQ(text->text(), "ebra");
    EXPECT_TRUE(m_prompt.m_asked.isEmpty());
    EXPECT_EQ(Selected(), QList<int>({matches[1]}));

    // Escape closes the box, not the window; the keyboard goes back to the list.
    EscapeClosesOnlyTheBox(box);
    // The status bar's button opens it again, with the text kept and selected.
    QTest::mouseClick(Button("findButton"), Qt::LeftButton);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(text->selectedText(), "ebra");
}

TEST_F(DeskTest, StatusBarFollowsFilterEditAndLogin) {
    Seed([](CQ47Database& db) {
        AddSite(db, "North");
        AddSite(db, "South");
        PageCore sites(db, *::FindPage("Sites"));
        sites.RestoreDefaultView();
        sites.AddQuickColumnFilter(0, "North");
        sites.Filter().m_strName = "Only North";
        sites.Filter().Save(db);
        CQ47DatabaseTable& users = db.Table(TBL_USERS);
        const int admin = db.AddRecord(users);
        users.SetValue(admin, "ID", "ADMIN");
        users.SetValue(admin, "Name", "Ada Admin");
        users.SetValue(admin, "Password", QString::number(PasswordCode("KEY1")));
    });
    OpenActive();
    QTest::mouseClick(PageButton("Sites"), Qt::LeftButton);
    const int records = m_db->Table(TBL_SITES).GetRecordCount();
    const QString all = QString("%1 of %1 lines").arg(records);
    EXPECT_EQ(Status("statusLines"), all);
    EXPECT_EQ(Status("statusFilter"), "Default view");
    EXPECT_EQ(Status("statusChanges"), "No unsaved changes");
    EXPECT_EQ(Status("statusUser"), "Nobody logged in");
    EXPECT_EQ(Status("statusDatabase"), "File: Database.mdb");
    EXPECT_EQ(m_window->findChild<QLabel*>("statusDatabase")->toolTip(),
              QFileInfo(m_dir.Path("Database.mdb")).absoluteFilePath());

    Choose("filterButton", "filterMenu", "savedFilterItem");
    EXPECT_EQ(Status("statusLines"), QString("1 of %1 lines").arg(records));
    EXPECT_EQ(Status("statusFilter"), "Filter: Only North");
    Choose("filterButton", "filterMenu", "restoreDefaultItem");
    EXPECT_EQ(Status("statusLines"), all);
    EXPECT_EQ(Status("statusFilter"), "Default view");

    // An edit in place: the description of North, typed and ended with Enter.
    CQ47ListCtrl& list = Current().List();
    int description = -1;
    for (int column = 0; column < Current().Core().ColumnCount(); ++column)
        if (Current().Core().ColumnPlainTitle(column) == "Description") description = column;
    ASSERT_GE(description, 0);
    {
        UiDriver driver;
        driver.Editor([](QWidget* control) {
            QTest::keyClicks(control, "by the river");
            QTest::keyClick(control, Qt::Key_Return);
        });
        QTest::mouseDClick(
            list.viewport(), Qt::LeftButton, {},
            list.visualRect(list.model()->index(LineOfSite("North"), description)).center());
        QApplication::processEvents();
    }
    EXPECT_EQ(Status("statusChanges"), "Unsaved changes");
    // The editor was a window of its own: offscreen, nobody hands the activation back, and the
    // last window the platform activated may be a hidden menu's.
    QApplication::setActiveWindow(m_window.get());
    ASSERT_EQ(QApplication::activeWindow(), m_window.get());
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Status("statusChanges"), "No unsaved changes");

    CModalScript script;
    script.Then([](QWidget* w) {
        QTest::keyClicks(Child<QLineEdit>(w, "password"), "KEY1");
        QTest::mouseClick(Child<QPushButton>(w, "okButton"), Qt::LeftButton);
    });
    Choose("adminButton", "adminMenu", "adminLoginItem");
    EXPECT_EQ(Status("statusUser"), "Logged in: Ada Admin [ADMIN]");
}

TEST(MainStatusBar, ServerTargetsShowHostAndNameButNeverAPassword) {
    const struct {
        const char* target;
        const char* shown;
    } cases[] = {
        {"postgresql://pq47@db.example.org:5433/site?sslmode=require&password=secret",
         "pq47@db.example.org:5433/site"},
        {"postgresql://alice:secret@db.example.org/site", "alice@db.example.org/site"},
        {"postgres:///site", "localhost/site"},
        {"host=db.example.org dbname=site user=bob password='secret words'",
         "bob@db.example.org/site"},
        {"dbname = site password=secret port=5433", "localhost:5433/site"},
        {"service=site", "service site"},
    };
    for (const auto& c : cases) {
        const QString shown = CMainStatusBar::ServerLabel(c.target);
        EXPECT_EQ(shown, c.shown) << c.target;
        EXPECT_FALSE(shown.contains("secret")) << c.target;
    }
}

TEST_F(DeskTest, TwoSortsShowTwoArrowsAndKeepTheListScrolledAcross) {
    Seed([](CQ47Database& db) {
        CQ47DatabaseTable& results = db.Table(TBL_RESULTS);
        const char* rows[][3] = {{"000001-000001", "B02", "S"},
                                 {"000001-000002", "A01", "4"},
                                 {"000001-000003", "B02", "C"},
                                 {"000001-000004", "A01", "S"},
                                 {"000001-000005", "A01", "C"}};
        for (const auto& row : rows) {
            const int record = db.AddRecord(results);
            results.SetValue(record, "ResultID", row[0]);
            results.SetValue(record, "UserID", row[1]);
            results.SetValue(record, "SampleType", row[2]);
        }
    });
    OpenActive();
    m_window->SelectPage(kResults);
    CQ47ListCtrl& list = Current().List();
    PageCore& core = Current().Core();
    int user = -1, type = -1;
    for (int column = 0; column < core.ColumnCount(); ++column) {
        if (core.ColumnPlainTitle(column) == "User ID") user = column;
        if (core.ColumnPlainTitle(column) == "Sample Type") type = column;
    }
    ASSERT_TRUE(user >= 0 && type > user);
    QScrollBar* across = list.horizontalScrollBar();
    across->setValue(list.Heading().sectionPosition(user) - 20);
    const int scrolled = across->value();
    ASSERT_GT(scrolled, 0) << "the list must be scrolled across for this test";

    // The heading's menu by a click on an item, its sort item chosen with the mouse.
    auto sortBy = [&](int column, const char* item) {
        UiDriver driver;
        driver.Window<QMenu>("headerMenu", [item](QMenu* menu) {
            for (QAction* action : menu->actions())
                if (action->text() == item)
                    QTest::mouseClick(menu, Qt::LeftButton, {},
                                      menu->actionGeometry(action).center());
        });
        CW32HeaderCtrl& heading = list.Heading();
        const int x = heading.sectionViewportPosition(column) + heading.sectionSize(column) / 3;
        ASSERT_LT(x, heading.width()) << "the item must be in view";
        QTest::mouseClick(heading.viewport(), Qt::LeftButton, {}, QPoint(x, heading.height() / 2));
        QApplication::processEvents();
    };
    sortBy(type, "Z-A: Sort Descending");
    EXPECT_EQ(across->value(), scrolled);
    EXPECT_EQ(list.Heading().SortKeys(), QList<CW32SortKey>({{type, true}}));
    sortBy(user, "A-Z: Sort Ascending");
    EXPECT_EQ(across->value(), scrolled);
    // The keys apply left to right: the user first, then the sample type.
    EXPECT_EQ(list.Heading().SortKeys(), QList<CW32SortKey>({{user, false}, {type, true}}));
    EXPECT_GT(list.Heading().ArrowRect(user).width(), list.Heading().ArrowRect(type).width());
    QStringList shown;
    for (int line = 0; line < Lines(); ++line)
        shown << core.GetCellText(line, user) + "/" + core.GetCellText(line, type);
    EXPECT_EQ(shown, QStringList({"A01/S", "A01/C", "A01/4", "B02/S", "B02/C"}));
    EXPECT_EQ(Status("statusFilter"), "Changed view");
}

TEST_F(DeskTest, SaveAsProposesTheFolderLastUsedElseDocuments) {
    const QString documents = m_dir.Path("My Documents");
    QDir().mkpath(documents);
    QFile dirs(m_dir.Path("config/user-dirs.dirs"));
    QDir().mkpath(m_dir.Path("config"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write(QString("XDG_DOCUMENTS_DIR=\"%1\"\n").arg(documents).toUtf8());
    dirs.close();
    const QString elsewhere = m_dir.Path("exports");
    QDir().mkpath(elsewhere);
    Seed([](CQ47Database& db) {
        CQ47DatabaseTable& locations = db.Table(TBL_LOCATIONS);
        locations.SetValue(db.AddRecord(locations), "Name", "Lab");
    });
    OpenedFiles opened;
    OpenActive();
    m_window->m_makeProgress = [](QWidget*) { return std::make_unique<CW32NullProgress>(); };
    auto exportAll = [this](int page) {
        m_window->SelectPage(page);
        Choose("exportButton", "exportMenu", "exportAllItem");
    };

    m_prompt.FileName(elsewhere + "/sites.csv");
    exportAll(kSites);
    ASSERT_EQ(m_prompt.m_askedFiles.size(), 1);
    EXPECT_EQ(m_prompt.m_askedFiles[0].proposed, documents + "/Sites.csv");
    EXPECT_TRUE(QFile::exists(elsewhere + "/sites.csv"));
    exportAll(kLocations); // cancelled
    EXPECT_EQ(m_prompt.m_askedFiles.value(1).proposed, elsewhere + "/Locations.csv");
    exportAll(kSites); // the page's own last path
    EXPECT_EQ(m_prompt.m_askedFiles.value(2).proposed, elsewhere + "/sites.csv");
    // The folder last used is gone: back to Documents, never the working directory.
    QDir(elsewhere).removeRecursively();
    exportAll(kLocations);
    EXPECT_EQ(m_prompt.m_askedFiles.value(3).proposed, documents + "/Locations.csv");
    exportAll(kSites);
    EXPECT_EQ(m_prompt.m_askedFiles.value(4).proposed, documents + "/sites.csv");
}

TEST_F(DeskTest, TheSaveAsDialogOpensInTheProposedFolder) {
    const QString folder = m_dir.Path("exports");
    QDir().mkpath(folder);
    CW32Settings::SetSaveFolder(folder);
    OpenedFiles opened;
    OpenActive();
    m_window->m_makeProgress = [](QWidget*) { return std::make_unique<CW32NullProgress>(); };
    m_window->SelectPage(kSites);
    CMessageBoxPrompt boxes; // the window program's own dialogs from here on
    QString shownFolder, shownName;
    CModalScript script;
    script.Then([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), "saveAsDialog");
        shownFolder = dialog->directory().absolutePath();
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        shownName = name->text();
        name->selectAll();
        QTest::keyClicks(name, "north");
        QTest::keyClick(name, Qt::Key_Return);
    });
    Choose("exportButton", "exportMenu", "exportAllItem");
    EXPECT_EQ(script.Left(), 0);
    EXPECT_EQ(shownFolder, folder);
    EXPECT_EQ(shownName, "Sites.csv");
    EXPECT_TRUE(QFile::exists(folder + "/north.csv")); // the file type's suffix added
    EXPECT_EQ(opened.m_urls.size(), 1);
}

TEST_F(DeskTest, SmallWindowKeepsPageLabelsWholeAndTilesDistinct) {
    QWidget tiny;
    tiny.setGeometry(20, 20, 300, 200);
    CW32Settings::SetWindowPos(tiny.saveGeometry()); // placed small last time
    OpenWindow();
    m_window->resize(100, 100); // as small as the person can make it
    QApplication::processEvents();
    EXPECT_GE(m_window->height(), m_window->minimumHeight());
    QSet<QString> letters;
    for (const CPageButtonInfo& info : PageButtonInfos()) {
        QToolButton* button = PageButton(info.m_pszText);
        ASSERT_NE(button, nullptr);
        const QFontMetrics metrics(button->font());
        // The whole label below an icon that may have shrunk, but not below its smallest.
        EXPECT_GE(button->height(), button->minimumSizeHint().height()) << info.m_pszText;
        EXPECT_GE(button->height(), metrics.height() + button->iconSize().height())
            << info.m_pszText;
        EXPECT_GE(button->iconSize().height(), CPageButton::kSmallestIcon);
        EXPECT_GE(button->width(), metrics.horizontalAdvance(button->text())) << info.m_pszText;
        EXPECT_TRUE(m_window->rect().contains(button->geometry())) << info.m_pszText;
        letters.insert(PageTileLetters(info));
    }
    EXPECT_EQ(letters.size(), PageButtonInfos().size());
    EXPECT_NE(PageTileLetters(PageButtonInfos()[5]), PageTileLetters(PageButtonInfos()[6]));
}

#include "DeskTest.moc"
