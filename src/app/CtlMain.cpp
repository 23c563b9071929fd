#include "app/CtlCommand.h"

#include "app/CtlPrompt.h"
#include "app/Startup.h"
#include "platform/AppValues.h"

#include <QCoreApplication>
#include <QList>
#include <cstdio>

namespace {
QList<CtlCommand>& Registry() {
    static QList<CtlCommand> commands;
    return commands;
}
} // namespace

bool CtlRegister(const CtlCommand& command) {
    Registry().append(command);
    return true;
}

const QList<CtlCommand>& CtlCommands() {
    return Registry();
}

void CtlOut(const QString& text) {
    std::fprintf(stdout, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

void CtlErr(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

QString CtlUsage() {
    QString text = QStringLiteral(
        "usage: pq47ctl [--data-dir DIR] [--database TARGET] [--yes] COMMAND [ARGS]\n\n"
        "  --database TARGET  the PostgreSQL database to use instead of the data folder's file:\n"
        "                     a libpq URI or service=NAME (passwords: ~/.pgpass, PGPASSFILE)\n"
        "  --yes              answer OK / Yes when the database asks to be upgraded or reset\n\n"
        "commands:\n");
    for (const CtlCommand& command : Registry())
        text += QStringLiteral("  %1 %2\n      %3\n")
                    .arg(QLatin1String(command.name), QLatin1String(command.usage),
                         QLatin1String(command.summary));
    text += QStringLiteral("\n/sync and /dbmerge (any letter case) stand for sync and dbmerge.\n");
    text += QStringLiteral("\nExit status: 0 done, 1 failed, 2 could not start, 64 usage error.");
    return text;
}

namespace {
// The window program's switches, for scripts written for it.
QString CommandName(const QString& word) {
    for (const char* name : {"sync", "dbmerge"})
        if (word.compare(QLatin1Char('/') + QLatin1String(name), Qt::CaseInsensitive) == 0)
            return QLatin1String(name);
    return word;
}
} // namespace

int CtlMain(const QStringList& args) {
    QStringList rest = args.mid(1);
    QString dataDir;
    QString database;
    bool yes = false;
    while (!rest.isEmpty() && rest.first().startsWith(QLatin1String("--"))) {
        const QString option = rest.takeFirst();
        if (option == QLatin1String("--help")) {
            CtlOut(CtlUsage());
            return CTL_OK;
        }
        if (option == QLatin1String("--yes")) {
            yes = true;
        } else if (option == QLatin1String("--data-dir") && !rest.isEmpty()) {
            dataDir = rest.takeFirst();
        } else if (option == QLatin1String("--database") && !rest.isEmpty()) {
            database = rest.takeFirst();
        } else {
            CtlErr(QStringLiteral("pq47ctl: unknown option %1\n\n").arg(option) + CtlUsage());
            return CTL_USAGE;
        }
    }
    if (rest.isEmpty()) {
        CtlErr(CtlUsage());
        return CTL_USAGE;
    }
    static CCtlPrompt prompt;
    prompt.SetYes(yes);
    CW32Prompt::Install(&prompt);
    const QString name = CommandName(rest.takeFirst());
    for (const CtlCommand& command : Registry()) {
        if (name != QLatin1String(command.name)) continue;
        if (command.name != QLatin1String("dbmerge"))
            EstablishApp(QCoreApplication::applicationDirPath(), false, dataDir);
        if (!database.isEmpty()) CAppValues::Get().m_strDatabase = database;
        CtlContext context;
        context.m_strDataDir = dataDir;
        context.m_strDatabase = CAppValues::Get().m_strDatabase;
        return command.run(rest, context);
    }
    CtlErr(QStringLiteral("pq47ctl: unknown command %1\n\n").arg(name) + CtlUsage());
    return CTL_USAGE;
}
