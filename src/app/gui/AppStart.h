#pragma once
// The window program's start-up: the command line, the OEM names and folders, the disclaimer,
// the single-instance rule, the database and then the main window until it closes.
#include "platform/W32Instance.h"

#include <QStringList>
#include <functional>
#include <memory>

class CPQ47APPDlg;
class CQ47Database;
class CUnattendedLog;

class CPQ47App {
public:
    CPQ47App();
    ~CPQ47App();

    // The whole run; returns the exit status (GuiExit).
    int Run(const QStringList& args);
    // Whether the run needs the window application (and so a display); help, version, a usage
    // error and the merge do not.
    static bool NeedsWindow(const QStringList& args);

    // Shows the disclaimer in its acceptance form; true when accepted. The About box unless set.
    std::function<bool()> m_showDisclaimer;
    // Keeps the prompt in force (a test's) instead of installing message boxes.
    bool m_bKeepPrompt = false;
    // Called with the main window once it is shown (tests drive it from here).
    std::function<void(CPQ47APPDlg&)> m_onWindow;

private:
    int RunDbMerge(const QStringList& args);
    bool AcceptDisclaimer(bool unattended);
    int RunWindow(bool unattended);
    int RunSync(CPQ47APPDlg& window, const CUnattendedLog& log);

    CW32Instance m_instance;
};
