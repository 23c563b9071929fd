#pragma once
// Start-up work that needs no window: the command line, the OEM names, the folders and the
// template in the data folder. The window program and pq47ctl share it.
#include <QString>
#include <QStringList>

struct CStartupArgs {
    enum Mode { Interactive, Sync, DbMerge };
    Mode m_mode = Interactive;
    QString m_strTarget, m_strTemplate, m_strSource; // the merge's files
};

// Switches are recognised in any letter case; other forms start interactively.
CStartupArgs ParseCommandLine(const QStringList& args);

// Loads the OEM names (a message when one is missing) and fixes the folders: the development
// layout when the program runs from a "workinprogress" folder, else the "AppData" setting,
// else the desktop's per-user data folder.
void EstablishApp(const QString& programDir, bool unattended, const QString& dataDirOverride = {});

// The template the program installs, found beside the program or in the build tree.
QString InstalledTemplate();
// Puts the installed template into the data folder (creating the folder) when the folder has
// none, a damaged one or an older one; the copy is replaced in one step. False, with the reason
// in `problem`, when the folder ends up without a template.
bool EnsureTemplate(const QString& dataDir, QString* problem = nullptr);

// The merge of the command line; why it failed goes to `error`, or without one to the person
// at the screen.
bool RunDbMerge(const CStartupArgs& args, QString* error = nullptr);
