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

// Forms that the old switches do not take ("/sync extra", "/dbmerge a b") start interactively,
// as they always did; a "--" option that is unknown or has the wrong arguments is a usage error.
CGuiArgs ParseGuiCommandLine(const QStringList& args);
QString GuiUsage();

// Exit statuses of the window program.
enum GuiExit { GUI_OK = 0, GUI_FAILED = 1, GUI_NOT_STARTED = 2 };
