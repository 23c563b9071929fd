// The main window's commands: synchronisation, saving, refreshing and the toolbar menus.
#include "app/gui/MainWindow.h"
#include "app/gui/PageButtons.h"

#include "dialogs/AboutDlg.h"
#include "dialogs/AdminDlg.h"
#include "platform/AppValues.h"
#include "platform/W32Progress.h"
#include "platform/W32Prompt.h"
#include "platform/W32Wait.h"
#include "unit/ops/UnitComms.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QUrl>
#include <QWidget>

// Runs one Unit operation with its report window; meanwhile the window takes no input and no
// command, so nothing else can start an operation or touch a table.
void CPQ47APPDlg::RunUnitOperation(const std::function<void(CW32Progress&)>& operation) {
    if (m_bBusy) return;
    m_bBusy = true;
    UpdateCommands();
    setEnabled(false);
    {
        std::unique_ptr<CW32Progress> progress = m_makeProgress(this);
        operation(*progress);
    }
    setEnabled(true);
    m_bBusy = false;
    UpdateCommands();
    if (W32QuitRequested()) OnQuitRequest(); // asked while the operation ran
}

void CPQ47APPDlg::OnSync() {
    if (m_bBusy || CAppAccess::Get().CheckProtectedAction(FEATURE_SYNC)) return;
    if (AnyTableChanged()) {
        if (W32Question(QStringLiteral("Do you want to save your changes?"), W32Buttons::OkCancel,
                        W32Answer::Cancel) != W32Answer::Ok)
            return;
        if (!m_db.SaveAll()) return;
    }
    RunUnitOperation([this](CW32Progress& progress) {
        CUnitComms comms(m_db, progress);
        m_bLastSync = comms.HasUnits() && comms.SynchroniseUnits();
    });
}

void CPQ47APPDlg::OnSave() {
    if (m_bBusy) return;
    m_db.SaveAll();
    UpdateCommands();
}

void CPQ47APPDlg::OnRefresh() {
    if (m_bBusy) return;
    for (const CPageButtonInfo& info : PageButtonInfos()) {
        if (info.m_nId != m_nCurrent) continue;
        CQ47DatabaseTable& table = m_db.Table(info.m_table);
        if (table.m_bChanged) {
            const W32Answer answer =
                W32Question(QStringLiteral("Do you want to save your changes?"),
                            W32Buttons::YesNoCancel, W32Answer::Cancel);
            if (answer == W32Answer::Cancel) return;
            if (answer == W32Answer::Yes && !m_db.SaveTable(table)) return;
        }
        m_db.ReReadTable(table);
    }
    UpdateCommands();
}

QMenu* CPQ47APPDlg::BuildFilterMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("filterMenu"));
    return menu;
}

QMenu* CPQ47APPDlg::BuildExportMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("exportMenu"));
    return menu;
}

QMenu* CPQ47APPDlg::BuildAdminMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("adminMenu"));
    CAppAccess& access = CAppAccess::Get();
    QAction* login = menu->addAction(QStringLiteral("Administrator Login"), this,
                                     [] { CAppAccess::Get().Login(LOGIN_ADMIN); });
    login->setObjectName(QStringLiteral("adminLoginItem"));
    login->setCheckable(true);
    login->setChecked(access.IsAdministrator());
    login->setEnabled(!access.IsAdministrator());
    menu->addSeparator();
    menu->addAction(QStringLiteral("Application Administrator Settings"), this,
                    [this] {
                        if (CAppAccess::Get().CheckProtectedAction(FEATURE_ADMIN)) return;
                        CAdminDlg dialog(m_db, this);
                        dialog.exec();
                        UpdateCommands();
                    })
        ->setObjectName(QStringLiteral("adminSettingsItem"));
    return menu;
}

namespace {
// A Unit's serial device that exists but that this user may not open: the dialout group.
QString UnreachableSerialDevice() {
    const QDir dev(QStringLiteral("/dev"));
    for (const QString& name : dev.entryList({QStringLiteral("ttyUSB*")}, QDir::System)) {
        const QFileInfo device(dev.filePath(name));
        if (!device.isReadable() || !device.isWritable()) return device.filePath();
    }
    return {};
}
} // namespace

QMenu* CPQ47APPDlg::BuildHelpMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("helpMenu"));
    const CAppValues& app = CAppValues::Get();
    const QString manual = app.m_strInstallDir + QStringLiteral("Instructions For Use.pdf");
    QAction* instructions = menu->addAction(QStringLiteral("Instructions for Use"), this, [manual] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(manual).absoluteFilePath()));
    });
    instructions->setObjectName(QStringLiteral("instructionsItem"));
    instructions->setEnabled(QFileInfo(manual).isFile());
    menu->addAction(QStringLiteral("Capture Unit Screenshot"), this,
                    [this] {
                        RunUnitOperation([this](CW32Progress& progress) {
                            CUnitComms comms(m_db, progress);
                            if (!comms.HasUnits()) return;
                            comms.CaptureUnitScreenshot(
                                [](const QImage& image) {
                                    QGuiApplication::clipboard()->setImage(image);
                                    return QString();
                                },
                                QStringLiteral("Copied to clipboard Paste buffer."));
                        });
                    })
        ->setObjectName(QStringLiteral("screenshotItem"));
    // Linux needs no driver; a device the user may not open needs the dialout group instead.
    const QString blocked = UnreachableSerialDevice();
    QAction* access = menu->addAction(QStringLiteral("USB Access..."), this, [blocked] {
        W32Message(QStringLiteral("The %1 Unit at %2 cannot be opened by your user.\n\nAdd "
                                  "yourself to the 'dialout' group (sudo adduser $USER dialout), "
                                  "then log out and in again.")
                       .arg(CAppValues::Get().m_strUnitName, blocked),
                   W32Icon::Information);
    });
    access->setObjectName(QStringLiteral("usbAccessItem"));
    access->setEnabled(!blocked.isEmpty());
    menu->addAction(QStringLiteral("Check online for App Updates"))->setEnabled(false);
    menu->addAction(QStringLiteral("Recover Unit Software Update"))->setEnabled(false);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Support..."), this,
                    [this] {
                        const CQ47DatabaseTable& settings = m_db.Table(TBL_SETTINGS);
                        const QString support =
                            settings.GetValue(0, QStringLiteral("Support")).trimmed();
                        if (support.isEmpty()) return;
                        const bool mail =
                            support.contains('@') && !support.contains(QLatin1String("://"));
                        QDesktopServices::openUrl(mail ? QUrl(QStringLiteral("mailto:") + support)
                                                       : QUrl::fromUserInput(support));
                    })
        ->setObjectName(QStringLiteral("supportItem"));
    menu->addAction(QStringLiteral("About %1").arg(app.m_strAppName), this,
                    [this] {
                        CAboutDlg about(false, &m_db, this);
                        about.exec();
                    })
        ->setObjectName(QStringLiteral("aboutItem"));
    return menu;
}
