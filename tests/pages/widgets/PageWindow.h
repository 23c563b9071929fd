/*
 * Each test gets a shown, active window holding two sites with two locations each, and opens pages
 * into it with Open, which keeps every page alive until the fixture ends. The static helpers find
 * cells, headings and menu items by their visible text and send real mouse, keyboard and
 * context-menu events to them, so a test runs the same paths a user's clicks would. SetUp must
 * finish before Open is called.
 */
#pragma once
// A page in a shown window over a real copy of the template, with a few sites and locations,
// the stand-in host and helpers to click menus.
#include "pages/PageFixture.h"
#include "pages/PageHost.h"
#include "pages/PageView.h"
#include "ui/UiDriver.h"
#include "ui/list/Q47ListCtrl.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QMenu>
#include <QTest>

class PageWindow : public PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        // AddRow returns the new record, and Uid reads that record's UID back from the sites
        // table, so the locations below can refer to each site by its UID.
        m_north = Uid(AddRow(TBL_SITES, {{"Name", "North"}, {"Description", "Harbour"}}));
        m_south = Uid(AddRow(TBL_SITES, {{"Name", "South"}, {"Description", "Plant"}}));
        // The location names mix upper and lower case and put "Lab 10" beside "Lab 9", so plain
        // text order and numeric order differ; each location stores its site's UID as text.
        for (const auto& [name, site] : std::vector<std::pair<QString, int>>{
                 {"Kitchen", m_north}, {"dock", m_north}, {"Lab 10", m_south}, {"Lab 9", m_south}})
            AddRow(TBL_LOCATIONS,
                   {{"Name", name}, {"Site", QString::number(site)}, {"Locked", "0"}});
        Table(TBL_SITES).BuildUidIndex(); // sites added behind the Sites page's back
        m_window.resize(760, 420);
        m_window.show();
        m_window.activateWindow();
        // A fatal failure in SetUp stops the test before its body runs.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    }

    CPageView& Open(const QString& caption) {
        // FindPage's result is dereferenced unchecked, so the caption must name an existing page;
        // the window is the page's parent.
        auto page = std::make_unique<CPageView>(*m_db, *FindPage(caption), m_host, &m_window);
        page->setGeometry(0, 0, m_window.width(), m_window.height());
        page->show();
        page->RestoreDefaultView();
        QCoreApplication::processEvents(); // laid out before the first click
        // The host sees the page through a raw pointer, while m_pages owns it.
        m_host.m_pages.append(page.get());
        m_pages.push_back(std::move(page));
        // The reference stays valid when later pages are opened, because growing the vector moves
        // only the unique_ptrs, not the pages they point to.
        return *m_pages.back();
    }

    int Uid(int record) const {
        return m_db->Table(TBL_SITES).GetNumber(record, QStringLiteral("UID"));
    }

    static QStringList Column(CPageView& page, int column) {
        QStringList texts;
        for (int line = 0; line < page.List().GetLineCount(); ++line)
            texts << page.List().CellText(line, column);
        return texts;
    }
    // If no column matches, this records a non-fatal failure and returns -1, so the calling test
    // carries on with that index.
    static int ColumnOf(CPageView& page, const QString& title) {
        for (int c = 0; c < page.List().GetColumnCount(); ++c)
            if (page.Core().ColumnPlainTitle(c) == title) return c;
        ADD_FAILURE() << "no column " << qPrintable(title);
        return -1;
    }
    // The point is in the list viewport's coordinates, which is where clicks on cells are sent.
    static QPoint CellCentre(CPageView& page, int line, int column) {
        return page.List().visualRect(page.List().Model().index(line, column)).center();
    }
    static void ClickHeading(CPageView& page, int column) {
        QHeaderView* heading = page.List().horizontalHeader();
        // Ten pixels into the section at half the header's height, measured from the section's
        // viewport position so a scrolled header still gets the right section.
        const QPoint at(heading->sectionViewportPosition(column) + 10, heading->height() / 2);
        QTest::mouseClick(heading->viewport(), Qt::LeftButton, {}, at);
    }
    static void RightClickCell(CPageView& page, int line, int column) {
        const QPoint at = CellCentre(page, line, column);
        QWidget* viewport = page.List().viewport();
        // The line is selected first, so the menu acts on that line whatever was selected before.
        page.List().SelectLines(line);
        // The event carries both the viewport-local and the global position, and sendEvent
        // delivers it before returning instead of relying on a mouse button to raise the menu.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &event);
    }
    static QAction* Item(QMenu* menu, const QString& text) {
        for (QAction* action : menu->actions())
            if (action->text() == text) return action;
        ADD_FAILURE() << "no menu item " << qPrintable(text);
        return nullptr;
    }
    // Clicks a menu item with the mouse; a submenu is opened with the keyboard.
    static void Choose(QMenu* menu, const QString& text) {
        QAction* action = Item(menu, text);
        if (!action) return;
        // A submenu is made the active item and opened with the Right key; the test then works
        // with the submenu that opens.
        if (action->menu()) {
            menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Right);
            return;
        }
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }

    // Declared before m_pages, so the pages are destroyed before the window that parents them.
    QWidget m_window;
    PermissivePageHost m_host;
    std::vector<std::unique_ptr<CPageView>> m_pages;
    int m_north = 0;
    int m_south = 0;
};
