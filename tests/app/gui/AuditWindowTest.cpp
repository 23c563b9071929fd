// The audit trail and the corrective actions in the window, driven through the real menus with
// the mouse and keyboard: Admin -> Audit Trail over a trail of many pages (filters, sorting by a
// heading, export), a record's history from its menu, the reason asked when stored results
// change, and a Fail result's corrective action with its mark.
#include "app/gui/GuiFixture.h"
#include "db/AuditTrail.h"
#include "db/DbFixture.h"
#include "ui/UiDriver.h"
#include "ui/list/Q47ListCtrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>

namespace {
constexpr int kResultsPage = 1014, kSitesPage = 1020;

struct SeedResult {
    const char* id;
    const char* status; // 1 Pass, 2 Caution, 3 Fail
};
const SeedResult kResults[] = {
    {"123-000001", "3"}, {"123-000002", "1"}, {"123-000003", "1"}, {"123-000004", "2"}};

class AuditWindowTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The database is opened on the test's directory; the path needs its trailing slash.
        CQ47Database db(m_dir.Path() + "/");
        AddAdministrator(db);
        CQ47DatabaseTable& results = db.Table(TBL_RESULTS);
        // Every seeded result has the same unit, time, location and sample S1, so the results
        // differ only in ResultID and Status; S1 is the value the cancelled reason case expects to
        // remain.
        for (const SeedResult& seed : kResults) {
            const int r = db.AddRecord(results);
            results.SetValue(r, "ResultID", seed.id);
            results.SetValue(r, "UnitID", "123");
            results.SetValue(r, "TimeDate", "2612101030");
            results.SetValue(r, "Location", "Slicer");
            results.SetValue(r, "Status", seed.status);
            results.SetValue(r, "SampleID", "S1");
        }
        // A fatal assertion in SetUp stops the test before its body runs, so no test starts on a
        // database that was not saved.
        ASSERT_TRUE(db.SaveAll());
    }
    QString Db() const { return m_dir.Path("Database.mdb"); }
    // QStringList::value(0) gives an empty string when the query returns no rows, so a missing row
    // reads as "" rather than failing.
    QString Sql(const QString& sql) const { return QueryColumn(Db(), sql).value(0); }
    // `where` is appended as written, so it must begin with a space, as in " WHERE TableName =
    // 'Users'"; left empty, it counts the whole trail.
    int Count(const QString& where = QString()) const {
        return Sql("SELECT count(*) FROM AuditTrail" + where).toInt();
    }
    // Entries written through the trail's own writer: `count` of them over two tables.
    void AddEntries(int count) {
        CQ47Database db(m_dir.Path() + "/");
        std::vector<AuditEntry> entries;
        for (int i = 0; i < count; ++i) {
            AuditEntry e;
            e.m_strAction = i % 3 == 0 ? "add" : "change";
            e.m_strTable = i % 2 == 0 ? "Sites" : "Users";
            e.m_strRecordKey = QString::number(i % 37);
            e.m_strField = "Name";
            e.m_strOldValue = QString("value %1").arg(i);
            // Only entry 400 holds "50%". If % were treated as an SQL wildcard, "5000 done" would
            // also match a search for "50%", so the search test would see two rows.
            e.m_strNewValue = i == 400   ? "50% done"
                              : i == 401 ? "5000 done"
                                         : QString("v%1").arg(i);
            entries.push_back(e);
        }
        CQ47Database::Scope scope(db, true);
        QString error;
        // A fatal assertion inside a void helper returns only from the helper, so the calling test
        // goes on unless it checks.
        ASSERT_TRUE(AppendAuditEntries(db, entries, &error)) << qPrintable(error);
    }
    CPageView& ShowPage(int id) {
        m_window->SelectPage(id);
        return *m_window->CurrentView();
    }
    // The line of the record whose field holds `text`.
    static int LineOf(CPageView& page, const char* field, const QString& text) {
        // The record is found in the page's table and then mapped to its line in the list; callers
        // check that the line is not negative before using it.
        const CQ47DatabaseTable& table = page.Core().Table();
        return page.Core().LineOfRecord(table.FindRecord(QLatin1String(field), text));
    }
    static QRect CellRect(CPageView& page, int line, const char* field) {
        // List columns are matched through FieldOfColumn because a column's position need not
        // equal its field index. Scrolling first puts the cell in view, so visualRect gives a
        // usable point.
        CQ47ListCtrl& list = page.List();
        const int wanted = page.Core().Table().GetFieldIndex(QLatin1String(field));
        for (int c = 0; c < list.GetColumnCount(); ++c) {
            if (list.FieldOfColumn(c) != wanted) continue;
            list.scrollTo(list.model()->index(line, c));
            return list.visualRect(list.model()->index(line, c));
        }
        // If no column shows the field, an empty QRect is returned; editSample asserts that the
        // rect is valid.
        return {};
    }
    // A right click on the line: its data-list menu, where `choose` picks an item.
    static void OpenLineMenu(CQ47ListCtrl& list, int line) {
        // The event carries both the viewport position and the global position of the first cell
        // of the line. Each test registers its UiDriver handlers before calling this and then
        // waits for the driver to finish.
        list.scrollTo(list.model()->index(line, 0));
        const QPoint at = list.visualRect(list.model()->index(line, 0)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list.viewport()->mapToGlobal(at));
        QApplication::sendEvent(list.viewport(), &event);
    }
    static QAction* MenuItem(QMenu* menu, const QString& text) {
        // Text must match exactly, including any trailing "...". A null return is what the Pass
        // check reads as "not offered".
        for (QAction* action : menu->actions())
            if (action->text() == text) return action;
        return nullptr;
    }
    static void ClickItem(QMenu* menu, const QString& text) {
        QAction* item = MenuItem(menu, text);
        ASSERT_NE(item, nullptr) << qPrintable(text);
        // The click lands at the centre of the item's own geometry, as a mouse user would click
        // it.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    }
    static void ClickHeading(QTableView* list, int column) {
        QHeaderView* heading = list->horizontalHeader();
        // Clicking 8 pixels inside the section's left edge, at half the header's height, keeps the
        // click off the border with the previous section.
        const QPoint at(heading->sectionViewportPosition(column) + 8, heading->height() / 2);
        QTest::mouseClick(heading->viewport(), Qt::LeftButton, {}, at);
    }
    static QString Cell(QTableView* list, int row, int column) {
        // The text comes from the model's display role, so it is the value as the list shows it.
        return list->model()->data(list->model()->index(row, column)).toString();
    }
};

TEST_F(AuditWindowTest, AdminMenuListsFiltersSortsAndExportsTheTrail) {
    // SetUp and the administrator login may add their own entries, so the total is read from the
    // table and only asserted to be above 1000.
    AddEntries(1000);
    OpenWindow();
    LogInAsAdministrator();
    const int total = Count();
    ASSERT_GT(total, 1000);
    const QString exported = m_dir.Path("trail.csv");
    bool descending = false;
    CModalScript script;
    // The script runs inside the modal dialog that Choose opens at the end of this test. It
    // captures by reference, so `descending` is still valid when the export is checked afterwards.
    script.Then([&](QWidget* dialog) {
        SaveShot(dialog, "audit-trail");
        auto* list = Child<QTableView>(dialog, "auditList");
        QAbstractItemModel* model = list->model();
        // The model reports every entry of the trail as a row, even though the data is read a page
        // at a time.
        EXPECT_EQ(model->rowCount(), total);
        // Keys take the list to its end: the page read there is the trail's last.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(model->index(0, 1)).center());
        QTest::keyClick(list, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(list->currentIndex().row(), total - 1);
        // Column 0 holds Seq, so in the unsorted order the last row holds the highest sequence
        // number.
        EXPECT_EQ(Cell(list, total - 1, 0), Sql("SELECT max(Seq) FROM AuditTrail"));
        // Row 555 sits away from both ends, so its NewValue (column 11) checks a page read from
        // the middle of the trail.
        EXPECT_EQ(Cell(list, 555, 11),
                  Sql("SELECT NewValue FROM AuditTrail ORDER BY Seq LIMIT 1 OFFSET 555"));

        // A heading sorts by its column; the sequence breaks ties in the same direction.
        ClickHeading(list, 8);
        // The direction after two clicks is not assumed; it is read from the sort indicator and
        // copied into the SQL query.
        ClickHeading(list, 8);
        descending = list->horizontalHeader()->sortIndicatorOrder() == Qt::DescendingOrder;
        const QString direction = descending ? " DESC" : "";
        const QStringList expected =
            QueryColumn(Db(), QString("SELECT RecordKey || '/' || Seq FROM AuditTrail ORDER BY "
                                      "RecordKey%1, Seq%1")
                                  .arg(direction));
        // Rows 0/1 and 200/201 are adjacent pairs, so they can show a tie on RecordKey being
        // broken by Seq. The last row checks the far end of the sort.
        for (int row : {0, 1, 200, 201, total - 1})
            EXPECT_EQ(Cell(list, row, 8) + "/" + Cell(list, row, 0), expected.value(row)) << row;

        // Text found as written: the wildcards of SQL are plain characters in it.
        auto* find = Child<QLineEdit>(dialog, "findText");
        QTest::keyClicks(find, "50%");
        // The filter is waited for rather than checked at once, because the row count is polled
        // until it matches.
        EXPECT_TRUE(WaitUntil([&] { return model->rowCount() == 1; })) << model->rowCount();
        EXPECT_EQ(Cell(list, 0, 11), "50% done");
        // Clearing the search text lets the table and action filters below start again from the
        // whole trail.
        find->selectAll();
        QTest::keyClick(find, Qt::Key_Delete);

        auto* table = Child<QComboBox>(dialog, "tableFilter");
        // Selecting the editable combo's text first makes the typed "Users" replace the text
        // rather than add to it.
        table->lineEdit()->selectAll();
        QTest::keyClicks(table->lineEdit(), "Users");
        const int users = Count(" WHERE TableName = 'Users'");
        EXPECT_TRUE(WaitUntil([&] { return model->rowCount() == users; })) << model->rowCount();
        auto* action = Child<QComboBox>(dialog, "actionFilter");
        action->lineEdit()->selectAll();
        QTest::keyClicks(action->lineEdit(), "add");
        // Both filters now apply together: 167 rows for 1000 seeded entries, plus any matching
        // entries written by the login.
        const int added = Count(" WHERE TableName = 'Users' AND Action = 'add'");
        ASSERT_GT(added, 0);
        EXPECT_TRUE(WaitUntil([&] { return model->rowCount() == added; })) << model->rowCount();

        // A range that starts a year after today holds nothing; unticked it is gone.
        auto* useFrom = Child<QCheckBox>(dialog, "useFrom");
        // The click at x=6 hits the check box itself. Turning on the default start date keeps
        // every row, because all entries were written during this test.
        QTest::mouseClick(useFrom, Qt::LeftButton, {}, QPoint(6, useFrom->height() / 2));
        EXPECT_EQ(model->rowCount(), added); // from a month ago
        auto* from = Child<QDateEdit>(dialog, "fromDate");
        from->setFocus();
        // Home selects the first section of the date. Thirteen Up presses then step that section
        // forward, which is meant to move the start past every entry, so the next check expects no
        // rows.
        QTest::keyClick(from, Qt::Key_Home);
        for (int i = 0; i < 13; ++i)
            QTest::keyClick(from, Qt::Key_Up); // the year: a month ago and a year on
        EXPECT_EQ(model->rowCount(), 0);
        // Unticking drops the lower bound again, and the count returns to the filtered total.
        QTest::mouseClick(useFrom, Qt::LeftButton, {}, QPoint(6, useFrom->height() / 2));
        EXPECT_EQ(model->rowCount(), added);

        // The prompt stub returns this path as the answer to the export file dialog.
        m_prompt.FileName(exported);
        QTest::mouseClick(Child<QPushButton>(dialog, "exportButton"), Qt::LeftButton);
        QTest::mouseClick(Child<QPushButton>(dialog, "closeButton"), Qt::LeftButton);
    });
    Choose(ID_ADMIN, "adminMenu", "auditTrailItem");
    // Left() being zero shows that every scripted step ran; m_nUnexpected counts windows that
    // opened with no step for them.
    EXPECT_EQ(script.Left(), 0);
    EXPECT_EQ(script.m_nUnexpected, 0);
    QFile file(exported);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Lines are split on CRLF and empty pieces are skipped, so a trailing line break does not add
    // a row.
    const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), AuditColumns().join(','));
    // The export holds the entries the list shows, in its order, every field with its hash.
    const QStringList order = QueryColumn(
        Db(), QString("SELECT Seq || ',' || Time FROM AuditTrail WHERE TableName = 'Users' AND "
                      "Action = 'add' ORDER BY RecordKey%1, Seq%1")
                  .arg(descending ? " DESC" : ""));
    ASSERT_EQ(lines.size() - 1, order.size());
    for (int i = 0; i < order.size(); ++i)
        EXPECT_TRUE(lines[i + 1].startsWith(order[i] + ',')) << qPrintable(lines[i + 1]);
    for (const QString& line : lines.mid(1))
        EXPECT_EQ(line.split(',').size(), AuditColumns().size()) << qPrintable(line);
    // The message names the number of rows exported, 167 for the seeded data, so it shows the
    // export followed the filters.
    EXPECT_TRUE(Asked(QString("%1 audit entries were exported to ").arg(order.size())));
}

TEST_F(AuditWindowTest, ShowHistoryListsOnlyThatRecordsEntries) {
    {
        CQ47Database db(m_dir.Path() + "/");
        CQ47DatabaseTable& sites = db.Table(TBL_SITES);
        const int north = db.AddRecord(sites);
        sites.SetValue(north, "Name", "North");
        const int south = db.AddRecord(sites);
        sites.SetValue(south, "Name", "South");
        // Two saves are made: the first records the adds and the second the renames, so North's
        // key has at least two entries, as asserted below.
        ASSERT_TRUE(db.SaveAll());
        sites.SetValue(north, "Name", "North Gate");
        sites.SetValue(south, "Name", "South Gate");
        ASSERT_TRUE(db.SaveAll());
    }
    // The audit RecordKey is the record's UID, so the key is read from the Sites table.
    const QString key = Sql("SELECT UID FROM Sites WHERE Name = 'North Gate'");
    const int expected = Count(QString(" WHERE TableName = 'Sites' AND RecordKey = '%1'").arg(key));
    ASSERT_GE(expected, 2);
    OpenWindow();
    LogInAsAdministrator();
    CPageView& page = ShowPage(kSitesPage);
    const int line = LineOf(page, "Name", "North Gate");
    ASSERT_GE(line, 0);
    QStringList tables, keys, changes;
    UiDriver driver;
    driver.Window<QMenu>("dataListMenu", [](QMenu* menu) { ClickItem(menu, "Show History"); });
    driver.Window<QDialog>("auditTrailDlg", [&](QDialog* dialog) {
        auto* list = Child<QTableView>(dialog, "auditList");
        // The table filter is disabled because the history is fixed to the record's own table.
        EXPECT_FALSE(Child<QComboBox>(dialog, "tableFilter")->isEnabled());
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            tables << Cell(list, row, 7);
            keys << Cell(list, row, 8);
            // Columns 6, 10 and 11 are Action, OldValue and NewValue. Only North's rename should
            // appear, not South's.
            if (Cell(list, row, 6) == "change")
                changes << Cell(list, row, 10) + " -> " + Cell(list, row, 11);
        }
        QTest::keyClick(list, Qt::Key_Escape);
    });
    OpenLineMenu(page.List(), line);
    EXPECT_TRUE(WaitUntil([&] { return driver.Done(); }));
    // The row count must equal the database count for this key before duplicates are removed;
    // after removal, a single table and key show that no other record's entries slipped in.
    EXPECT_EQ(tables.size(), expected);
    tables.removeDuplicates();
    keys.removeDuplicates();
    EXPECT_EQ(tables, QStringList{"Sites"});
    EXPECT_EQ(keys, QStringList{key});
    EXPECT_EQ(changes, QStringList{"North -> North Gate"});
}

// The reason dialog: chosen from its list with the keyboard and detailed, or cancelled (the
// save is then not made and nothing is recorded), or not asked once the administrator turns it
// off in the settings.
TEST_F(AuditWindowTest, ChangingStoredResultsAsksWhyUnlessTurnedOff) {
    OpenWindow();
    LogInAsAdministrator();
    CPageView& page = ShowPage(kResultsPage);
    // kResults[0] is the Fail result, and every case edits that record.
    const QString target = kResults[0].id;
    auto sampleOf = [&] {
        return Sql("SELECT SampleID FROM Results WHERE ResultID = '" + target + "'");
    };
    auto editSample = [&](const QString& text) {
        // A double click on the SampleID cell opens the editor; Ctrl+A makes the typed text
        // replace the old value, and Return commits it to the table before it is saved.
        CQ47ListCtrl& list = page.List();
        const int line = LineOf(page, "ResultID", target);
        const QRect cell = CellRect(page, line, "SampleID");
        ASSERT_TRUE(cell.isValid());
        UiDriver editor;
        editor.Editor([text](QWidget* control) {
            QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(control, text);
            QTest::keyClick(control, Qt::Key_Return);
        });
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, cell.center());
        ASSERT_TRUE(WaitUntil([&] { return editor.Done(); }));
    };
    // The cases run in order and share state. The cancelled edit is reset to S1 in memory, and the
    // setting turned off in the last case stays off.
    const struct Case {
        const char* name;
        const char* sample;
        bool turnOff;       // the administrator turns the question off first
        int choice;         // the reason's line in the list (Down presses); -1 cancels
        const char* detail; // typed after the choice
        const char* stored; // SampleID in the file afterwards
        const char* reason; // of the new entry; null: no entry
    } cases[] = {
        {"cancelled", "S2", false, -1, "", "S1", nullptr},
        {"explained", "S3", false, 2, "label swapped", "S3",
         "Wrong sample or location recorded: label swapped"},
        {"not asked", "S4", true, 0, "", "S4", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.turnOff) {
            CModalScript settings;
            settings.Then([](QWidget* dialog) {
                auto* ask = Child<QCheckBox>(dialog, "askReason");
                EXPECT_TRUE(ask->isChecked());
                QTest::mouseClick(ask, Qt::LeftButton, {}, QPoint(6, ask->height() / 2));
                QTest::mouseClick(Child<QPushButton>(dialog, "okButton"), Qt::LeftButton);
            });
            Choose(ID_ADMIN, "adminMenu", "adminSettingsItem");
            EXPECT_EQ(settings.Left(), 0);
            EXPECT_EQ(Sql("SELECT Value FROM AuditOptions WHERE Name = 'AskReason'"), "0");
        }
        // `before` counts the earlier SampleID entries, so OFFSET skips them and reads only what
        // this save wrote. In SQLite, LIMIT -1 means no limit.
        const int before = Count(" WHERE FieldName = 'SampleID'");
        editSample(c.sample);
        CModalScript script;
        // With the question turned off there is no script step, so any dialog that opened would be
        // counted in m_nUnexpected.
        if (!c.turnOff)
            script.Then([&](QWidget* dialog) {
                if (c.choice == 2) SaveShot(dialog, "reason");
                if (c.choice < 0) {
                    QTest::mouseClick(Child<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
                    return;
                }
                auto* choice = Child<QComboBox>(dialog, "reasonChoice");
                auto* ok = Child<QPushButton>(dialog, "okButton");
                // OK stays disabled until a reason is chosen, so a dialog left untouched cannot be
                // accepted.
                EXPECT_FALSE(ok->isEnabled()); // no reason yet
                choice->setFocus();
                for (int i = 0; i < c.choice; ++i)
                    QTest::keyClick(choice, Qt::Key_Down);
                QTest::keyClicks(Child<QLineEdit>(dialog, "reasonDetails"), c.detail);
                QTest::mouseClick(ok, Qt::LeftButton);
            });
        m_prompt.m_asked.clear();
        // Save becomes enabled once the edit reaches the table; clicking earlier would save
        // nothing.
        ASSERT_TRUE(WaitUntil([&] { return m_window->Command(ID_SAVE)->isEnabled(); }));
        Click(ID_SAVE);
        EXPECT_EQ(script.Left(), 0);
        EXPECT_EQ(script.m_nUnexpected, 0);
        EXPECT_EQ(sampleOf(), c.stored);
        const QStringList reasons = QueryColumn(
            Db(), QString("SELECT Reason FROM AuditTrail WHERE FieldName = 'SampleID' ORDER BY "
                          "Seq LIMIT -1 OFFSET %1")
                      .arg(before));
        if (!c.reason) {
            EXPECT_TRUE(reasons.isEmpty()) << qPrintable(reasons.join('|'));
            // The change is still there to save or to undo.
            EXPECT_TRUE(m_window->Command(ID_SAVE)->isEnabled());
            // Putting S1 back in the page's table makes the stored and shown values agree before
            // the next case edits the cell.
            page.Core().Table().SetValue(page.Core().Table().FindRecord("ResultID", target),
                                         "SampleID", "S1");
        } else {
            EXPECT_EQ(reasons, QStringList{c.reason});
        }
    }
}

TEST_F(AuditWindowTest, FailResultTakesACorrectiveActionAndShowsItsMark) {
    // No login is needed for corrective actions here, unlike the audit trail tests.
    OpenWindow();
    CPageView& page = ShowPage(kResultsPage);
    CQ47ListCtrl& list = page.List();
    auto mark = [&](const char* id) {
        const int line = LineOf(page, "ResultID", id);
        return list.model()->data(list.model()->index(line, 0), Qt::DecorationRole);
    };
    // A Pass offers no action.
    bool offered = true;
    {
        UiDriver driver;
        // `offered` starts true, so if the menu never opens the check fails instead of passing
        // unseen.
        driver.Window<QMenu>("dataListMenu", [&](QMenu* menu) {
            QAction* item = MenuItem(menu, "Corrective Action...");
            // A missing item and a disabled item both count as not offered. The menu is then
            // closed without choosing anything.
            offered = item && item->isEnabled();
            menu->close();
        });
        OpenLineMenu(list, LineOf(page, "ResultID", kResults[1].id));
        EXPECT_TRUE(WaitUntil([&] { return driver.Done(); }));
    }
    EXPECT_FALSE(offered);
    // Before any action is recorded, the Fail line has no decoration in column 0.
    EXPECT_FALSE(mark(kResults[0].id).isValid());

    const QString fail = kResults[0].id;
    // Starting at -1 keeps "the dialog never ran" apart from "the dialog listed no actions".
    int listed = -1;
    UiDriver driver;
    driver.Window<QMenu>("dataListMenu",
                         [](QMenu* menu) { ClickItem(menu, "Corrective Action..."); });
    driver.Window<QDialog>("correctiveActionDlg", [&](QDialog* dialog) {
        listed = Child<QTreeWidget>(dialog, "actionList")->topLevelItemCount();
        auto* record = Child<QPushButton>(dialog, "recordButton");
        // Record stays disabled while the action text is empty.
        EXPECT_FALSE(record->isEnabled()); // the action is required
        QTest::keyClicks(Child<QPlainTextEdit>(dialog, "actionText"),
                         "Slicer stripped and cleaned");
        auto* category = Child<QComboBox>(dialog, "category");
        category->setFocus();
        QTest::keyClick(category, Qt::Key_Down); // re-trained
        QTest::keyClicks(Child<QLineEdit>(dialog, "retestId"), "123-999999");
        // 123-999999 is not a ResultID in Results, so the record is refused and the dialog stays
        // open; the message is checked after the driver finishes.
        QTest::mouseClick(record, Qt::LeftButton); // refused: no such retest
        EXPECT_TRUE(dialog->isVisible());
        auto* retest = Child<QLineEdit>(dialog, "retestId");
        retest->selectAll();
        // kResults[2] is a Pass result in the same unit, so it is accepted as the retest.
        QTest::keyClicks(retest, kResults[2].id);
        SaveShot(dialog, "corrective-action");
        QTest::mouseClick(record, Qt::LeftButton);
    });
    OpenLineMenu(list, LineOf(page, "ResultID", fail));
    EXPECT_TRUE(WaitUntil([&] { return driver.Done(); }));
    EXPECT_EQ(listed, 0);
    EXPECT_TRUE(Asked("The corrective action was not recorded: no retest result 123-999999"));
    const QString where = " FROM CorrectiveActions WHERE ResultID = '" + fail + "'";
    EXPECT_EQ(Sql("SELECT Action || '|' || Category || '|' || Retest" + where),
              "Slicer stripped and cleaned|re-trained|" + QString(kResults[2].id));
    // Recording the action adds exactly one audit entry with this action, and the refused attempt
    // adds none.
    EXPECT_EQ(Count(" WHERE Action = 'corrective action'"), 1);
    // The mark is polled because the list only has to show it some time after the dialog closes.
    EXPECT_TRUE(WaitUntil([&] { return mark(kResults[0].id).isValid(); }));
    // A Caution result without a recorded action gets no mark.
    EXPECT_FALSE(mark(kResults[3].id).isValid()); // a Caution without an action

    // Opened again: the action is listed as recorded, and a second one follows it.
    QStringList shown;
    UiDriver again;
    again.Window<QMenu>("dataListMenu",
                        [](QMenu* menu) { ClickItem(menu, "Corrective Action..."); });
    again.Window<QDialog>("correctiveActionDlg", [&](QDialog* dialog) {
        auto* actions = Child<QTreeWidget>(dialog, "actionList");
        for (int i = 0; i < actions->topLevelItemCount(); ++i)
            shown << actions->topLevelItem(i)->text(3);
        QTest::keyClicks(Child<QPlainTextEdit>(dialog, "actionText"), "Retest passed");
        QTest::mouseClick(Child<QPushButton>(dialog, "recordButton"), Qt::LeftButton);
    });
    OpenLineMenu(list, LineOf(page, "ResultID", fail));
    EXPECT_TRUE(WaitUntil([&] { return again.Done(); }));
    EXPECT_EQ(shown, QStringList{"Slicer stripped and cleaned"});
    // Ordering by UID gives the order in which the actions were recorded, so the second action
    // follows the first.
    EXPECT_EQ(QueryColumn(Db(), "SELECT Action" + where + " ORDER BY UID"),
              (QStringList{"Slicer stripped and cleaned", "Retest passed"}));
}
} // namespace
