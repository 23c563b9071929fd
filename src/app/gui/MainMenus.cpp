// The toolbar's menus: Filter and Export for the current page, Admin and Help.
#include "app/gui/MainWindow.h"

#include "dialogs/AboutDlg.h"
#include "dialogs/AdminDlg.h"
#include "dialogs/SettingsDlg.h"
#include "dialogs/TimeDateDlg.h"
#include "dialogs/UnitTasks.h"
#include "pages/FilterDlg.h"
#include "pages/PageView.h"
#include "pages/core/PageExport.h"
#include "platform/AppValues.h"
#include "platform/W32Prompt.h"
#include "ui/list/Q47ListCtrl.h"
#include "unit/ops/UnitComms.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QUrl>

namespace {
constexpr int kFirstSavedFilter = 59648;
constexpr int kLastSavedFilter = 59902;

QAction* AddItem(QMenu* menu, const QString& text, const char* name, bool enabled = true) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QLatin1String(name));
    action->setEnabled(enabled);
    return action;
}
} // namespace

QMenu* CPQ47APPDlg::BuildFilterMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("filterMenu"));
    CPageView* page = CurrentView();
    if (!page) return menu;
    PageCore& core = page->Core();
    const bool saved = core.Filter().m_nUID != 0;
    connect(AddItem(menu, QStringLiteral("Create New '%1' Filter...").arg(core.Caption()),
                    "createFilterItem"),
            &QAction::triggered, this, [this, page] {
                if (CAppAccess::Get().CheckProtectedAction(FEATURE_FILTERS)) return;
                const int record = CFilterDlg::CreateNewFilter(*page);
                if (record >= 0) page->ApplyFilter(record);
            });
    connect(AddItem(menu, QStringLiteral("Modify Filter..."), "modifyFilterItem", saved),
            &QAction::triggered, this, [page] {
                if (CAppAccess::Get().CheckProtectedAction(FEATURE_FILTERS)) return;
                page->EditColumnFiltering(-1);
            });
    menu->addSeparator();
    connect(AddItem(menu, QStringLiteral("Restore Default View"), "restoreDefaultItem",
                    core.CanRestoreDefaultView()),
            &QAction::triggered, page, &CPageView::RestoreDefaultView);
    menu->addSeparator();
    QAction* view = AddItem(menu, QStringLiteral("Default View"), "defaultViewItem");
    view->setCheckable(true);
    view->setChecked(!core.CanRestoreDefaultView());
    connect(view, &QAction::triggered, page, &CPageView::RestoreDefaultView);
    AddSavedFilterItems(menu, *page);
    return menu;
}

// The page's saved filters by name, the one applied checked; the command ids end at the 255th.
void CPQ47APPDlg::AddSavedFilterItems(QMenu* menu, CPageView& page) {
    QList<int> positions;
    CPageFilter::FiltersOfPage(m_db, page.Core().Caption(), positions);
    const CQ47DatabaseTable& filters = m_db.Table(TBL_FILTERS);
    for (int i = 0; i < positions.size(); ++i) {
        if (kFirstSavedFilter + i > kLastSavedFilter) {
            AddItem(menu, QStringLiteral("More..."), "moreFiltersItem", false);
            break;
        }
        const int record = positions[i];
        QAction* item = menu->addAction(QStringLiteral("\u00bb ") +
                                        filters.GetValue(record, QStringLiteral("Name")));
        item->setObjectName(QStringLiteral("savedFilterItem"));
        item->setData(kFirstSavedFilter + i);
        item->setCheckable(true);
        const int uid = filters.GetNumber(record, QStringLiteral("UID"));
        item->setChecked(uid != 0 && uid == page.Core().Filter().m_nUID);
        connect(item, &QAction::triggered, this, [&page, record] { page.ApplyFilter(record); });
    }
}

QMenu* CPQ47APPDlg::BuildExportMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("exportMenu"));
    CPageView* page = CurrentView();
    if (!page) return menu;
    const bool selected = page->List().HasSelection();
    auto add = [&](const char* text, const char* name, bool enabled,
                   const std::function<void()>& run) {
        connect(AddItem(menu, QLatin1String(text), name, enabled), &QAction::triggered, this,
                [this, run] {
                    if (CAppAccess::Get().CheckProtectedAction(FEATURE_EXPORT)) return;
                    run();
                    UpdateCommands();
                });
    };
    add("Export All Data", "exportAllItem", true, [page] { page->ExportData(false); });
    add("Export Selected Data", "exportSelectedItem", selected, [page] { page->ExportData(true); });
    add("Export Selected Kinetic Data", "exportKineticItem",
        selected && HasKineticData(page->Core()), [page] { page->ExportKineticData(); });
    return menu;
}

void CPQ47APPDlg::ShowAdminDialog(QDialog& dialog) {
    dialog.exec();
    UpdateCommands();
}

QMenu* CPQ47APPDlg::BuildAdminMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("adminMenu"));
    CAppAccess& access = CAppAccess::Get();
    QAction* login = AddItem(menu, QStringLiteral("Administrator Login"), "adminLoginItem",
                             !access.IsAdministrator());
    login->setCheckable(true);
    login->setChecked(access.IsAdministrator());
    connect(login, &QAction::triggered, this, [] { CAppAccess::Get().Login(LOGIN_ADMIN); });
    menu->addSeparator();
    auto add = [&](const char* text, const char* name, const std::function<void()>& show) {
        connect(AddItem(menu, QLatin1String(text), name), &QAction::triggered, this, [show] {
            if (!CAppAccess::Get().CheckProtectedAction(FEATURE_ADMIN)) show();
        });
    };
    add("Application Administrator Settings", "adminSettingsItem", [this] {
        CAdminDlg dialog(m_db, this);
        ShowAdminDialog(dialog);
    });
    add("Unit Configuration Settings", "unitSettingsItem", [this] {
        CSettingsDlg dialog(m_db, this);
        ShowAdminDialog(dialog);
    });
    add("Time and Date Formats", "timeDateItem", [this] {
        CTimeDateDlg dialog(m_db, this);
        ShowAdminDialog(dialog);
        for (CPageView* page : std::as_const(m_created))
            page->Redraw(); // dates and times are shown in the formats chosen
    });
    return menu;
}

namespace {
// A Unit's serial device that exists but that this user may not open: the dialout group.
QString UnreachableSerialDevice() {
    const QDir dev(QStringLiteral("/dev"));
    for (const QString& name :
         dev.entryList({QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")}, QDir::System)) {
        const QFileInfo device(dev.filePath(name));
        if (!device.isReadable() || !device.isWritable()) return device.filePath();
    }
    return {};
}

// The support address of the settings: an e-mail address or a web page, nothing else (a
// stored value must not open local files or programs).
QUrl SupportUrl(const QString& value) {
    if (value.contains(QLatin1Char('@')) && !value.contains(QLatin1String("://")))
        return QUrl(QStringLiteral("mailto:") + value.trimmed());
    const QUrl url = QUrl::fromUserInput(value.trimmed());
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ? url : QUrl();
}
} // namespace

QMenu* CPQ47APPDlg::BuildHelpMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("helpMenu"));
    const CAppValues& app = CAppValues::Get();
    const QString manual = app.m_strInstallDir + QStringLiteral("Instructions For Use.pdf");
    connect(AddItem(menu, QStringLiteral("Instructions for Use"), "instructionsItem",
                    QFileInfo(manual).isFile()),
            &QAction::triggered, this, [manual] {
                QDesktopServices::openUrl(
                    QUrl::fromLocalFile(QFileInfo(manual).absoluteFilePath()));
            });
    connect(AddItem(menu, QStringLiteral("Capture Unit Screenshot"), "screenshotItem"),
            &QAction::triggered, this, [this] {
                RunComms([](CUnitComms& comms) {
                    comms.CaptureUnitScreenshot(
                        CopyScreenshotToClipboard,
                        QStringLiteral("Copied to clipboard Paste buffer."));
                });
            });
    // Linux needs no driver. The package's udev rule opens a Unit to the person at the seat;
    // a build from source needs the dialout group instead.
    const QString blocked = UnreachableSerialDevice();
    connect(AddItem(menu, QStringLiteral("USB Access..."), "usbAccessItem", !blocked.isEmpty()),
            &QAction::triggered, this, [blocked] {
                const bool rule =
                    QFileInfo::exists(QStringLiteral("/lib/udev/rules.d/70-pq47-unit.rules"));
                const QString how =
                    rule ? QStringLiteral("The installed package gives the person at the seat "
                                          "access to a Unit: log in at this computer (not "
                                          "remotely), then unplug the Unit and plug it in again.")
                         : QStringLiteral("Add yourself to the 'dialout' group (sudo adduser "
                                          "$USER dialout), then log out and in again.");
                W32Message(QStringLiteral("The %1 Unit at %2 cannot be opened by your user.\n\n%3")
                               .arg(CAppValues::Get().m_strUnitName, blocked, how),
                           W32Icon::Information);
            });
    AddItem(menu, QStringLiteral("Check online for App Updates"), "appUpdatesItem", false);
    AddItem(menu, QStringLiteral("Recover Unit Software Update"), "recoverUpdateItem", false);
    menu->addSeparator();
    connect(AddItem(menu, QStringLiteral("Support..."), "supportItem"), &QAction::triggered, this,
            [this] {
                const QString value =
                    m_db.Table(TBL_SETTINGS).GetValue(0, QStringLiteral("Support"));
                const QUrl url = SupportUrl(value);
                if (url.isValid() && !url.isEmpty())
                    QDesktopServices::openUrl(url);
                else if (!value.trimmed().isEmpty())
                    W32Message(QStringLiteral("Support: %1").arg(value.trimmed()),
                               W32Icon::Information);
            });
    connect(AddItem(menu, QStringLiteral("About %1").arg(app.m_strAppName), "aboutItem"),
            &QAction::triggered, this, [this] {
                CAboutDlg about(false, &m_db, this);
                about.exec();
            });
    return menu;
}
