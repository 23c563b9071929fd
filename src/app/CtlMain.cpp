/*
 * Holds the command registry, the help text and the entry point that parses the global options and
 * dispatches to a command. Command files add to the registry from their static initializers
 * through CtlRegister. CtlMain reads the options up to the first word not starting with "--",
 * installs a prompt that answers as --yes says, sets up the application except for dbmerge, and
 * then passes the rest of the words and a CtlContext to the command's run function. That
 * function's return value is the exit status.
 */
#include "app/CtlCommand.h"

#include "app/CtlPrompt.h"
#include "app/Startup.h"
#include "platform/AppValues.h"
#include "platform/W32Version.h"

#include <QCoreApplication>
#include <QList>
#include <cstdio>

namespace {
// A function-local static exists before its first use, so registrars in other files can append to
// it whatever their initialization order.
QList<CtlCommand>& Registry() {
    static QList<CtlCommand> commands;
    return commands;
}
} // namespace

// It always returns true, so the registrars can chain calls with &&. Duplicate names are kept, and
// CtlMain runs the first match.
bool CtlRegister(const CtlCommand& command) {
    Registry().append(command);
    return true;
}

const QList<CtlCommand>& CtlCommands() {
    return Registry();
}

// Each line is flushed at once, so lines appear in the order written even when stdout is a pipe.
void CtlOut(const QString& text) {
    std::fprintf(stdout, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

void CtlErr(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

namespace {
constexpr int kColumns = 80;

// Words of `text` in lines of at most kColumns, the first starting with `first`, the others
// indented by `indent` spaces. A word longer than a line keeps a line of its own.
QString Wrap(const QString& first, const QString& text, int indent) {
    QString out, line = first;
    bool empty = true; // nothing but the lead on this line yet
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The !empty test puts the first word on the current line even when it alone passes the
        // limit, so an over-long word gets a line of its own instead of looping.
        if (!empty && line.size() + 1 + word.size() > kColumns) {
            out += line + QLatin1Char('\n');
            line = QString(indent, QLatin1Char(' '));
            empty = true;
        }
        line += (empty ? QString() : QStringLiteral(" ")) + word;
        empty = false;
    }
    return out + line + QLatin1Char('\n');
}

// An option and what it does, the text wrapped in its column.
QString Option(const char* name, const char* text) {
    constexpr int kColumn = 21;
    // The name is padded to 19 after two spaces, making a 21-column lead. For example, "--database
    // TARGET" (17 characters) is padded to 19. A longer name gets one extra space, and the text
    // then starts right after it.
    const QString lead = QStringLiteral("  %1").arg(QLatin1String(name), -(kColumn - 2));
    return Wrap(lead.size() > kColumn ? lead + QLatin1Char(' ') : lead, QLatin1String(text),
                kColumn);
}
} // namespace

QString CtlUsage() {
    QString text = QStringLiteral(
        "usage: pq47ctl [--data-dir DIR] [--database TARGET] [--yes] COMMAND [ARGS]\n"
        "       pq47ctl --help | --version\n\n");
    text += Option("--data-dir DIR",
                   "the data folder to work in (its Database.mdb and the template "
                   "Default.mdb) instead of the one the settings name (AppData, else the "
                   "desktop's per-user data folder)");
    text += Option("--database TARGET",
                   "the PostgreSQL database to use instead of the data folder's file: a libpq "
                   "URI or service=NAME (passwords: ~/.pgpass, PGPASSFILE)");
    text += Option("--yes", "answer OK / Yes when the database asks to be upgraded; never a "
                            "question that removes data");
    text += Option("--help", "this text");
    text += Option("--version", "the program name and its version");
    text += QStringLiteral("\ncommands:\n");
    for (const CtlCommand& command : Registry()) {
        const QString usage =
            QString(QLatin1String(command.name) + QLatin1Char(' ') + QLatin1String(command.usage))
                .trimmed();
        // Continuation lines are indented by 3 plus the name's length, so for "flash" they start
        // at column 8, under the first argument.
        text += Wrap(QStringLiteral("  "), usage, 3 + int(qstrlen(command.name)));
        text += Wrap(QStringLiteral("      "), QLatin1String(command.summary), 6);
    }
    text += QStringLiteral("\n/sync and /dbmerge (any letter case) stand for sync and dbmerge.\n"
                           "Ctrl+C or SIGTERM asks a running command to stop.\n\n");
    text += Wrap(QStringLiteral("Exit status: "),
                 QStringLiteral("0 done; 1 failed, or stopped by Ctrl+C or SIGTERM; 2 could not "
                                "start (the database cannot be used, no Unit connected); "
                                "64 usage error."),
                 13);
    // The final newline is dropped because CtlOut adds one.
    return text.chopped(1);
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
    // Options are read only before the command word. --help and --version end the run at once,
    // even if later words are wrong. "--data-dir" or "--database" as the last word, with no value,
    // is reported as an unknown option.
    while (!rest.isEmpty() && rest.first().startsWith(QLatin1String("--"))) {
        const QString option = rest.takeFirst();
        if (option == QLatin1String("--help")) {
            CtlOut(CtlUsage());
            return CTL_OK;
        }
        if (option == QLatin1String("--version")) {
            CtlOut(QStringLiteral("pq47ctl ") + W32ProductVersion());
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
    // A missing command prints the usage to stderr and returns CTL_USAGE.
    if (rest.isEmpty()) {
        CtlErr(CtlUsage());
        return CTL_USAGE;
    }
    // The prompt is static, so the pointer handed to Install stays valid after this function
    // returns.
    static CCtlPrompt prompt;
    prompt.SetYes(yes);
    CW32Prompt::Install(&prompt);
    const QString name = CommandName(rest.takeFirst());
    for (const CtlCommand& command : Registry()) {
        if (name != QLatin1String(command.name)) continue;
        // dbmerge skips EstablishApp, so for it the application values are not set up from
        // --data-dir.
        if (command.name != QLatin1String("dbmerge"))
            EstablishApp(QCoreApplication::applicationDirPath(), false, dataDir);
        // This is set after EstablishApp, and the context reads it back from the application
        // values. A command therefore sees --database when it is given, and otherwise whatever the
        // values hold.
        if (!database.isEmpty()) CAppValues::Get().m_strDatabase = database;
        CtlContext context;
        // This is the raw --data-dir word, which may be empty, not the data folder held in the
        // application values.
        context.m_strDataDir = dataDir;
        context.m_strDatabase = CAppValues::Get().m_strDatabase;
        return command.run(rest, context);
    }
    // An unmatched name, after the slash mapping, prints the usage.
    CtlErr(QStringLiteral("pq47ctl: unknown command %1\n\n").arg(name) + CtlUsage());
    return CTL_USAGE;
}
