#include "app/gui/GuiCommandLine.h"

namespace {
bool Is(const QString& arg, const char* word) {
    return arg.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

CGuiArgs Merge(const QStringList& args) {
    CGuiArgs parsed;
    parsed.m_mode = CGuiArgs::DbMerge;
    parsed.m_strTarget = args[2];
    parsed.m_strTemplate = args[3];
    parsed.m_strSource = args[4];
    return parsed;
}

CGuiArgs Error(const QString& text) {
    CGuiArgs parsed;
    parsed.m_mode = CGuiArgs::Usage;
    parsed.m_strError = text;
    return parsed;
}
} // namespace

CGuiArgs ParseGuiCommandLine(const QStringList& args) {
    if (args.size() < 2) return {};
    const QString& first = args[1];
    if ((Is(first, "/dbmerge") || Is(first, "--dbmerge")) && args.size() == 5) return Merge(args);
    if ((Is(first, "/sync") || Is(first, "--sync")) && args.size() == 2) {
        CGuiArgs parsed;
        parsed.m_mode = CGuiArgs::Sync;
        return parsed;
    }
    if (!first.startsWith(QLatin1String("--"))) return {};
    if ((first == QLatin1String("--help") || first == QLatin1String("--version")) &&
        args.size() == 2) {
        CGuiArgs parsed;
        parsed.m_mode = first == QLatin1String("--help") ? CGuiArgs::Help : CGuiArgs::Version;
        return parsed;
    }
    if (Is(first, "--dbmerge")) return Error(QStringLiteral("--dbmerge takes three files"));
    if (Is(first, "--sync")) return Error(QStringLiteral("--sync takes no arguments"));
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
        "  --version                    the product version\n"
        "\n"
        "Exit status: 0 done, 1 failed, 2 could not start.");
}
