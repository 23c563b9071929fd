// Renders a page over demo data and each filter dialog to PNG files, for a person to look at:
//   page_shots <template database> <output folder>
#include "db/Q47Database.h"
#include "pages/CalendarDlg.h"
#include "pages/ConditionDlg.h"
#include "pages/FilterDlg.h"
#include "pages/PageHost.h"
#include "pages/PageView.h"
#include "pages/ValueDlg.h"
#include "platform/W32Prompt.h"
#include "ui/list/Q47ListCtrl.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {
// Adds three sites with UIDs 100 to 102 and eight locations with UIDs 103 to 110. Each location's
// Site is 100 + i % 3, so the locations cycle through the three sites. Frequency cycles from 0 to
// 5, and only the third location, "Cold room", is locked. "Lab bench 9" and "Lab bench 10" show
// the natural order.
void AddDemoData(CQ47Database& db) {
    CQ47DatabaseTable& sites = db.Table(TBL_SITES);
    CQ47DatabaseTable& locations = db.Table(TBL_LOCATIONS);
    int uid = 100;
    const char* siteNames[] = {"North Harbour", "South Plant", "East Kitchen"};
    for (const char* name : siteNames) {
        const int record = sites.AddRecord(true, uid++);
        sites.SetValue(record, "Name", QString::fromUtf8(name));
        sites.SetValue(record, "Description", QStringLiteral("Demo site"));
    }
    sites.BuildUidIndex(); // the locations below name their site by UID
    const char* places[] = {"Dock 1",       "Dock 2",      "Cold room", "Lab bench 9",
                            "Lab bench 10", "Loading bay", "Canteen",   "Wash area"};
    int i = 0;
    for (const char* name : places) {
        const int record = locations.AddRecord(true, uid++);
        locations.SetValue(record, "Name", QString::fromUtf8(name));
        locations.SetValue(record, "Site", QString::number(100 + i % 3));
        locations.SetValue(record, "Frequency", QString::number(i % 6));
        locations.SetValue(record, "Locked", i == 2 ? "1" : "0");
        ++i;
    }
    // This edit is made in memory only, so one line shows an unsaved change.
    locations.SetValue(1, "Description", QStringLiteral("edited, not saved"));
}

void Save(QWidget* widget, const QString& path) {
    widget->grab().save(path);
    std::printf("%s\n", qPrintable(path));
}

// Grabs the next modal dialog once it is shown, then closes it.
void GrabNextDialog(const QString& path) {
    // Dialog entry points block in their own modal loop, so the grab is scheduled before each
    // call. The timer then fires inside that loop after 200 ms, saves the picture and closes the
    // dialog, which lets the call return.
    QTimer::singleShot(200, [path] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            Save(dialog, path);
            dialog->close();
        }
    });
}
} // namespace

// Copies the template into a temporary folder, fills it with demo data, and saves pictures of the
// page, then of each dialog. It exits with 64 when it is not given exactly two arguments.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: page_shots TEMPLATE OUTDIR\n");
        return 64;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);
    QTemporaryDir data;
    QFile::copy(QString::fromLocal8Bit(argv[1]), data.filePath("Default.mdb"));
    QFile::copy(QString::fromLocal8Bit(argv[1]), data.filePath("Database.mdb"));
    // The working copy is made readable and writable by its owner, whatever permissions it kept
    // from the template.
    QFile(data.filePath("Database.mdb")).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    CW32ScriptedPrompt prompt;
    CQ47Database db(data.path() + '/');
    AddDemoData(db);

    PermissivePageHost host;
    CPageView page(db, *FindPage("Locations"), host);
    host.m_pages.append(&page);
    page.resize(900, 360);
    page.show();
    page.RestoreDefaultView();
    page.List().SelectLines(3);
    Save(&page, out + "/page-locations.png");
    page.SetColumnSorting(0, 2);
    Save(&page, out + "/page-locations-sorted.png");
    // "nobody" matches no location, so this picture shows an empty list.
    page.AddQuickColumnFilter(0, "nobody");
    Save(&page, out + "/page-empty.png");
    page.RestoreDefaultView();

    // Each GrabNextDialog is queued just before the blocking call whose dialog it captures.
    GrabNextDialog(out + "/filter-dlg.png");
    CFilterDlg::EditPageFilter(page, 2);
    GrabNextDialog(out + "/condition-dlg.png");
    QString filtering = "Not|Text_Equals_North_|Text_Range_a_k";
    CConditionDlg::EditFiltering(&page, "Site", "Text", {"North", "South"}, 1, filtering);
    GrabNextDialog(out + "/value-dlg.png");
    CPageFilterCondition condition = CPageFilterCondition::Parse("Text_Range_?b_?");
    CValueDlg::Ask(&page, db, "Busy sites", "Site", true, condition, {"North", "South"});
    GrabNextDialog(out + "/calendar-dlg.png");
    SelectDate(&page, 1, "5/04/2025");
    return 0;
}
