// Every item of the toolbar's menus and of every page's data-list and heading menus, chosen with
// the mouse through the real menus while a person answers what they open (the progress
// reports' OK, the login, every other dialog with Escape). The window must come out of each
// one whole: nothing freed under a running item (the sanitizer build catches a use after free),
// nothing left busy, disabled or open.
#include "app/gui/GuiFixture.h"
#include "app/gui/OpenedUrls.h"
#include "app/gui/PageButtons.h"
#include "common/UnitSim.h"
#include "dialogs/GuiHelpers.h"
#include "dialogs/PasswordCode.h"
#include "pages/core/PageCore.h"
#include "ui/UiDriver.h"
#include "ui/list/Q47ListCtrl.h"
#include "ui/list/W32InplaceEdit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

namespace {
// The person at the desk: acknowledges each finished progress report with its OK button, logs
// in as ADMIN when asked, leaves in-place editors with Escape and closes every other dialog with
// Escape. A dialog that does not go away with Escape is a failure.
class Person {
public:
    Person() {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_timer.start();
    }
    QStringList m_closed; // the dialogs closed with Escape, by object name
    int m_nAcknowledged = 0;

private:
    static QPushButton* WaitingOk() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() != QLatin1String("progressDlg") || !top->isVisible()) continue;
            auto* ok = top->findChild<QPushButton*>("progressOk");
            if (ok && ok->isVisible() && ok->isEnabled()) return ok;
        }
        return nullptr;
    }
    static QWidget* RunningEditor() {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* editor = qobject_cast<CW32InplaceEdit*>(widget);
                editor && editor->IsRunning())
                return editor->findChild<QWidget*>("inplaceControl");
        return nullptr;
    }
    void Tick() {
        if (QPushButton* ok = WaitingOk()) {
            ++m_nAcknowledged;
            QTest::mouseClick(ok, Qt::LeftButton);
            return;
        }
        if (QWidget* editor = RunningEditor()) {
            QWidget* popup = QApplication::activePopupWidget(); // a choice's open list
            QTest::keyClick(popup ? popup : editor, Qt::Key_Escape);
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        if (modal == m_last && ++m_nSeen > 1000) {
            ADD_FAILURE() << qPrintable(modal->objectName()) << " stays open after Escape";
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
            return;
        }
        if (modal == m_last) return;
        m_last = modal;
        m_nSeen = 0;
        if (modal->objectName() == QLatin1String("passwordDlg")) {
            QTest::keyClicks(Child<QLineEdit>(modal, "password"), "KEY1");
            QTest::mouseClick(Child<QPushButton>(modal, "okButton"), Qt::LeftButton);
            return;
        }
        m_closed << modal->objectName();
        QTest::keyClick(modal, Qt::Key_Escape);
    }

    QTimer m_timer;
    QPointer<QWidget> m_last;
    int m_nSeen = 0;
};

class MenuActionsTest : public GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(m_sim.StartScenario({{"units", QJsonArray{QJsonObject{{"serial", 58}}}}}))
            << qPrintable(m_sim.Error());
        qputenv("PQ47_VIRTUAL_USB_DIR", m_sim.UsbDir().toLocal8Bit());
        CQ47Database db(m_dir.Path() + "/");
        CQ47DatabaseTable& users = db.Table(TBL_USERS);
        const int admin = db.AddRecord(users);
        users.SetValue(admin, "ID", "ADMIN");
        users.SetValue(admin, "Password", QString::number(PasswordCode("KEY1")));
        CQ47DatabaseTable& sites = db.Table(TBL_SITES);
        for (const char* name : {"North", "South"})
            sites.SetValue(db.AddRecord(sites), "Name", name);
        CQ47DatabaseTable& results = db.Table(TBL_RESULTS);
        for (int i = 0; i < 3; ++i)
            results.SetValue(db.AddRecord(results), "KineticData", "1.5;2.5;3");
        PageCore view(db, *::FindPage("Sites"));
        view.RestoreDefaultView();
        view.AddQuickColumnFilter(0, "North");
        view.Filter().m_strName = "Only North";
        view.Filter().Save(db);
        ASSERT_TRUE(db.SaveAll());
        // The manual, so that its item is enabled too.
        CAppValues::Get().m_strInstallDir = m_dir.Path() + "/";
        QFile manual(m_dir.Path("Instructions For Use.pdf"));
        ASSERT_TRUE(manual.open(QIODevice::WriteOnly));
    }
    void TearDown() override {
        CAppValues::Get().m_strInstallDir.clear();
        GuiTest::TearDown();
    }
    void ClickPage(int id) {
        for (const CPageButtonInfo& info : PageButtonInfos())
            if (info.m_nId == id) QTest::mouseClick(PageButton(info.m_pszText), Qt::LeftButton);
        ASSERT_EQ(m_window->CurrentPage(), id);
    }
    void ClickFirstLine() {
        CQ47ListCtrl& list = m_window->CurrentView()->List();
        if (list.GetLineCount() == 0) return;
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          list.visualRect(list.model()->index(0, 0)).center());
        ASSERT_TRUE(list.HasSelection());
    }
    // After an item: it was chosen once (every receiver of its signal ran, so the item lived
    // through its own work), and the window is whole and idle again.
    void ExpectSettled(const QString& item, int triggered) {
        SCOPED_TRACE(qPrintable(item));
        EXPECT_EQ(triggered, 1);
        EXPECT_FALSE(m_window->IsBusy());
        EXPECT_TRUE(m_window->isEnabled());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
    // Chooses each enabled item of a toolbar menu in turn, the menu opened anew each time.
    void ChooseEveryItem(int command, const char* name) {
        QMenu* menu = OpenMenu(command, name);
        ASSERT_NE(menu, nullptr) << name;
        int count = menu->actions().size();
        menu->close();
        for (int i = 0; i < count; ++i) {
            ClickFirstLine(); // the items for selected lines too
            menu = OpenMenu(command, name);
            ASSERT_NE(menu, nullptr) << name;
            ASSERT_EQ(menu->actions().size(), count) << name;
            QAction* item = menu->actions().at(i);
            if (item->isSeparator() || !item->isEnabled()) {
                menu->close();
                continue;
            }
            const QString label = QString("%1 / %2").arg(name, item->text());
            if (item->objectName().startsWith("export")) {
                m_exports << m_dir.Path(QString("export%1.csv").arg(m_exports.size()));
                m_prompt.FileName(m_exports.last());
            }
            int triggered = 0;
            QObject::connect(item, &QAction::triggered, [&triggered] { ++triggered; });
            QSignalSpy unitWorkEnded(m_window.get(), &CPQ47APPDlg::unitWorkEnded);
            Choose(menu, item);
            // Unit work goes on after the item has returned; the window says when it has ended.
            if (m_window->IsBusy()) {
                EXPECT_TRUE(unitWorkEnded.wait(60000)) << qPrintable(label);
            }
            ExpectSettled(label, triggered);
            m_chosen << label;
        }
    }

    CUnitSim m_sim;
    QStringList m_exports;
    QStringList m_chosen;
};

// The page's heading menu or data-list menu (shown by `open`), each enabled item chosen in turn;
// a submenu is opened with the keyboard and its first item clicked.
void ChooseEveryPageItem(const char* name, const std::function<void()>& open,
                         const std::function<void(const QString&, int)>& settled) {
    int count = 0;
    {
        UiDriver driver;
        driver.Window<QMenu>(name, [&count](QMenu* menu) {
            count = menu->actions().size();
            menu->close();
        });
        open();
    }
    ASSERT_GT(count, 0) << name;
    for (int i = 0; i < count; ++i) {
        int triggered = 0;
        QString label;
        bool chosen = false;
        UiDriver driver;
        driver.Window<QMenu>(name, [&, i](QMenu* menu) {
            QAction* item = menu->actions().value(i);
            if (!item || item->isSeparator() || !item->isEnabled() ||
                (item->menu() && item->menu()->actions().isEmpty())) {
                menu->close();
                return;
            }
            chosen = true;
            label = QString("%1 / %2").arg(name, item->text());
            if (QMenu* sub = item->menu()) {
                QObject::connect(sub->actions().first(), &QAction::triggered,
                                 [&triggered] { ++triggered; });
                menu->setActiveAction(item);
                QTest::keyClick(menu, Qt::Key_Right);
                QTimer::singleShot(50, [sub] {
                    QTest::mouseClick(sub, Qt::LeftButton, {},
                                      sub->actionGeometry(sub->actions().first()).center());
                });
                return;
            }
            QObject::connect(item, &QAction::triggered, [&triggered] { ++triggered; });
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        });
        open();
        if (chosen) settled(label, triggered);
    }
}
} // namespace

TEST_F(MenuActionsTest, EveryToolbarMenuItemRunsAndLeavesTheWindowWhole) {
    OpenWindow();
    Person person;
    OpenedUrls opened;
    Choose(ID_ADMIN, "adminMenu", "adminLoginItem"); // the administrator's items ask nothing
    ASSERT_TRUE(CAppAccess::Get().IsAdministrator());

    // The application's menus once; the page's menus on every page that offers them.
    ChooseEveryItem(ID_ADMIN, "adminMenu");
    ChooseEveryItem(ID_HELP, "helpMenu");
    for (const CPageButtonInfo& info : PageButtonInfos()) {
        SCOPED_TRACE(info.m_pszText);
        ClickPage(info.m_nId);
        if (m_window->Command(ID_FILTER)->isEnabled()) ChooseEveryItem(ID_FILTER, "filterMenu");
        if (m_window->Command(ID_EXPORT)->isEnabled()) ChooseEveryItem(ID_EXPORT, "exportMenu");
    }
    // What the items did: the dialogs, the screenshot's report, the manual, the files.
    EXPECT_TRUE(m_chosen.contains("helpMenu / Capture Unit Screenshot"));
    EXPECT_TRUE(m_chosen.contains("exportMenu / Export Selected Kinetic Data"))
        << qPrintable(m_chosen.join('\n'));
    EXPECT_GE(person.m_nAcknowledged, 1);
    for (const char* dialog : {"adminDlg", "settingsDlg", "timeDateDlg", "aboutDlg"})
        EXPECT_TRUE(person.m_closed.contains(dialog))
            << dialog << " " << qPrintable(person.m_closed.join(' '));
    EXPECT_FALSE(m_exports.isEmpty());
    for (const QString& file : m_exports)
        EXPECT_TRUE(QFile::exists(file)) << qPrintable(file);
    EXPECT_FALSE(opened.m_urls.isEmpty());
}

TEST_F(MenuActionsTest, EveryPageMenuItemRunsAndLeavesThePageWhole) {
    OpenWindow();
    Person person;
    OpenedUrls opened;
    Choose(ID_ADMIN, "adminMenu", "adminLoginItem");
    ASSERT_TRUE(CAppAccess::Get().IsAdministrator());
    QStringList chosen;
    const auto settled = [this, &chosen](const QString& item, int triggered) {
        chosen << item;
        ExpectSettled(item, triggered);
    };
    for (const CPageButtonInfo& info : PageButtonInfos()) {
        SCOPED_TRACE(info.m_pszText);
        ClickPage(info.m_nId);
        CPageView& page = *m_window->CurrentView();
        QHeaderView* heading = page.List().horizontalHeader();
        ChooseEveryPageItem(
            "headerMenu",
            [&] {
                const QPoint at(heading->sectionViewportPosition(heading->logicalIndex(0)) + 10,
                                heading->height() / 2);
                QTest::mouseClick(heading->viewport(), Qt::LeftButton, {}, at);
            },
            settled);
        if (page.Core().LineCount() == 0) continue;
        ChooseEveryPageItem(
            "dataListMenu",
            [&] {
                if (page.Core().LineCount() == 0) return;
                CQ47ListCtrl& list = page.List();
                const QPoint at = list.visualRect(list.model()->index(0, 0)).center();
                QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                                        list.viewport()->mapToGlobal(at));
                QApplication::sendEvent(list.viewport(), &event);
            },
            settled);
    }
    for (const char* item :
         {"headerMenu / Add Quick Column Filter...", "headerMenu / Modify Column Filtering...",
          "headerMenu / Resize All Columns", "dataListMenu / Edit...",
          "dataListMenu / Copy Lines(s) with Header", "dataListMenu / Create New Line",
          "dataListMenu / Delete Line"})
        EXPECT_TRUE(chosen.contains(item)) << item;
    EXPECT_TRUE(person.m_closed.contains("filterDlg")) << qPrintable(person.m_closed.join(' '));
}
