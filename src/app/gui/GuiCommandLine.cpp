/*
 * Turns the window program's arguments into a mode. /dbmerge and /sync are taken in slash or
 * double-dash form and in any letter case, and --help and --version only as written. Anything else
 * starting with -- is a usage error that carries its text, and every other first word means the
 * window.
 */
#include "app/gui/GuiCommandLine.h"

namespace {
bool Is(const QString& arg, const char* word) {
    return arg.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// For example, the name sync matches /sync, /SYNC, --sync and --Sync.
bool IsSwitch(const QString& arg, const char* name) {
    return Is(arg, (QByteArray("/") + name).constData()) ||
           Is(arg, (QByteArray("--") + name).constData());
}

CGuiArgs Merge(const QStringList& args) {
    CGuiArgs parsed;
    parsed.m_mode = CGuiArgs::DbMerge;
    // The caller checks for exactly five arguments first; args[0] is the program.
    parsed.m_strTarget = args[2];
    parsed.m_strTemplate = args[3];
    parsed.m_strSource = args[4];
    return parsed;
}

CGuiArgs Mode(CGuiArgs::Mode mode) {
    CGuiArgs parsed;
    parsed.m_mode = mode;
    return parsed;
}

CGuiArgs Error(const QString& text) {
    CGuiArgs parsed = Mode(CGuiArgs::Usage);
    parsed.m_strError = text;
    return parsed;
}
} // namespace

CGuiArgs ParseGuiCommandLine(const QStringList& args) {
    // No arguments, or a first word not starting with -- that is not a known switch, gives the
    // interactive window, and the remaining words are ignored.
    if (args.size() < 2) return {};
    const QString& first = args[1];
    if (IsSwitch(first, "dbmerge"))
        return args.size() == 5 ? Merge(args) : Error(first + QStringLiteral(" takes three files"));
    if (IsSwitch(first, "sync"))
        return args.size() == 2 ? Mode(CGuiArgs::Sync)
                                : Error(first + QStringLiteral(" takes no arguments"));
    if (!first.startsWith(QLatin1String("--"))) return {};
    // --help and --version are compared case-sensitively, and any further argument makes them a
    // usage error.
    if ((first == QLatin1String("--help") || first == QLatin1String("--version")) &&
        args.size() == 2)
        return Mode(first == QLatin1String("--help") ? CGuiArgs::Help : CGuiArgs::Version);
    return Error(QStringLiteral("unknown option %1").arg(first));
}

QString GuiUsage() {
    return QStringLiteral(
        "usage: pq47app [--sync | --dbmerge TARGET TEMPLATE SOURCE | --help | --version]\n"
        "\n"
        "  (none)                       the window\n"
        "  --sync, /sync                synchronise every connected Unit, unattended, and end\n"
        "  --dbmerge, /dbmerge T TPL S  OEM merge: TPL copied to T, S merged in, OEM<n>.mdb here\n"
        "  --help                       this text\n"
        "  --version                    the program name and its version\n"
        "\n"
        "Ctrl+C or SIGTERM asks the program to end: the window closes as Close does (asking\n"
        "to save changes), and a synchronisation stops after the Unit at hand is closed.\n"
        "\n"
        "Exit status: 0 done; 1 failed, or ended by Ctrl+C or SIGTERM; 2 could not start\n"
        "(wrong arguments, disclaimer not accepted, no Unit connected for --sync).");
}
