// The pages in the main window: the toolbar's enabling, lines added and deleted, going to a
// definition, the Filter, Export, Admin and Help menus, Refresh, and the protection questions
// in front of the commands. Offscreen, real mouse events, a scripted person.
#include "app/gui/GuiFixture.h"
#include "app/gui/OpenedUrls.h"
#include "common/UnitSim.h"
#include "dialogs/GuiHelpers.h"
#include "dialogs/PasswordCode.h"
#include "pages/core/PageCore.h"
#include "platform/W32Progress.h"
#include "platform/W32Wait.h"
#include "ui/UiDriver.h"
#include "ui/list/Q47ListCtrl.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrl>

namespace {
constexpr int kResults = 1014, kSites = 1020, kFilters = 1017;

class MainPagesTest : public GuiTest {
public:
    // Changes the database file before the window opens.
    void Seed(const std::function<void(CQ47Database&)>& change) {
        CQ47Database db(m_dir.Path() + "/");
        change(db);
        ASSERT_TRUE(db.SaveAll());
    }
    static void AddSite(CQ47Database& db, const QString& name) {
        CQ47DatabaseTable& sites = db.Table(TBL_SITES);
        sites.SetValue(db.AddRecord(sites), "Name", name);
    }
    void SeedSitesAndFilter() {
        Seed([](CQ47Database& db) {
            AddSite(db, "North");
            AddSite(db, "South");
            PageCore sites(db, *::FindPage("Sites"));
            sites.RestoreDefaultView();
            sites.AddQuickColumnFilter(0, "North");
            sites.Filter().m_strName = "Only North";
            sites.Filter().Save(db);
        });
    }
    CPageView& Current() { return *m_window->CurrentView(); }
    void ClickLine(int line) {
        CQ47ListCtrl& list = Current().List();
        const QRect cell = list.visualRect(list.model()->index(line, 0));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell.center());
        QApplication::processEvents(); // the enabling follows once the input is handled
    }
    int Lines() { return Current().Core().LineCount(); }
    void SetProtection(int bits) {
        m_db->Table(TBL_SETTINGS).SetValue(0, "AppProtection", QString::number(bits));
        m_db->SaveAll();
        CAppAccess::Get().RefreshProtection();
    }
    // Progress reports are counted, and pass without waiting for anybody.
    void CountProgress() {
        m_window->m_makeProgress = [this](QWidget*) {
            ++m_nProgress;
            return std::make_unique<CW32NullProgress>();
        };
    }
    int m_nProgress = 0;
};
} // namespace

TEST_F(MainPagesTest, EnablingFollowsThePageAndItsSelection) {
    SeedSitesAndFilter();
    OpenWindow();
    const struct {
        int page;
        bool add, filter, exportable;
    } cases[] = {
        {kResults, false, true, false}, // the template holds no results
        {kSites, true, true, true},
        {kFilters, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        m_window->SelectPage(c.page);
        EXPECT_EQ(m_window->Command(ID_ADD)->isEnabled(), c.add);
        EXPECT_EQ(m_window->Command(ID_FILTER)->isEnabled(), c.filter);
        EXPECT_EQ(m_window->Command(ID_EXPORT)->isEnabled(), c.exportable);
        EXPECT_FALSE(m_window->Command(ID_DELETE)->isEnabled());
        EXPECT_TRUE(m_window->Command(ID_BARCODE)->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), &Current().List());
    }
    m_window->SelectPage(kSites);
    ClickLine(0);
    EXPECT_TRUE(m_window->Command(ID_DELETE)->isEnabled());
    QMenu* menu = OpenMenu(ID_EXPORT, "exportMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(Item(menu, "exportSelectedItem")->isEnabled());
    EXPECT_FALSE(Item(menu, "exportKineticItem")->isEnabled()); // Sites hold no kinetic data
    menu->close();
}

TEST_F(MainPagesTest, AddAndDeleteLinesFromTheToolbar) {
    SeedSitesAndFilter();
    OpenWindow();
    m_window->SelectPage(kSites);
    const int before = Lines();
    Click(ID_ADD);
    EXPECT_EQ(Lines(), before + 1);
    EXPECT_TRUE(m_window->Command(ID_SAVE)->isEnabled());
    ASSERT_TRUE(Current().List().HasSelection()); // the new line
    m_prompt.Answer(W32Answer::Yes);              // DELETE DATA
    Click(ID_DELETE);
    EXPECT_EQ(Lines(), before);
    EXPECT_FALSE(m_window->Command(ID_DELETE)->isEnabled());
}

TEST_F(MainPagesTest, ProtectedCommandsAskFirstAndStopWhenDeclined) {
    SeedSitesAndFilter();
    const struct {
        const char* name;
        int protection;
        std::function<void(MainPagesTest&)> command;
    } cases[] = {
        {"sync", FEATURE_SYNC, [](MainPagesTest& t) { t.Click(ID_SYNC); }},
        {"add a site", FEATURE_SITES, [](MainPagesTest& t) { t.Click(ID_ADD); }},
        {"export", FEATURE_EXPORT,
         [](MainPagesTest& t) { t.Choose(ID_EXPORT, "exportMenu", "exportAllItem"); }},
        {"new filter", FEATURE_FILTERS,
         [](MainPagesTest& t) { t.Choose(ID_FILTER, "filterMenu", "createFilterItem"); }},
        {"unit settings", FEATURE_ADMIN,
         [](MainPagesTest& t) { t.Choose(ID_ADMIN, "adminMenu", "unitSettingsItem"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWindow();
        CountProgress();
        m_window->SelectPage(kSites);
        SetProtection(c.protection);
        const int lines = Lines();
        m_prompt.m_asked.clear();
        m_prompt.Answer(W32Answer::No);
        CModalScript nothingModal;
        c.command(*this);
        ASSERT_EQ(m_prompt.m_asked.size(), 1);
        EXPECT_EQ(m_prompt.m_asked[0].text, CAppAccess::ProtectedQuestion(c.protection));
        EXPECT_EQ(nothingModal.m_nUnexpected, 0);
        EXPECT_EQ(m_nProgress, 0);
        EXPECT_TRUE(m_prompt.m_askedFiles.isEmpty());
        EXPECT_EQ(Lines(), lines);
        m_window.reset();
        CAppAccess::Get().Reset();
    }
}

TEST_F(MainPagesTest, AdministratorLoginThenTheUnitDialogsWithoutQuestions) {
    Seed([](CQ47Database& db) {
        CQ47DatabaseTable& users = db.Table(TBL_USERS);
        const int admin = db.AddRecord(users);
        users.SetValue(admin, "ID", "ADMIN");
        users.SetValue(admin, "Password", QString::number(PasswordCode("KEY1")));
    });
    OpenWindow();
    QStringList shown;
    CModalScript script;
    script
        .Then([](QWidget* w) {
            QTest::keyClicks(Child<QLineEdit>(w, "password"), "KEY1");
            QTest::mouseClick(Child<QPushButton>(w, "okButton"), Qt::LeftButton);
        })
        .Then([&shown](QWidget* w) {
            shown << w->objectName();
            qobject_cast<QDialog*>(w)->reject();
        })
        .Then([&shown](QWidget* w) {
            shown << w->objectName();
            qobject_cast<QDialog*>(w)->reject();
        });
    Choose(ID_ADMIN, "adminMenu", "adminLoginItem");
    EXPECT_TRUE(CAppAccess::Get().IsAdministrator());
    // Logged in, the administrator's dialogs open without a question.
    Choose(ID_ADMIN, "adminMenu", "unitSettingsItem");
    Choose(ID_ADMIN, "adminMenu", "timeDateItem");
    EXPECT_TRUE(m_prompt.m_asked.isEmpty());
    EXPECT_EQ(shown, QStringList({"settingsDlg", "timeDateDlg"}));
    EXPECT_EQ(script.m_nUnexpected, 0);
    EXPECT_TRUE(m_window->windowTitle().endsWith(" - ADMIN"));
    QMenu* menu = OpenMenu(ID_ADMIN, "adminMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(Item(menu, "adminLoginItem")->isChecked());
    EXPECT_FALSE(Item(menu, "adminLoginItem")->isEnabled());
    menu->close();
}

TEST_F(MainPagesTest, BarcodeButtonOpensThePassThroughDialog) {
    OpenWindow();
    QString shown;
    CModalScript script;
    script.Then([&shown](QWidget* w) {
        shown = w->objectName();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    Click(ID_BARCODE);
    EXPECT_EQ(shown, "barcodeDlg");
    EXPECT_EQ(script.m_nUnexpected, 0);
    EXPECT_TRUE(m_window->isVisible());
}

TEST_F(MainPagesTest, RecordDialogsOpenFromTheirCells) {
    Seed([](CQ47Database& db) {
        CQ47DatabaseTable& units = db.Table(TBL_UNITS);
        const int unit = db.AddRecord(units);
        units.SetValue(unit, "Locked", "0");
    });
    OpenWindow();
    const struct {
        int page;
        const char* column;
        const char* dialog;
    } cases[] = {
        {1011, "Password", "passwordDlg"},          {1011, "Unit Restrictions", "restrictionsDlg"},
        {1013, "Result Bands", "protocolBandsDlg"}, {1012, "Curve X (RLU)", "assayDlg"},
        {1015, "Connection", "connectivityDlg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        m_window->SelectPage(c.page);
        if (Current().Core().CanAddLines()) Click(ID_ADD);
        const int line = Current().Core().CanAddLines() ? Current().List().FirstSelectedLine() : 0;
        int column = -1;
        for (int i = 0; i < Current().Core().ColumnCount(); ++i)
            if (Current().Core().ColumnPlainTitle(i) == c.column) column = i;
        ASSERT_GE(column, 0);
        ASSERT_GE(line, 0);
        QString shown;
        CModalScript script;
        script.Then([&shown](QWidget* w) {
            shown = w->objectName();
            qobject_cast<QDialog*>(w)->reject();
        });
        CQ47ListCtrl& list = Current().List();
        list.scrollTo(list.model()->index(line, column));
        const QRect cell = list.visualRect(list.model()->index(line, column));
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(shown, c.dialog);
        EXPECT_EQ(script.m_nUnexpected, 0);
    }
}

TEST_F(MainPagesTest, GoToDefinitionShowsThePageWithTheNamedLineSelected) {
    SeedSitesAndFilter();
    OpenWindow();
    const uint16_t sites = m_db->Table(TBL_SITES).m_wReferenceCode;
    m_window->GoToDefinition(sites, "south");
    EXPECT_EQ(m_window->CurrentPage(), kSites);
    const QList<int> selected = Current().List().SelectedLines();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(Current().Core().GetCellText(selected[0], 0), "South");
    m_window->SelectPage(kResults);
    m_window->GoToDefinition(sites, "Nowhere");
    EXPECT_EQ(m_window->CurrentPage(), kSites);
    EXPECT_FALSE(Current().List().HasSelection());
}

TEST_F(MainPagesTest, FilterMenuOffersAndAppliesTheSavedFilters) {
    SeedSitesAndFilter();
    OpenWindow();
    m_window->SelectPage(kSites);
    const int all = Lines();
    QMenu* menu = OpenMenu(ID_FILTER, "filterMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Item(menu, "createFilterItem")->text(), "Create New 'Sites' Filter...");
    EXPECT_FALSE(Item(menu, "modifyFilterItem")->isEnabled());
    EXPECT_FALSE(Item(menu, "restoreDefaultItem")->isEnabled());
    EXPECT_TRUE(Item(menu, "defaultViewItem")->isChecked());
    QAction* saved = Item(menu, "savedFilterItem");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->text(), QString::fromUtf8("\u00bb Only North"));
    EXPECT_FALSE(saved->isChecked());
    Choose(menu, saved);
    EXPECT_EQ(Lines(), 1);
    EXPECT_TRUE(Current().Heading().text().contains("[Only North]", Qt::CaseInsensitive));

    menu = OpenMenu(ID_FILTER, "filterMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(Item(menu, "savedFilterItem")->isChecked());
    EXPECT_TRUE(Item(menu, "modifyFilterItem")->isEnabled());
    EXPECT_FALSE(Item(menu, "defaultViewItem")->isChecked());
    Choose(menu, Item(menu, "restoreDefaultItem"));
    EXPECT_EQ(Lines(), all);
}

TEST_F(MainPagesTest, RefreshReadsTheTableAgainAndCtrlRestoresTheDefaultView) {
    SeedSitesAndFilter();
    OpenWindow();
    m_window->SelectPage(kSites);
    Choose(ID_FILTER, "filterMenu", "savedFilterItem");
    ASSERT_EQ(Lines(), 1);
    Seed([](CQ47Database& db) { AddSite(db, "East"); }); // another program's change
    const int withEast = m_db->Table(TBL_SITES).GetRecordCount() + 1;

    Click(ID_REFRESH); // the filter stays
    EXPECT_EQ(Lines(), 1);
    EXPECT_EQ(m_db->Table(TBL_SITES).GetRecordCount(), withEast);
    m_prompt.SetKeyDown(W32Key::Ctrl, true);
    Click(ID_REFRESH);
    m_prompt.SetKeyDown(W32Key::Ctrl, false);
    EXPECT_EQ(Lines(), withEast);
    EXPECT_TRUE(Current().Core().Filter().m_bDefaultView);

    // Unsaved changes: Cancel keeps them and reads nothing.
    Click(ID_ADD);
    m_prompt.m_asked.clear();
    m_prompt.Answer(W32Answer::Cancel);
    Click(ID_REFRESH);
    ASSERT_EQ(m_prompt.m_asked.size(), 1);
    EXPECT_EQ(m_db->Table(TBL_SITES).GetRecordCount(), withEast + 1);
}

// After Add the keyboard is on the new line's first editable cell, the line in view: what the
// person types next is that cell's new text.
TEST_F(MainPagesTest, AfterAddTypingGoesIntoTheNewLinesFirstEditableCell) {
    Seed([](CQ47Database& db) {
        for (int i = 0; i < 80; ++i)
            AddSite(db, QString("Site %1").arg(i));
    });
    OpenWindow();
    QTest::mouseClick(PageButton("Sites"), Qt::LeftButton);
    CQ47ListCtrl& list = Current().List();
    list.scrollToTop();
    Click(ID_ADD);
    EXPECT_EQ(QApplication::focusWidget(), &list);
    const int line = list.FirstSelectedLine();
    const int record = list.RecordOfLine(line);
    ASSERT_GE(record, 0);
    const QModelIndex current = list.currentIndex();
    ASSERT_EQ(current.row(), line);
    for (int c = 0; c < current.column(); ++c)
        EXPECT_FALSE(Current().Core().IsCellEditable(record, list.FieldOfColumn(c))) << c;
    const int field = list.FieldOfColumn(current.column());
    ASSERT_TRUE(Current().Core().IsCellEditable(record, field));
    EXPECT_TRUE(list.viewport()->rect().contains(list.visualRect(current).center()));

    UiDriver driver;
    driver.Editor([](QWidget* control) {
        QTest::keyClicks(control, "ast");
        QTest::keyClick(control, Qt::Key_Return);
    });
    QTest::keyClicks(QApplication::focusWidget(), "E");
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(m_db->Table(TBL_SITES).GetValue(record, field), "East");
    EXPECT_EQ(QApplication::focusWidget(), &list);
}

TEST_F(MainPagesTest, ExportWritesTheChosenFileAndOpensIt) {
    SeedSitesAndFilter();
    OpenWindow();
    CountProgress();
    OpenedUrls opened;
    m_window->SelectPage(kSites);
    const struct {
        const char* name;
        const char* item;
        int clickLine; // -1: no selection
        int rows;      // data rows written; -1: every line
    } cases[] = {
        {"all", "exportAllItem", -1, -1},
        {"selected", "exportSelectedItem", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.clickLine >= 0) ClickLine(c.clickLine);
        const QString chosen = m_dir.Path(QString("%1.txt").arg(c.name));
        m_prompt.FileName(chosen);
        Choose(ID_EXPORT, "exportMenu", c.item);
        const QString written = m_dir.Path(QString("%1.csv").arg(c.name));
        QFile file(written);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> rows = file.readAll().split('\n');
        EXPECT_EQ(rows.value(0), "sep=,\r");
        EXPECT_EQ(rows.size(), 2 + (c.rows < 0 ? Lines() : c.rows) + 1); // the last line ends
        if (c.clickLine >= 0) {
            EXPECT_TRUE(
                rows.value(2).contains(Current().Core().GetCellText(c.clickLine, 0).toUtf8()));
        }
        ASSERT_FALSE(opened.m_urls.isEmpty());
        EXPECT_EQ(opened.m_urls.last().toLocalFile(), QFileInfo(written).absoluteFilePath());
    }
    EXPECT_EQ(m_nProgress, 2);
    EXPECT_EQ(m_prompt.m_askedFiles.value(1).proposed, m_dir.Path("all.csv")); // the last path

    // A file that cannot be made or must not be written over: said with the reason, nothing
    // opened, the database as it was.
    const QString database = m_dir.Path("Database.mdb");
    ASSERT_TRUE(QFile::link(database, m_dir.Path("link.csv")));
    QFile file(database);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    const int openedBefore = opened.m_urls.size();
    const struct {
        QString file, reason;
    } failures[] = {
        {m_dir.Path("missing/folder/x.csv"), "No such file or directory"},
        {m_dir.Path("link.csv"), "Will not write over " + m_dir.Path("link.csv") +
                                     ": it is the database " + database + "."},
    };
    for (const auto& f : failures) {
        m_prompt.FileName(f.file);
        Choose(ID_EXPORT, "exportMenu", "exportAllItem");
        ASSERT_FALSE(m_prompt.m_asked.isEmpty());
        EXPECT_EQ(m_prompt.m_asked.last().text,
                  "Failed to open output CSV file:\n\n\t" + f.file + "\n\n" + f.reason);
    }
    EXPECT_EQ(opened.m_urls.size(), openedBefore);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

// The progress report of an export during which the program is asked to quit (a SIGTERM).
class QuitDuringProgress : public CW32NullProgress {
public:
    void SetPos(int, int pos) override {
        if (pos == 2) W32RequestQuit();
    }
};

TEST_F(MainPagesTest, ExportStoppedByAQuitRequestLeavesTheOldFile) {
    Seed([](CQ47Database& db) {
        for (const char* name : {"North", "South", "East", "West"})
            AddSite(db, name);
    });
    OpenWindow();
    m_window->m_makeProgress = [](QWidget*) { return std::make_unique<QuitDuringProgress>(); };
    OpenedUrls opened;
    m_window->SelectPage(kSites);
    QFile old(m_dir.Path("stopped.csv"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    m_prompt.FileName(old.fileName());
    Choose(ID_EXPORT, "exportMenu", "exportAllItem");
    const bool quitting = W32QuitRequested();
    W32ClearQuit();
    EXPECT_TRUE(quitting);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old");
    EXPECT_EQ(QDir(m_dir.Path()).entryList({"stopped.csv*"}, QDir::Files),
              QStringList({"stopped.csv"}));
    EXPECT_TRUE(opened.m_urls.isEmpty());
    EXPECT_TRUE(m_prompt.m_asked.isEmpty()); // nothing to answer on the way out
}

TEST_F(MainPagesTest, KineticExportOfMoreThan250LinesAsksAndKeepsTheFirst250) {
    Seed([](CQ47Database& db) {
        CQ47DatabaseTable& results = db.Table(TBL_RESULTS);
        for (int i = 0; i < 251; ++i)
            results.SetValue(db.AddRecord(results), "KineticData", "1.5;2.5;3");
    });
    OpenWindow();
    CountProgress();
    OpenedUrls opened;
    ClickLine(0); // Ctrl+A acts on a list that has a selection
    QTest::keyClick(&Current().List(), Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(Current().List().SelectedLines().size(), 251);
    m_prompt.Answer(W32Answer::Cancel);
    Choose(ID_EXPORT, "exportMenu", "exportKineticItem");
    ASSERT_EQ(m_prompt.m_asked.size(), 1);
    EXPECT_TRUE(m_prompt.m_asked[0].text.startsWith("Too many lines selected."));
    EXPECT_TRUE(m_prompt.m_askedFiles.isEmpty());

    m_prompt.Answer(W32Answer::Ok);
    m_prompt.FileName(m_dir.Path("kinetic.csv"));
    Choose(ID_EXPORT, "exportMenu", "exportKineticItem");
    QFile file(m_dir.Path("kinetic.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray counts;
    for (const QByteArray& row : file.readAll().split('\n'))
        if (row.startsWith("\"Kinetic Data\"")) counts = row.trimmed();
    EXPECT_EQ(counts.count(",3"), 250) << counts.left(200).constData();
    EXPECT_EQ(opened.m_urls.size(), 1);
}

TEST_F(MainPagesTest, HelpMenuOpensTheManualAndOnlySafeSupportAddresses) {
    OpenWindow();
    OpenedUrls opened;
    QMenu* menu = OpenMenu(ID_HELP, "helpMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(Item(menu, "instructionsItem")->isEnabled()); // no manual installed
    EXPECT_FALSE(Item(menu, "appUpdatesItem")->isEnabled());
    menu->close();
    CAppValues::Get().m_strInstallDir = m_dir.Path() + "/";
    QFile manual(m_dir.Path("Instructions For Use.pdf"));
    ASSERT_TRUE(manual.open(QIODevice::WriteOnly));
    manual.close();
    Choose(ID_HELP, "helpMenu", "instructionsItem");
    CAppValues::Get().m_strInstallDir.clear();
    ASSERT_EQ(opened.m_urls.size(), 1);
    EXPECT_EQ(opened.m_urls[0].toLocalFile(), QFileInfo(manual).absoluteFilePath());

    const struct {
        const char* value;
        const char* opens; // nullptr: nothing opened, the value is shown instead
    } cases[] = {
        {"help@example.com", "mailto:help@example.com"},
        {" mailto:help@example.com", "mailto:help@example.com"}, // the scheme once
        {"https://example.com/support", "https://example.com/support"},
        {"file:///usr/bin/xterm", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        opened.m_urls.clear();
        m_prompt.m_asked.clear();
        m_db->Table(TBL_SETTINGS).SetValue(0, "Support", c.value);
        Choose(ID_HELP, "helpMenu", "supportItem");
        if (c.opens) {
            ASSERT_EQ(opened.m_urls.size(), 1);
            EXPECT_EQ(opened.m_urls[0].toString(), c.opens);
        } else {
            EXPECT_TRUE(opened.m_urls.isEmpty());
            EXPECT_EQ(m_prompt.m_asked.size(), 1);
        }
    }
}

// The Password cell of the Users page: a user who logs in here cannot be given an empty
// password, a user of the Units only can.
TEST_F(MainPagesTest, EmptyPasswordOnlyForUsersWhoDoNotLogInHere) {
    Seed([](CQ47Database& db) {
        CQ47DatabaseTable& users = db.Table(TBL_USERS);
        for (const auto& [id, appUser] : {std::pair{"BOB", "1"}, std::pair{"UNIT1", "0"}}) {
            const int row = db.AddRecord(users);
            users.SetValue(row, "ID", id);
            users.SetValue(row, "AppUser", appUser);
        }
    });
    OpenWindow();
    m_window->SelectPage(1011);
    CQ47ListCtrl& list = Current().List();
    int column = -1;
    for (int c = 0; c < list.model()->columnCount(); ++c)
        if (list.model()->headerData(c, Qt::Horizontal).toString().contains("Password")) column = c;
    ASSERT_GE(column, 0);
    const struct {
        const char* id;
        bool required;
    } cases[] = {{"BOB", true}, {"UNIT1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        m_prompt.m_asked.clear();
        const int record = m_db->Table(TBL_USERS).FindRecord("ID", c.id);
        const int line = Current().Core().LineOfRecord(record);
        ASSERT_GE(line, 0);
        CModalScript script;
        script.Then([&c](QWidget* w) {
            EXPECT_EQ(w->objectName(), "passwordDlg");
            QTest::mouseClick(Child<QPushButton>(w, "okButton"), Qt::LeftButton); // empty
            if (!c.required) return;
            EXPECT_TRUE(w->isVisible());
            QTest::keyClicks(Child<QLineEdit>(w, "password"), "P1");
            QTest::keyClicks(Child<QLineEdit>(w, "confirm"), "P1");
            QTest::mouseClick(Child<QPushButton>(w, "okButton"), Qt::LeftButton);
        });
        const QRect cell = list.visualRect(list.model()->index(line, column));
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(script.Left(), 0);
        EXPECT_EQ(Asked("A user who may log in to this application needs a password."), c.required);
        const int code = m_db->Table(TBL_USERS).GetNumber(record, "Password");
        EXPECT_EQ(code, c.required ? PasswordCode("P1") : 0);
    }
}

// Without a program for the link (none on the path, no desktop), the address is shown to copy.
TEST_F(MainPagesTest, SupportAddressIsShownWhenNoProgramTakesTheLink) {
    OpenWindow();
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", m_dir.Path("no-programs").toLocal8Bit());
    for (const char* name : {"BROWSER", "DEFAULT_BROWSER", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                             "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
        qunsetenv(name);
    const struct {
        const char* value;
        const char* shown;
    } cases[] = {
        {"mailto:help@example.com", "Support: help@example.com"},
        {"help@example.com", "Support: help@example.com"},
        {"https://example.com/support", "Support: https://example.com/support"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        m_prompt.m_asked.clear();
        m_db->Table(TBL_SETTINGS).SetValue(0, "Support", c.value);
        Choose(ID_HELP, "helpMenu", "supportItem");
        ASSERT_EQ(m_prompt.m_asked.size(), 1);
        EXPECT_EQ(m_prompt.m_asked[0].text, c.shown);
    }
    qputenv("PATH", path);
}

TEST_F(MainPagesTest, UnitScreenshotGoesToTheClipboard) {
    CUnitSim sim;
    ASSERT_TRUE(sim.StartScenario({{"units", QJsonArray{QJsonObject{{"serial", 58}}}}}))
        << qPrintable(sim.Error());
    qputenv("PQ47_VIRTUAL_USB_DIR", sim.UsbDir().toLocal8Bit());
    OpenWindow();
    CountProgress();
    QGuiApplication::clipboard()->clear();
    QSignalSpy ended(m_window.get(), &CPQ47APPDlg::unitWorkEnded);
    Choose(ID_HELP, "helpMenu", "screenshotItem");
    ASSERT_TRUE(ended.wait(60000)); // the capture runs on behind the window's event loop
    EXPECT_EQ(m_nProgress, 1);
    const QImage image = QGuiApplication::clipboard()->image();
    EXPECT_FALSE(image.isNull());
}
