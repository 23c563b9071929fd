#pragma once
// The window program's command line: the two switches of old (/sync, /dbmerge, any letter
// case) and their Linux spellings, plus --help and --version.
#include <QString>
#include <QStringList>

struct CGuiArgs {
    enum Mode { Interactive, Sync, DbMerge, Help, Version, Usage };
    Mode m_mode = Interactive;
    QString m_strTarget, m_strTemplate, m_strSource; // the merge's files
    QString m_strError;                              // Usage: what was wrong
};

// A switch with the wrong arguments ("/sync extra", "/dbmerge a b") and an unknown "--" option
// are usage errors: a script that meant an unattended run must not get a window that waits for
// a person. Any other first argument starts the window.
CGuiArgs ParseGuiCommandLine(const QStringList& args);
QString GuiUsage();

// Exit statuses of the window program.
enum GuiExit { GUI_OK = 0, GUI_FAILED = 1, GUI_NOT_STARTED = 2 };
