#pragma once
// The window program in the test's own process, on a copy of the template in a private data
// folder, with a scripted person.
#include "app/gui/MainWindow.h"
#include "common/TempDir.h"
#include "dialogs/AppAccess.h"
#include "dialogs/GuiHelpers.h"
#include "dialogs/PasswordCode.h"
#include "pages/PageView.h"
#include "platform/AppValues.h"
#include "platform/W32Prompt.h"
#include "platform/W32Settings.h"
#include "platform/W32Version.h"
#include "platform/W32Wait.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("XDG_RUNTIME_DIR", m_dir.Path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", m_dir.Path("config").toLocal8Bit());
        QDir().mkpath(m_dir.Path("usb"));
        qputenv("PQ47_VIRTUAL_USB_DIR", m_dir.Path("usb").toLocal8Bit());
        m_dir.Copy(CTestDir::TemplatePath(), "Default.mdb");
        CAppValues& app = CAppValues::Get();
        app.LoadOemNames();
        app.m_strDataDir = m_dir.Path() + "/";
        QCoreApplication::setOrganizationName(app.m_strCompanyName);
        QCoreApplication::setApplicationName(app.m_strAppName);
    }
    void TearDown() override {
        CAppAccess::Get().Reset();
        W32ClearQuit();
    }
    void OpenWindow() {
        m_db = std::make_unique<CQ47Database>(m_dir.Path() + "/");
        ASSERT_FALSE(m_db->QuitRequested());
        m_window = std::make_unique<CPQ47APPDlg>(*m_db, false);
        m_window->Start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }
    // A whole start (CPQ47App::Run) takes this folder, with this version's disclaimer accepted.
    void StartRunsOnTheTestFolder() {
        const CAppValues& app = CAppValues::Get();
        QSettings(app.m_strCompanyName, app.m_strAppName)
            .setValue("Settings/AppData", m_dir.Path() + "/");
        CW32Settings::SetVersion(W32ProductVersion());
    }

public:
    // A toolbar command's button, clicked with the mouse.
    void Click(int command) {
        QTest::mouseClick(
            m_window->findChild<QToolButton*>(
                m_window->Command(command)->objectName().replace("Command", "Button")),
            Qt::LeftButton);
    }
    // Opens a toolbar menu and returns it.
    QMenu* OpenMenu(int command, const char* name) {
        Click(command);
        for (QMenu* menu : m_window->findChildren<QMenu*>(name))
            if (menu->isVisible()) return menu;
        return nullptr;
    }
    QAction* Item(QMenu* menu, const char* name) { return menu->findChild<QAction*>(name); }
    // Chooses a menu item with the mouse.
    void Choose(QMenu* menu, QAction* item) {
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    }
    void Choose(int command, const char* menu, const char* item) {
        QMenu* shown = OpenMenu(command, menu);
        ASSERT_NE(shown, nullptr) << menu;
        Choose(shown, Item(shown, item));
    }
    // The administrator ADMIN with the password KEY1, added to the records to be saved.
    static void AddAdministrator(CQ47Database& db) {
        CQ47DatabaseTable& users = db.Table(TBL_USERS);
        const int admin = db.AddRecord(users);
        users.SetValue(admin, "ID", "ADMIN");
        users.SetValue(admin, "Password", QString::number(PasswordCode("KEY1")));
    }
    // Admin -> Administrator Login, the password typed into the login dialog.
    void LogInAsAdministrator() {
        CModalScript login;
        login.Then([](QWidget* w) {
            QTest::keyClicks(Child<QLineEdit>(w, "password"), "KEY1");
            QTest::mouseClick(Child<QPushButton>(w, "okButton"), Qt::LeftButton);
        });
        Choose(ID_ADMIN, "adminMenu", "adminLoginItem");
        ASSERT_TRUE(CAppAccess::Get().IsAdministrator());
    }

protected:
    QToolButton* PageButton(const char* text) {
        return m_window->findChild<QToolButton*>(QString("page%1").arg(text));
    }
    bool Asked(const QString& text) const {
        for (const W32PromptRequest& r : m_prompt.m_asked)
            if (r.text.startsWith(text)) return true;
        return false;
    }
    QString AppName() const { return CAppValues::Get().m_strAppName; }

    CTestDir m_dir;
    CW32ScriptedPrompt m_prompt;
    std::unique_ptr<CQ47Database> m_db;
    std::unique_ptr<CPQ47APPDlg> m_window;
};
