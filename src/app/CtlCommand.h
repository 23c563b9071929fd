#pragma once
// pq47ctl's commands: each registers itself with a name, its usage line and a function.
#include <QString>
#include <QStringList>
#include <memory>

class CQ47Database;

enum CtlExit { CTL_OK = 0, CTL_FAILED = 1, CTL_NOT_STARTED = 2, CTL_USAGE = 64 };

struct CtlContext {
    QString m_strDataDir;  // ends in '/' unless empty
    QString m_strDatabase; // --database: a server's connection target
};

struct CtlCommand {
    const char* name;
    const char* usage; // arguments after the name
    const char* summary;
    int (*run)(const QStringList& args, const CtlContext& context);
};

// Adds a command; used by static registrars in the command files.
bool CtlRegister(const CtlCommand& command);
const QList<CtlCommand>& CtlCommands();
QString CtlUsage();
int CtlMain(const QStringList& args);

// Prints a line to stdout / stderr.
void CtlOut(const QString& text);
void CtlErr(const QString& text);

// The data folder's database, opened for a command (reopened once after an upgrade); null,
// with the reason printed, when it cannot be used. A command that only reads may open a
// read-only file.
std::unique_ptr<CQ47Database> CtlOpenDatabase(bool writes = true);
