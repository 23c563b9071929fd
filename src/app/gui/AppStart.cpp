/*
 * Takes the window program from its command line to an exit status. Run handles help, version,
 * usage errors and the merge without a window; otherwise it sets up the app values and hands over
 * to RunWindow. RunWindow installs the prompt and checks the disclaimer and the single instance.
 * It then ensures the template, opens the database, and either shows the main window or runs the
 * unattended synchronisation. A quit request goes first to CStartupQuit, which cancels any waiting
 * dialog during start-up, and later to the main window's own close.
 */
#include "app/gui/AppStart.h"

#include "app/Startup.h"
#include "app/gui/GuiCommandLine.h"
#include "app/gui/MainWindow.h"
#include "app/gui/UnattendedLog.h"
#include "app/gui/UnattendedPrompt.h"
#include "db/Q47Database.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/MessageBoxPrompt.h"
#include "platform/AppValues.h"
#include "platform/W32Prompt.h"
#include "platform/W32Settings.h"
#include "platform/W32Trace.h"
#include "platform/W32Version.h"
#include "platform/W32Wait.h"
#include "unit/ops/UnitEndpoints.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <cstdio>
#include <optional>

CPQ47App::CPQ47App() = default;
CPQ47App::~CPQ47App() = default;

namespace {
// Flushed at once, so the line appears even if the process ends right after.
void Print(FILE* stream, const QString& text) {
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stream);
}

// Until the main window runs, a quit request (Ctrl+C, SIGTERM) answers whatever dialog waits
// for a person (the disclaimer, a question, the login) as its Cancel would, so start-up ends.
class CStartupQuit {
public:
    CStartupQuit() {
        // Once a quit is requested, every 50 ms the active modal widget is asked to close; if it
        // refuses and is a dialog, it is rejected as Cancel would.
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->close()) return;
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        });
        // The handler only starts the timer; the check below covers a quit requested before the
        // handler was installed.
        W32SetQuitHandler([this] { m_timer.start(); });
        if (W32QuitRequested()) m_timer.start();
    }
    // Removing the handler keeps a later quit from reaching a timer that no longer exists.
    ~CStartupQuit() { W32SetQuitHandler(nullptr); }
    CStartupQuit(const CStartupQuit&) = delete;
    CStartupQuit& operator=(const CStartupQuit&) = delete;

private:
    QTimer m_timer;
};

// True when the router could build a list from the Units table's Wi-Fi endpoints; the list itself
// is discarded.
bool AnyUnitReachable(CQ47Database& db) {
    QList<CQ47CommsDevice> devices;
    return CQ47CommsRouter::BuildUnitList(devices, UnitWifiEndpoints(db.Table(TBL_UNITS)));
}
} // namespace

int CPQ47App::Run(const QStringList& args) {
    const CGuiArgs parsed = ParseGuiCommandLine(args);
    switch (parsed.m_mode) {
    case CGuiArgs::Help:
        Print(stdout, GuiUsage());
        return GUI_OK;
    case CGuiArgs::Version:
        Print(stdout, QStringLiteral("pq47app ") + W32ProductVersion());
        return GUI_OK;
    case CGuiArgs::Usage:
        Print(stderr, QStringLiteral("pq47app: %1\n\n%2").arg(parsed.m_strError, GuiUsage()));
        return GUI_NOT_STARTED;
    case CGuiArgs::DbMerge: {
        CStartupArgs merge;
        merge.m_strTarget = parsed.m_strTarget;
        merge.m_strTemplate = parsed.m_strTemplate;
        merge.m_strSource = parsed.m_strSource;
        return ::RunDbMerge(merge) ? GUI_OK : GUI_FAILED;
    }
    default:
        break;
    }
    // Only Interactive and Sync get this far, matching NeedsWindow.
    const bool unattended = parsed.m_mode == CGuiArgs::Sync;
    if (unattended) KeepStderrToOwnLines();
    EstablishApp(QCoreApplication::applicationDirPath(), unattended);
    return RunWindow(unattended);
}

bool CPQ47App::NeedsWindow(const QStringList& args) {
    const CGuiArgs::Mode mode = ParseGuiCommandLine(args).m_mode;
    return mode == CGuiArgs::Interactive || mode == CGuiArgs::Sync;
}

bool CPQ47App::AcceptDisclaimer(bool unattended) {
    const QString version = W32ProductVersion();
    // Due when the stored accepted version differs from this one, or when Alt is held to show it
    // again.
    const bool due =
        CW32Settings::Version() != version || CW32Prompt::Current().IsKeyDown(W32Key::Alt);
    if (!due) return true;
    if (unattended) {
        // Nobody is there to accept it: say how to go on.
        W32Message(QStringLiteral("The disclaimer of this version has not been accepted yet.\n\n"
                                  "Start %1 once interactively and accept it, then run /sync "
                                  "again.")
                       .arg(CAppValues::Get().m_strAppName),
                   W32Icon::Stop);
        return false;
    }
    W32Trace(lcApp, "CPQ47App: waiting for the disclaimer\n");
    // m_showDisclaimer, when set, replaces the About box.
    const bool accepted = m_showDisclaimer ? m_showDisclaimer()
                                           : CAboutDlg(true, nullptr).exec() == QDialog::Accepted;
    if (!accepted) return false;
    // Storing the version means later starts of the same version skip the disclaimer.
    CW32Settings::SetVersion(version);
    return true;
}

int CPQ47App::RunWindow(bool unattended) {
    // Messages as boxes, or with nobody at the screen to stderr and the log; a prompt that a
    // test installed stays in force.
    std::unique_ptr<CUnattendedLog> log;
    // The unattended prompt holds a reference to the log. The log is declared first, so it is
    // destroyed after the prompt when RunWindow returns.
    std::unique_ptr<CW32Prompt> prompt;
    if (unattended) {
        log = std::make_unique<CUnattendedLog>(CAppValues::Get().m_strDataDir);
        prompt = std::make_unique<CUnattendedPrompt>(*log);
    } else if (!m_bKeepPrompt) {
        prompt = std::make_unique<CMessageBoxPrompt>();
    }
    std::optional<CStartupQuit> startupQuit;
    // Only the interactive start has dialogs that wait for a person.
    if (!unattended) startupQuit.emplace();
    // A quit requested while the disclaimer was open ends start-up here, even if the disclaimer
    // was accepted.
    if (!AcceptDisclaimer(unattended) || W32QuitRequested()) return GUI_NOT_STARTED;
    if (m_instance.IsAlreadyRunning(QStringLiteral("pq47app"))) {
        W32Message(QStringLiteral("Another instance of this Application is already running."));
        const CW32Prompt& prompt = CW32Prompt::Current();
        // Holding Shift, Ctrl and Alt together lets a second instance start anyway.
        if (!(prompt.IsKeyDown(W32Key::Shift) && prompt.IsKeyDown(W32Key::Ctrl) &&
              prompt.IsKeyDown(W32Key::Alt)))
            return GUI_NOT_STARTED;
    }
    const QString dataDir = CAppValues::Get().m_strDataDir;
    if (!EnsureTemplate(dataDir)) {
        W32Message(QStringLiteral("No template database (Default.mdb) in %1 and none installed "
                                  "with the program.")
                       .arg(dataDir.isEmpty() ? QStringLiteral("./") : dataDir),
                   W32Icon::Stop);
        return GUI_NOT_STARTED;
    }
    CQ47Database db(dataDir);
    // A quit requested while the database was opening ends start-up before any window is shown.
    if (db.QuitRequested() || W32QuitRequested()) return GUI_NOT_STARTED;
    CPQ47APPDlg window(db, unattended);
    if (unattended) return RunSync(window, *log);
    const bool opened = window.Start();
    // The start-up quit handler is dropped after Start's dialogs and before the window's own
    // handler is installed.
    startupQuit.reset();
    if (!opened || W32QuitRequested()) { // nobody logged in, or asked to end meanwhile
        CAppAccess::Get().Reset();
        return GUI_NOT_STARTED;
    }
    // Ctrl+C, SIGTERM or the desktop's quit: close as the close box would, saving first.
    W32SetQuitHandler(
        [&window] { QTimer::singleShot(0, &window, [&window] { window.OnQuitRequest(); }); });
    if (m_onWindow) m_onWindow(window);
    W32Trace(lcApp, "CPQ47App: main window open\n");
    window.exec();
    // The handler captures the window by reference, so it is removed before the window goes out of
    // scope.
    W32SetQuitHandler(nullptr);
    CAppAccess::Get().Reset();
    // A quit that was not declined cut the session short.
    return W32QuitRequested() ? GUI_FAILED : GUI_OK;
}

// The unattended run, its progress written to the log. No Unit at all is "could not start",
// as for pq47ctl sync.
int CPQ47App::RunSync(CPQ47APPDlg& window, const CUnattendedLog& log) {
    const bool anyUnit = AnyUnitReachable(window.Database());
    // Wraps the window's progress factory so that each progress it makes also writes to the log.
    // The old factory is captured by value, so the wrapper still calls the original.
    window.m_makeProgress = [shown = window.m_makeProgress, &log](QWidget* owner) {
        return std::unique_ptr<CW32Progress>(new CUnattendedProgress(shown(owner), log));
    };
    // In unattended mode Start begins the synchronisation, and exec returns when it ends.
    if (window.Start()) window.exec(); // until the synchronisation has ended
    if (window.LastSyncSucceeded()) return GUI_OK;
    // For example, a failed run with a Unit reachable gives GUI_FAILED, while no Unit and no quit
    // gives GUI_NOT_STARTED.
    return anyUnit || W32QuitRequested() ? GUI_FAILED : GUI_NOT_STARTED;
}
