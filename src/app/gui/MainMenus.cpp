// The toolbar's menus: Filter and Export for the current page, Admin and Help. Each is made once
// and filled anew as it opens; an item's work may wait in a nested event loop (a progress
// report, a dialog) while its action and slot are still on the stack, so no item is destroyed
// while one runs.
#include "app/gui/MainWindow.h"
#include "app/gui/ScheduleDlg.h"

#include "dialogs/AboutDlg.h"
#include "dialogs/AdminDlg.h"
#include "dialogs/AuditTrailDlg.h"
#include "dialogs/BackupDlg.h"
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
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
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

void CPQ47APPDlg::ShowMenu(int id, MenuFiller fill) {
    if (m_nMenuItemsRunning > 0) return; // its items stay as they are until it ends
    QMenu*& menu = m_menus[id];
    if (!menu) menu = new QMenu(this);
    menu->clear();
    (this->*fill)(menu);
    QWidget* button = m_pToolbar->widgetForAction(Command(id));
    const QPoint at = button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos();
    menu->popup(at);
}

QAction* CPQ47APPDlg::AddMenuItem(QMenu* menu, const QString& text, const char* name, bool enabled,
                                  std::function<void()> run) {
    QAction* action = AddItem(menu, text, name, enabled);
    connect(action, &QAction::triggered, this, [this, run = std::move(run)] {
        ++m_nMenuItemsRunning;
        run();
        --m_nMenuItemsRunning;
    });
    return action;
}

void CPQ47APPDlg::FillFilterMenu(QMenu* menu) {
    menu->setObjectName(QStringLiteral("filterMenu"));
    CPageView* page = CurrentView();
    if (!page) return;
    PageCore& core = page->Core();
    const bool saved = core.Filter().m_nUID != 0;
    AddMenuItem(menu, QStringLiteral("Create New '%1' Filter...").arg(core.Caption()),
                "createFilterItem", true, [page] {
                    if (CAppAccess::Get().CheckProtectedAction(FEATURE_FILTERS)) return;
                    const int record = CFilterDlg::CreateNewFilter(*page);
                    if (record >= 0) page->ApplyFilter(record);
                });
    AddMenuItem(menu, QStringLiteral("Modify Filter..."), "modifyFilterItem", saved, [page] {
        if (CAppAccess::Get().CheckProtectedAction(FEATURE_FILTERS)) return;
        page->EditColumnFiltering(-1);
    });
    menu->addSeparator();
    AddMenuItem(menu, QStringLiteral("Restore Default View"), "restoreDefaultItem",
                core.CanRestoreDefaultView(), [page] { page->RestoreDefaultView(); });
    menu->addSeparator();
    QAction* view = AddMenuItem(menu, QStringLiteral("Default View"), "defaultViewItem", true,
                                [page] { page->RestoreDefaultView(); });
    view->setCheckable(true);
    view->setChecked(!core.CanRestoreDefaultView());
    AddSavedFilterItems(menu, *page);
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
        QAction* item = AddMenuItem(
            menu, QStringLiteral("\u00bb ") + filters.GetValue(record, QStringLiteral("Name")),
            "savedFilterItem", true, [&page, record] { page.ApplyFilter(record); });
        item->setData(kFirstSavedFilter + i);
        item->setCheckable(true);
        const int uid = filters.GetNumber(record, QStringLiteral("UID"));
        item->setChecked(uid != 0 && uid == page.Core().Filter().m_nUID);
    }
}

void CPQ47APPDlg::FillExportMenu(QMenu* menu) {
    menu->setObjectName(QStringLiteral("exportMenu"));
    CPageView* page = CurrentView();
    if (!page) return;
    const bool selected = page->List().HasSelection();
    auto add = [&](const char* text, const char* name, bool enabled,
                   const std::function<void()>& run) {
        AddMenuItem(menu, QLatin1String(text), name, enabled, [this, run] {
            if (CAppAccess::Get().CheckProtectedAction(FEATURE_EXPORT)) return;
            run();
            UpdateCommands();
        });
    };
    add("Export All Data", "exportAllItem", true, [page] { page->ExportData(false); });
    add("Export Selected Data", "exportSelectedItem", selected, [page] { page->ExportData(true); });
    add("Export Selected Kinetic Data", "exportKineticItem",
        selected && HasKineticData(page->Core()), [page] { page->ExportKineticData(); });
}

void CPQ47APPDlg::ShowAdminDialog(QDialog& dialog) {
    dialog.exec();
    UpdateCommands();
}

void CPQ47APPDlg::FillAdminMenu(QMenu* menu) {
    menu->setObjectName(QStringLiteral("adminMenu"));
    CAppAccess& access = CAppAccess::Get();
    QAction* login =
        AddMenuItem(menu, QStringLiteral("Administrator Login"), "adminLoginItem",
                    !access.IsAdministrator(), [] { CAppAccess::Get().Login(LOGIN_ADMIN); });
    login->setCheckable(true);
    login->setChecked(access.IsAdministrator());
    menu->addSeparator();
    auto add = [&](const char* text, const char* name, const std::function<void()>& show) {
        AddMenuItem(menu, QLatin1String(text), name, true, [show] {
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
    // The timer starts the pq47ctl installed beside this program, on this data folder.
    add("Scheduled Synchronisation...", "scheduleItem", [this] {
        CScheduleDlg dialog(QCoreApplication::applicationDirPath() + QStringLiteral("/pq47ctl"),
                            QDir(CAppValues::Get().m_strDataDir).absolutePath(), this);
        ShowAdminDialog(dialog);
    });
    menu->addSeparator();
    add("Audit Trail...", "auditTrailItem", [this] {
        CAuditTrailDlg dialog(m_db, this);
        ShowAdminDialog(dialog);
    });
    add("Backup / Restore...", "backupRestoreItem", [this] {
        CBackupDlg dialog(m_db, this);
        dialog.m_hasUnsavedChanges = [this] { return AnyTableChanged(); };
        // The tables in memory are those of the database replaced: the window closes unsaved.
        dialog.m_onRestored = [this] {
            QTimer::singleShot(0, this, [this] { done(QDialog::Accepted); });
        };
        ShowAdminDialog(dialog);
    });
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

// The support address of the settings as a link: an e-mail address (its scheme written or not)
// or a web page, nothing else (a stored value must not open local files or programs).
QUrl SupportUrl(const QString& value) {
    static const QLatin1String mailto("mailto:");
    QString text = value.trimmed();
    if (text.startsWith(mailto, Qt::CaseInsensitive)) text = text.mid(mailto.size()).trimmed();
    if (text.contains(QLatin1Char('@')) && !text.contains(QLatin1String("://")))
        return QUrl(mailto + text);
    const QUrl url = QUrl::fromUserInput(text);
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ? url : QUrl();
}

// What the person reads and copies when no program takes the link: the bare address.
QString SupportAddress(const QString& value, const QUrl& url) {
    if (url.scheme() == QLatin1String("mailto")) return url.path();
    return url.isEmpty() ? value.trimmed() : url.toString();
}
} // namespace

void CPQ47APPDlg::FillHelpMenu(QMenu* menu) {
    menu->setObjectName(QStringLiteral("helpMenu"));
    const CAppValues& app = CAppValues::Get();
    const QString manual = app.m_strInstallDir + QStringLiteral("Instructions For Use.pdf");
    // The window's F1 opens it; the key is shown in the item's shortcut column only, as a
    // shortcut of the item's own would stand in the way of the window's.
    AddMenuItem(
        menu,
        QStringLiteral("Instructions for Use\t") + ManualKey().toString(QKeySequence::NativeText),
        "instructionsItem", QFileInfo(manual).isFile(), [manual] {
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(manual).absoluteFilePath()));
        });
    AddMenuItem(menu, QStringLiteral("Capture Unit Screenshot"), "screenshotItem", true, [this] {
        RunComms([](CUnitComms& comms) {
            return comms.CaptureUnitScreenshot(CopyScreenshotToClipboard,
                                               QStringLiteral("Copied to clipboard Paste buffer."));
        });
    });
    // Linux needs no driver. The package's udev rule opens a Unit to the person at the seat;
    // a build from source needs the dialout group instead.
    const QString blocked = UnreachableSerialDevice();
    AddMenuItem(
        menu, QStringLiteral("USB Access..."), "usbAccessItem", !blocked.isEmpty(), [blocked] {
            const bool rule =
                QFileInfo::exists(QStringLiteral("/lib/udev/rules.d/70-pq47-unit.rules"));
            const QString how =
                rule ? QStringLiteral("The installed package gives the person at the "
                                      "seat access to a Unit: log in at this computer "
                                      "(not remotely), then unplug the Unit and plug it "
                                      "in again.")
                     : QStringLiteral("Add yourself to the 'dialout' group (sudo adduser "
                                      "$USER dialout), then log out and in again.");
            W32Message(QStringLiteral("The %1 Unit at %2 cannot be opened by your user.\n\n%3")
                           .arg(CAppValues::Get().m_strUnitName, blocked, how),
                       W32Icon::Information);
        });
    AddItem(menu, QStringLiteral("Check online for App Updates"), "appUpdatesItem", false);
    AddItem(menu, QStringLiteral("Recover Unit Software Update"), "recoverUpdateItem", false);
    menu->addSeparator();
    AddMenuItem(menu, QStringLiteral("Support..."), "supportItem", true, [this] {
        const QString value = m_db.Table(TBL_SETTINGS).GetValue(0, QStringLiteral("Support"));
        const QUrl url = SupportUrl(value);
        if (url.isValid() && !url.isEmpty() && QDesktopServices::openUrl(url)) return;
        if (!value.trimmed().isEmpty())
            W32Message(tr("Support: %1").arg(SupportAddress(value, url)), W32Icon::Information);
    });
    AddMenuItem(menu, QStringLiteral("About %1").arg(app.m_strAppName), "aboutItem", true, [this] {
        CAboutDlg about(false, &m_db, this);
        about.exec();
    });
}
