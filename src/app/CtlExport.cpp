// pq47ctl export: a page's view (default or a saved filter) written as the page's CSV export.
#include "app/CtlCommand.h"
#include "app/Startup.h"
#include "db/Q47Database.h"
#include "pages/core/PageCore.h"
#include "pages/core/PageExport.h"
#include "pages/core/W32Excel.h"
#include "platform/AppValues.h"

#include <QFileInfo>

namespace {
// Used both in the usage error and as the registered usage line.
const char* kUsage = "PAGE FILE [--filter NAME] [--kinetic]";

// m_bFilter is kept apart from the name, so "--filter" with an empty name still asks for a filter
// lookup.
struct ExportArgs {
    QString m_strPage, m_strFile, m_strFilter;
    bool m_bFilter = false;
    bool m_bKinetic = false;
};

bool ParseArgs(const QStringList& args, ExportArgs& out) {
    QStringList positional;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--kinetic")) {
            out.m_bKinetic = true;
        } else if (args[i] == QLatin1String("--filter") && i + 1 < args.size()) {
            out.m_bFilter = true;
            out.m_strFilter = args[++i];
        } else if (args[i].startsWith(QLatin1String("--"))) {
            return false;
        } else {
            positional << args[i];
        }
    }
    if (positional.size() != 2) return false;
    out.m_strPage = positional[0];
    out.m_strFile = positional[1];
    return true;
}

// The captions are quoted and joined with ", " for the unknown-page message.
QString PageList() {
    QStringList captions;
    for (const PageInfo& page : PageCatalogue())
        captions << QStringLiteral("\"%1\"").arg(QLatin1String(page.m_szCaption));
    return captions.join(QStringLiteral(", "));
}

// Applies the saved filter of that name; an error text when it cannot be applied unattended.
QString ApplyNamedFilter(PageCore& page, const QString& name) {
    // The filter is looked up by name within this page's caption; a negative index means none was
    // found. The callback answers every value question by declining and remembers the column
    // title. It must be installed before ApplyFilter, so a non-empty title afterwards shows that
    // the filter wanted input.
    const int found = CPageFilter::FindByName(page.Database(), name, page.Caption());
    if (found < 0)
        return QStringLiteral("pq47ctl: the %1 page has no filter named \"%2\"")
            .arg(page.Caption(), name);
    QString column;
    page.SetValueQuestion(
        [&](const QString&, const QString& title, bool, CPageFilterCondition&, const QStringList&) {
            column = title;
            return false;
        });
    page.ApplyFilter(found);
    if (!column.isEmpty())
        return QStringLiteral("pq47ctl: filter \"%1\" asks for a value of column \"%2\"; it cannot "
                              "be applied without a person to answer")
            .arg(page.Filter().m_strName, column);
    return {};
}

// lines is taken by value, so cutting it to the kinetic limit leaves the caller's list alone. The
// line count printed at the end is the count after that cut.
int WriteExport(const PageCore& page, QList<int> lines, const ExportArgs& args) {
    if (args.m_bKinetic && !HasKineticData(page)) {
        CtlErr(QStringLiteral("pq47ctl: the %1 page has no kinetic data").arg(page.Caption()));
        return CTL_FAILED;
    }
    if (args.m_bKinetic && lines.size() > kKineticMaxLines) {
        CtlErr(QStringLiteral("pq47ctl: %1 lines; only the first %2 are written")
                   .arg(lines.size())
                   .arg(kKineticMaxLines));
        lines = lines.mid(0, kKineticMaxLines);
    }
    // An open failure is reported with CsvPath of the given name, the path the writer uses.
    CW32Excel out;
    if (!out.Open(args.m_strFile)) {
        CtlErr(ExportOpenFailedText(CW32Excel::CsvPath(args.m_strFile), out.ErrorString()));
        return CTL_FAILED;
    }
    const bool whole =
        args.m_bKinetic ? ExportKineticData(page, lines, out) : ExportData(page, lines, out);
    if (!whole) { // stopped: the file written so far goes, the old one stays
        out.Abandon();
        CtlErr(QStringLiteral("Interrupted."));
        return CTL_FAILED;
    }
    // The file name is read before Close, and both the write-error text and the final message use
    // it.
    const QString path = out.GetFileName();
    if (!out.Close()) {
        CtlErr(ExportWriteFailedText(path, out.ErrorString()));
        return CTL_FAILED;
    }
    // For example, one line gives "Exported 1 line to" followed by the absolute path.
    CtlOut(QStringLiteral("Exported %1 %2 to %3")
               .arg(lines.size())
               .arg(lines.size() == 1 ? QStringLiteral("line") : QStringLiteral("lines"),
                    QFileInfo(path).absoluteFilePath()));
    return CTL_OK;
}

// Errors in the arguments or the page name return CTL_USAGE, a missing template or a database
// asking to quit returns CTL_NOT_STARTED, and a filter problem returns CTL_FAILED. The database is
// opened here directly with its default use, not through CtlOpenDatabase, so there is no reopen
// after an upgrade.
int Export(const QStringList& args, const CtlContext&) {
    ExportArgs parsed;
    if (!ParseArgs(args, parsed)) {
        CtlErr(QStringLiteral("usage: pq47ctl [--data-dir DIR] export ") + kUsage);
        return CTL_USAGE;
    }
    const PageInfo* info = FindPage(parsed.m_strPage);
    if (!info) {
        CtlErr(QStringLiteral("pq47ctl: no page \"%1\"; pages are %2")
                   .arg(parsed.m_strPage, PageList()));
        return CTL_USAGE;
    }
    const QString dataDir = CAppValues::Get().m_strDataDir;
    if (!EnsureTemplate(dataDir)) {
        CtlErr(QStringLiteral("pq47ctl: no template database (Default.mdb) in %1").arg(dataDir));
        return CTL_NOT_STARTED;
    }
    CQ47Database db(dataDir);
    if (db.QuitRequested()) return CTL_NOT_STARTED;
    PageCore page(db, *info);
    if (parsed.m_bFilter) {
        const QString error = ApplyNamedFilter(page, parsed.m_strFilter);
        if (!error.isEmpty()) {
            CtlErr(error);
            return CTL_FAILED;
        }
    } else {
        page.RestoreDefaultView();
    }
    // The export covers every line of the view, from 0 to LineCount() - 1, after the filter or
    // default view is in place.
    QList<int> lines;
    for (int i = 0; i < page.LineCount(); ++i)
        lines << i;
    return WriteExport(page, lines, parsed);
}

const bool g_registered = CtlRegister(
    {"export", kUsage,
     "write a page (default view, or its saved filter NAME) as CSV; --kinetic: the kinetic layout",
     Export});
} // namespace
