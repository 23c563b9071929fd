// Renders the window program to PNG files, offscreen, over the data folder given (the screenshot
// script fills it from the simulator first): the main window with each page, its toolbar menus,
// the progress dialog of a real synchronisation and every dialog it opens.
#include "DemoRecords.h"
#include "Pictures.h"

#include "app/gui/MainWindow.h"
#include "app/gui/PageButtons.h"
#include "app/gui/PageFindBar.h"
#include "dialogs/ProgressDlg.h"
#include "pages/PageView.h"
#include "platform/AppValues.h"
#include "ui/list/Q47ListCtrl.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <cstdio>

namespace {
constexpr int kResultsPage = 1014;

// The progress dialog of the run, pictured at its final status while it waits for OK, which
// is then pressed.
class CPicturedProgress : public CProgressDlg {
public:
    using CProgressDlg::CProgressDlg;
    void Finish(const QString& text, bool failed, int) override {
        QTimer::singleShot(0, this, [this] {
            SavePicture(*this, QStringLiteral("progress-dialog"));
            findChild<QPushButton*>(QStringLiteral("progressOk"))->click();
        });
        CProgressDlg::Finish(text, failed, 0);
    }
};

// Results by user, then by sample type from Z to A: the heading shows both arrows.
void SortByTwoKeys(CPageView& page) {
    const struct {
        const char* title;
        int order;
    } keys[] = {{"User ID", PSO_ASCENDING}, {"Sample Type", PSO_DESCENDING}};
    for (const auto& key : keys)
        for (int column = 0; column < page.Core().ColumnCount(); ++column)
            if (page.Core().ColumnPlainTitle(column) == QLatin1String(key.title))
                page.SetColumnSorting(column, key.order);
}

// The find box over the page, its first match selected.
void SaveFindBox(CPQ47APPDlg& window) {
    auto* find = window.findChild<CPageFindBar*>(QStringLiteral("findBar"));
    if (!find) return;
    find->Open();
    find->Text().setText(QStringLiteral("kinetic"));
    find->FindNext();
    window.UpdateCommands();
    SavePicture(window, QStringLiteral("find-box"));
    find->hide();
    window.CurrentView()->List().clearSelection();
    window.UpdateCommands();
}

void SavePages(CPQ47APPDlg& window) {
    for (const CPageButtonInfo& info : PageButtonInfos()) {
        window.SelectPage(info.m_nId);
        SavePicture(window,
                    QStringLiteral("page-%1").arg(QString::fromLatin1(info.m_pszText).toLower()));
    }
    window.SelectPage(kResultsPage);
    SortByTwoKeys(*window.CurrentView());
    window.UpdateCommands(); // the status bar tells the changed view
    SavePicture(window, QStringLiteral("main-window"));
    SaveFindBox(window);
    // The measured values, status and band sit at the far end of a result's line.
    QScrollBar* across = window.CurrentView()->List().horizontalScrollBar();
    across->setValue(across->maximum());
    SavePicture(window, QStringLiteral("page-results-end"));
    across->setValue(0);
    SaveMenu(window, ID_FILTER, "filterMenu", QStringLiteral("menu-filter"));
    SaveMenu(window, ID_EXPORT, "exportMenu", QStringLiteral("menu-export"));
    SaveMenu(window, ID_ADMIN, "adminMenu", QStringLiteral("menu-admin"));
    SaveMenu(window, ID_HELP, "helpMenu", QStringLiteral("menu-help"));
}

void RefreshUnitsPage(CPQ47APPDlg& window) {
    for (const CPageButtonInfo& info : PageButtonInfos())
        if (CPageView* page = window.Page(info.m_nId);
            &page->Core().Table() == &window.Database().Table(TBL_UNITS))
            page->RefreshList();
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: pq47-screens DATA-DIR OUT-DIR\n");
        return 64;
    }
    SetPictureFolder(QString::fromLocal8Bit(argv[2]));
    CAppValues& values = CAppValues::Get();
    values.LoadOemNames();
    values.m_strDataDir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + QLatin1Char('/');
    CQ47Database db(values.m_strDataDir);
    if (db.QuitRequested()) return 2;
    AddDemoRecords(db);
    CPQ47APPDlg window(db, false);
    window.m_makeProgress = [](QWidget* owner) -> std::unique_ptr<CW32Progress> {
        return std::make_unique<CPicturedProgress>(owner);
    };
    window.resize(1200, 760);
    window.Start();
    window.OnSync();
    const int wifiUnit = AddDemoWifiUnit(db);
    RefreshUnitsPage(window);
    SavePages(window);
    SaveDialogs(window, wifiUnit);
    SaveAuditDialogs(window);
    return 0;
}
