// The reports window opened from the main window's toolbar over the hand-made results of the
// report tests: each tab filled with the figures worked out for them, the pickers filled from
// the results, a double-click showing the result on the Results page, and the Band cells of
// the Results page tinted with their band's colour. Offscreen, real mouse and key events.
#include "reports/view/ReportsView.h"
#include "app/ReportFixture.h"
#include "app/gui/GuiFixture.h"
#include "db/BandColour.h"
#include "db/CorrectiveActions.h"
#include "db/W32Database.h"
#include "ui/list/Q47ListCtrl.h"

#include <QApplication>
#include <QBrush>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <cmath>

namespace {
// The page id of the Results page, compared with CurrentPage and passed to Page to reach that
// page's list.
constexpr int kResults = 1014;

// Waits for `done` while events run; false after a generous while.
bool WaitFor(const std::function<bool()>& done) {
    // Polls the condition every 10 ms through qWait, so queued events and deferred report work
    // keep running between checks; it gives up after 30 seconds.
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 30000) return false;
        QTest::qWait(10);
    }
    return true;
}

// The texts of a list, one comma-joined line per row.
QStringList Rows(const QAbstractItemModel& model) {
    QStringList rows;
    // Reads the display text of each cell and joins a row with commas without quoting, so a cell
    // such as "Plant Nord, Hall 1" becomes several comma-separated parts; the tests compare whole
    // lines, or only the first field when that field has no comma.
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model.columnCount(); ++c)
            cells << model.index(r, c).data().toString();
        rows << cells.join(',');
    }
    return rows;
}

// WCAG contrast ratio of two colours.
double Contrast(const QColor& a, const QColor& b) {
    // Each channel is linearised from sRGB (linear below 0.03928, otherwise the 2.4 power curve)
    // and weighted by how much it adds to brightness. The ratio runs from 1 for equal colours to
    // 21 for white on black: (1 + 0.05) / (0 + 0.05).
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class ReportsViewTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The template database is copied into the test's folder, and the hand-made results are
        // added before the window opens, so its pages load them.
        const QString path = m_dir.Copy(CTestDir::TemplatePath(), "Database.mdb");
        AddFixture(path);
        OpenWindow();
    }

    ReportsView* OpenReports() {
        // Reports returns null when the toolbar click opened nothing. Waiting until the window is
        // exposed lets later clicks land on widgets that are already laid out.
        Click(ID_REPORTS);
        ReportsView* view = m_window->Reports();
        if (view) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(view));
        }
        return view;
    }
    static QTableView* List(ReportsView* view, const char* tab) {
        // The list is looked up inside the named tab, because every tab's list has the same object
        // name.
        return view->findChild<QWidget*>(tab)->findChild<QTableView*>("reportList");
    }
    static void ClickTab(ReportsView* view, int index) {
        QTabBar* bar = view->findChild<QTabWidget*>("reportTabs")->tabBar();
        // Clicks the middle of the tab's rectangle, so the switch goes through the tab bar as it
        // would for a person.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
    // Chooses an entry of a picker with the keyboard, as a person does.
    static void Pick(ReportsView* view, const char* picker, const QString& entry) {
        auto* box = view->findChild<QComboBox*>(picker);
        ASSERT_NE(box, nullptr) << picker;
        // The picker's entries can arrive after the window is shown, so the test waits for the
        // entry before moving through the list.
        ASSERT_TRUE(WaitFor([box, &entry] { return box->findText(entry) >= 0; })) << picker;
        // Home selects the first entry and each Down selects the next. The loop also stops at the
        // last entry, so it ends even when the text is never matched, and the assertion below then
        // reports the failure.
        QTest::keyClick(box, Qt::Key_Home);
        while (box->currentText() != entry && box->currentIndex() < box->count() - 1)
            QTest::keyClick(box, Qt::Key_Down);
        ASSERT_EQ(box->currentText(), entry);
    }
    static void DoubleClickRow(QTableView* list, int row) {
        const QRect cell = list->visualRect(list->model()->index(row, 0));
        // A single click selects the row first; the double-click that follows then acts on that
        // selected row.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // The ResultID of the line selected on the Results page.
    QString SelectedResult() {
        CPageView* page = m_window->Page(kResults);
        const QList<int> lines = page->List().SelectedLines();
        // When the selection is not exactly one line, this returns a text such as "0 lines"
        // instead of an id, so the comparison fails with a readable value.
        if (lines.size() != 1) return QStringLiteral("%1 lines").arg(lines.size());
        // The selected list line is translated to its table record before ResultID is read, so the
        // line's position in the list is never used as the record number.
        const int record = page->Core().LineRecord(lines.first());
        return page->Core().Table().GetValue(record, QStringLiteral("ResultID"));
    }
};

TEST_F(ReportsViewTest, TheToolbarOpensTheSummaryOfTheResultsAndItsPickers) {
    ReportsView* view = OpenReports();
    ASSERT_NE(view, nullptr);
    QTableView* summary = List(view, "summaryTab");
    // The summary is filled after the window opens, so the test waits for its first rows.
    ASSERT_TRUE(WaitFor([summary] { return summary->model()->rowCount() > 0; }));
    // "ÉTAGE 2" and "étage 2" appear as separate rows, so location names that differ only in case
    // are not merged. In the 2026-05 row the last field is empty.
    EXPECT_EQ(Rows(*summary->model()),
              (QStringList{"Plant Nord, Hall 1,Sink,2026-12,3,1,1,1,0,33.3",
                           "Plant Nord, Hall 1,Sink,2027-01,4,1,0,3,0,25.0",
                           "Plant Nord, Hall 1,ÉTAGE 2,2026-03,3,1,0,0,2,100.0",
                           "Plant Nord, Hall 1,ÉTAGE 2,2026-04,1,1,0,0,0,100.0",
                           "Plant Nord, Hall 1,ÉTAGE 2,2026-05,1,0,0,0,1,",
                           "Plant Nord, Hall 1,étage 2,2026-03,1,0,0,1,0,0.0",
                           "Usine Süd,Sink,2026-11,1,0,0,1,0,0.0",
                           "Usine Süd,Sink,2026-12,3,1,0,1,1,50.0",
                           "Usine Süd,Sink,2027-01,1,0,1,0,0,0.0"}));
    // Two of the fixture's results have no valid date and are left out of the summary.
    EXPECT_EQ(view->findChild<QLabel*>("reportStatus")->text(),
              "2 results without a valid date left out.");
    auto* sites = view->findChild<QComboBox*>("sitePicker");
    ASSERT_TRUE(WaitFor([sites] { return sites->count() > 1; }));
    QStringList entries;
    // Starts at 1 to skip the first entry, which the location picker below shows as "(all)".
    for (int i = 1; i < sites->count(); ++i)
        entries << sites->itemText(i);
    EXPECT_EQ(entries, (QStringList{"Plant Nord, Hall 1", "Usine Süd"}));

    // A site narrows the summary and the locations offered.
    Pick(view, "sitePicker", "Usine Süd");
    // After the site is chosen, only Usine Süd's three rows remain.
    ASSERT_TRUE(WaitFor([summary] { return summary->model()->rowCount() == 3; }));
    auto* locations = view->findChild<QComboBox*>("locationPicker");
    EXPECT_EQ(locations->count(), 2); // (all) and Sink
    EXPECT_EQ(locations->itemText(1), "Sink");

    // Pressing the key again brings the open window forward, not a second one.
    QTest::keyClick(m_window.get(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(m_window->Reports(), view);
    EXPECT_EQ(m_window->findChildren<ReportsView*>().size(), 1);
}

TEST_F(ReportsViewTest, FailuresListOpenOnesFirstWithTheirActionsAndADoubleClickShowsTheResult) {
    {
        // The corrective actions are written to the database file before the reports window is
        // opened, so the failures tab reads them when it is built.
        CW32Database db;
        ASSERT_TRUE(db.ConnectFile(true, m_dir.Path("Database.mdb")));
        for (CorrectiveAction action :
             {CorrectiveAction{0, "11-000005", {}, {}, {}, "Wiped", "re-cleaned", {}},
              CorrectiveAction{0, "11-000005", {}, {}, {}, "New brush", "equipment repaired", {}},
              CorrectiveAction{
                  0, "11-000008", {}, {}, {}, "Shown again", "re-trained", "11-000000"}}) {
            QString error;
            // AddCorrectiveAction fills the error text when it fails, and the assertion shows that
            // text.
            ASSERT_TRUE(AddCorrectiveAction(db, action, &error)) << qPrintable(error);
        }
    }
    ReportsView* view = OpenReports();
    ASSERT_NE(view, nullptr);
    // Tab index 3 is the failures tab, as CurrentKind confirms on the next line.
    ClickTab(view, 3);
    EXPECT_EQ(view->CurrentKind(), ReportKind::Failures);
    QTableView* failures = List(view, "failuresTab");
    ASSERT_TRUE(WaitFor([failures] { return failures->model()->rowCount() > 0; }));
    const QAbstractItemModel* model = failures->model();
    // The last column holds the corrective actions and the column before it holds Closed.
    const int last = model->columnCount() - 1;
    QStringList ids, closed, actions;
    for (int r = 0; r < model->rowCount(); ++r) {
        ids << model->index(r, 0).data().toString();
        closed << model->index(r, last - 1).data().toString();
        actions << model->index(r, last).data().toString();
    }
    // The four rows with Closed "no" come before the three with "yes".
    EXPECT_EQ(ids, (QStringList{"11-000016", "11-000004", "11-000005", "11-000006", "11-000008",
                                "11-000000", "11-000001"}));
    EXPECT_EQ(closed, (QStringList{"no", "no", "no", "no", "yes", "yes", "yes"}));
    // 11-000005 has two actions, so its cell gives the count and the one added last; 11-000008 has
    // one action, so its cell shows that action alone.
    EXPECT_EQ(actions, (QStringList{"", "", "2 actions, the latest equipment repaired: New brush",
                                    "", "re-trained: Shown again", "", ""}));
    EXPECT_EQ(model->headerData(last, Qt::Horizontal).toString(), "Corrective action");

    // The file keeps the failures' own columns.
    const QString csv = m_dir.Path("failures.csv");
    // The stubbed file prompt answers the save dialog with this path.
    m_prompt.FileName(csv);
    QTest::mouseClick(view->findChild<QPushButton*>("saveCsvButton"), Qt::LeftButton);
    // The file is written after the click returns, so the test waits until it has bytes.
    ASSERT_TRUE(WaitFor([&csv] { return QFileInfo(csv).size() > 0; }));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The header ends in CRLF and has no corrective-action column, so the action text "Shown
    // again" must be absent from the file.
    EXPECT_TRUE(bytes.startsWith("ResultID,Date,Site,Location,Protocol,Result,Band,RetestResultID,"
                                 "RetestDate,RetestStatus,Closed\r\n"))
        << bytes.constData();
    EXPECT_FALSE(bytes.contains("Shown again"));

    // Row 2 is 11-000005 in the order checked above; the double-click switches the main window to
    // the Results page and selects that result there.
    DoubleClickRow(failures, 2);
    EXPECT_EQ(m_window->CurrentPage(), kResults);
    EXPECT_EQ(SelectedResult(), "11-000005");
}

TEST_F(ReportsViewTest, TheTrendOfAChosenLocationLeadsToItsResults) {
    ReportsView* view = OpenReports();
    ASSERT_NE(view, nullptr);
    ClickTab(view, 1);
    QTableView* trend = List(view, "trendTab");
    // The trend list stays empty, with a prompt in the status line, until a location is chosen.
    EXPECT_EQ(trend->model()->rowCount(), 0); // no location chosen yet
    EXPECT_EQ(view->findChild<QLabel*>("reportStatus")->text(),
              "Choose a location to see its trend.");
    Pick(view, "sitePicker", "Usine Süd");
    // The site is chosen before the location, because choosing a site narrows the locations
    // offered.
    Pick(view, "locationPicker", "Sink");
    ASSERT_TRUE(WaitFor([trend] { return trend->model()->rowCount() > 0; }));
    QStringList ids;
    for (const QString& row : Rows(*trend->model()))
        ids << row.section(',', 0, 0);
    // The ids are listed in this order; the double-click below relies on 11-000009 being row 2.
    EXPECT_EQ(ids, (QStringList{"11-000008", "11-000000", "11-000009", "11-000010", "11-000011"}));

    // The worst locations were not counted while their tab was hidden; they are now.
    ClickTab(view, 2);
    QTableView* worst = List(view, "worstTab");
    ASSERT_TRUE(WaitFor([worst] { return worst->model()->rowCount() > 0; }));
    // Only one row appears, because the site picker is still set to Usine Süd.
    EXPECT_EQ(Rows(*worst->model()), QStringList{"Usine Süd,Sink,5,2,40.0,1,2026-12-01 08:00"});

    ClickTab(view, 1);
    DoubleClickRow(trend, 2);
    EXPECT_EQ(m_window->CurrentPage(), kResults);
    EXPECT_EQ(SelectedResult(), "11-000009");
}

TEST_F(ReportsViewTest, ADoubleClickOnATrendPointOrItsLineShowsThatResult) {
    ReportsView* view = OpenReports();
    ASSERT_NE(view, nullptr);
    ClickTab(view, 1);
    Pick(view, "sitePicker", "Usine Süd");
    Pick(view, "locationPicker", "Sink");
    QChartView* chart = nullptr;
    // The chart is created or refilled after the location is chosen; more than one series means
    // the result line and at least one other series are present.
    ASSERT_TRUE(WaitFor([view, &chart] {
        chart = view->findChild<QChartView*>("trendChart");
        return chart && chart->isVisible() && chart->chart()->series().size() > 1;
    }));
    // A short wait lets the chart settle its geometry, so mapToPosition gives the final place of
    // each point.
    QTest::qWait(50); // laid out
    // The results of Usine Süd's Sink by ResultID: 11-000000 (200) and 11-000009 (7) share
    // 2026-12-01 08:00, so the line joining them runs straight up and down.
    const QDateTime december = QDateTime::fromString("2026-12-01 08:00", "yyyy-MM-dd HH:mm");
    const QDateTime november = QDateTime::fromString("2026-11-30 15:00", "yyyy-MM-dd HH:mm");
    // The test uses the first series for mapping because the result line is drawn first; its name
    // is checked on the next line.
    QAbstractSeries* line = chart->chart()->series().front(); // the result line, drawn first
    ASSERT_EQ(line->name(), "Result");
    const struct {
        QPointF value; // on the chart's axes
        const char* result;
    } cases[] = {
        {{qreal(november.toMSecsSinceEpoch()), 150}, "11-000008"},                 // its point
        {{qreal(december.toMSecsSinceEpoch()), 7 + (200 - 7) * 0.2}, "11-000009"}, // the line
        {{qreal(december.toMSecsSinceEpoch()), 7 + (200 - 7) * 0.8}, "11-000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        // Chart values are mapped to the chart item's coordinates, then to the scene, and then to
        // the view, so the click lands on the drawn pixel.
        const QPointF scene =
            chart->chart()->mapToScene(chart->chart()->mapToPosition(c.value, line));
        const QPoint at = chart->mapFromScene(scene);
        QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(chart->viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(m_window->CurrentPage(), kResults);
        EXPECT_EQ(SelectedResult().toStdString(), c.result);
        // Besides selecting the result on the Results page, the double-click must also make that
        // result's row current in the trend list.
        EXPECT_EQ(List(view, "trendTab")
                      ->currentIndex()
                      .siblingAtColumn(0)
                      .data()
                      .toString()
                      .toStdString(),
                  c.result); // and its line in the list chosen
    }
}

TEST_F(ReportsViewTest, TheSaveButtonsWriteTheReportShownAsCsvAndPdf) {
    ReportsView* view = OpenReports();
    ASSERT_NE(view, nullptr);
    ClickTab(view, 2);
    QTableView* worst = List(view, "worstTab");
    ASSERT_TRUE(WaitFor([worst] { return worst->model()->rowCount() > 0; }));
    struct Case {
        const char* button;
        const char* file;
        QByteArray starts; // what the file begins with
        QByteArray holds;  // a figure of the worst-locations report
    };
    const std::vector<Case> cases = {
        {"saveCsvButton", "worst.csv", "Site,Location,Tests,Fail,FailRate,RepeatFails,LastFail\r\n",
         "\"Plant Nord, Hall 1\",Sink,7,4,57.1,2,2027-01-04 12:00"},
        {"savePdfButton", "worst.pdf", "%PDF-", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        const QString path = m_dir.Path(c.file);
        m_prompt.FileName(path);
        QTest::mouseClick(view->findChild<QPushButton*>(c.button), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&path] { return QFileInfo(path).size() > 0; }));
        // The file can have bytes before saving has finished, so the test also waits for the
        // status line to report "Saved".
        ASSERT_TRUE(WaitFor([view] {
            return view->findChild<QLabel*>("reportStatus")->text().startsWith("Saved");
        }));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.startsWith(c.starts)) << bytes.left(80).constData();
        if (!c.holds.isEmpty()) {
            EXPECT_TRUE(bytes.contains(c.holds)) << bytes.constData();
        }
        // Every file starting with the chosen name is listed, and only the file itself may be
        // there, with nothing left beside it.
        EXPECT_EQ(QDir(m_dir.Path()).entryList({QString(c.file) + "*"}, QDir::Files),
                  QStringList{c.file}); // nothing left beside it
    }
}

TEST_F(ReportsViewTest, ABandCellShowsItsBandsColourUnderReadableText) {
    struct Case {
        const char* resultId;
        const char* colour; // the protocol's colour name of the result's band; null: none
    };
    const std::vector<Case> cases = {
        {"11-000001", "RED"},    // Red
        {"11-000002", "YELLOW"}, // Amber
        {"11-000003", "GREEN"},  // Green
        {"11-000016", nullptr},  // "=Red" is no band of the protocol
        {"11-000010", nullptr},  // no band
        {"11-000007", nullptr},  // Green, but its protocol has no bands here
    };
    CPageView* page = m_window->Page(kResults);
    ASSERT_NE(page, nullptr);
    PageCore& core = page->Core();
    int band = -1;
    for (int c = 0; c < core.ColumnCount(); ++c)
        if (core.ColumnPlainTitle(c) == QLatin1String("Band")) band = c;
    ASSERT_GE(band, 0);
    QSet<QRgb> tints;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resultId);
        const int record = core.Table().FindRecord(QStringLiteral("ResultID"), c.resultId);
        const QModelIndex cell = page->List().model()->index(core.LineOfRecord(record), band);
        ASSERT_TRUE(cell.isValid());
        const QColor back = cell.data(Qt::BackgroundRole).value<QBrush>().color();
        const QColor text = cell.data(Qt::ForegroundRole).value<QBrush>().color();
        if (!c.colour) {
            // A result with no valid band, or whose protocol defines no bands, keeps a white
            // background.
            EXPECT_EQ(back, QColor(Qt::white));
            continue;
        }
        // The background is a tint of the band's colour rather than the colour itself, so only its
        // hue is compared. The text must keep a contrast of at least 4.5 against it, the usual
        // WCAG minimum for normal text.
        const QColor full = QColor::fromRgba(BandColourRgb(c.colour));
        EXPECT_EQ(back.hue(), full.hue()) << qPrintable(back.name());
        EXPECT_NE(back, QColor(Qt::white));
        EXPECT_GE(Contrast(back, text), 4.5) << qPrintable(back.name());
        tints.insert(back.rgba());
    }
    // Red, amber and green must each give a distinct background.
    EXPECT_EQ(tints.size(), 3); // each band its own
}
} // namespace
