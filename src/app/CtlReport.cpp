// pq47ctl report: the hygiene reports of the Results table as CSV (to a file or standard output)
// or as a PDF with its chart, and the PDF audit pack. The database is read over a connection of
// its own, without loading the tables: the reports count in the database.
#include "app/CtlCommand.h"
#include "db/OutputFile.h"
#include "db/W32Database.h"
#include "platform/AppValues.h"
#include "reports/core/ReportCsv.h"
#include "reports/core/ReportKinds.h"
#include "reports/pdf/ReportPdf.h"

#include <QFileInfo>
#include <cstdio>
#include <map>

namespace {
// The arguments after the word report; CtlRegister is given it as the command's usage.
const char* kUsage =
    "KIND [--from DATE] [--to DATE] [--site NAME] [--location NAME] [--protocol NAME] "
    "[--by site|location|user|protocol|unit] [--period none|day|week|month|year] [--top N] FILE";
const char* kPackUsage = "pack [--from DATE] [--to DATE] [--site NAME] [--location NAME] "
                         "[--protocol NAME] FILE.pdf";

// Everything the command line sets: the kind word as typed, the FILE word, the kind it names, and
// the filters and grouping handed to the report writers.
struct ReportArgs {
    QString m_strKind, m_strFile;
    ReportKind m_kind = ReportKind::Summary;
    bool m_bPack = false; // the audit pack: common options only, a PDF
    ReportOptions m_options;
};

// Why the arguments cannot be used; empty when they can.
using OptionSetter = QString (*)(const QString& value, ReportArgs& out);

// Only the yyyy-MM-dd form is read. A day that does not exist gives an invalid date, and so a
// reason.
QString SetDate(const QString& value, QDate& date) {
    date = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? QString() : QStringLiteral("%1 is no date (YYYY-MM-DD)").arg(value);
}

// The word must match a key exactly, case included. On a miss `into` keeps its earlier value.
template <typename T>
QString SetChoice(const QString& value, const std::map<QString, T>& choices, T& into) {
    const auto found = choices.find(value);
    if (found == choices.end()) return QStringLiteral("no choice %1").arg(value);
    into = found->second;
    return {};
}

// Only the five words listed are accepted for --by.
QString SetBy(const QString& value, ReportArgs& out) {
    static const std::map<QString, ReportGroup> choices = {{"site", ReportGroup::Site},
                                                           {"location", ReportGroup::Location},
                                                           {"user", ReportGroup::User},
                                                           {"protocol", ReportGroup::Protocol},
                                                           {"unit", ReportGroup::Unit}};
    return SetChoice(value, choices, out.m_options.m_by);
}

QString SetPeriod(const QString& value, ReportArgs& out) {
    static const std::map<QString, ReportPeriod> choices = {{"none", ReportPeriod::None},
                                                            {"day", ReportPeriod::Day},
                                                            {"week", ReportPeriod::Week},
                                                            {"month", ReportPeriod::Month},
                                                            {"year", ReportPeriod::Year}};
    return SetChoice(value, choices, out.m_options.m_period);
}

// The count is stored even when toInt fails (as 0) or is negative. The reason returned then ends
// parsing, so that value is never used. 0 is accepted.
QString SetTop(const QString& value, ReportArgs& out) {
    bool ok = false;
    out.m_options.m_nTop = value.toInt(&ok);
    return ok && out.m_options.m_nTop >= 0 ? QString()
                                           : QStringLiteral("%1 is no count").arg(value);
}

// Built once on first use. pack is not in it; Report handles pack apart.
const std::map<QString, ReportKind>& Kinds() {
    static const std::map<QString, ReportKind> kinds = {{"summary", ReportKind::Summary},
                                                        {"trend", ReportKind::Trend},
                                                        {"failures", ReportKind::Failures},
                                                        {"worst", ReportKind::Worst}};
    return kinds;
}

// The options a kind takes besides the common ones.
OptionSetter KindOption(const ReportArgs& args, const QString& option) {
    // The pack takes no option of its own, so every option that is not common is refused for it.
    // Only summary takes --by and --period, and only worst takes --top.
    const ReportKind kind = args.m_kind;
    if (args.m_bPack) return nullptr;
    if (kind == ReportKind::Summary && option == QLatin1String("--by")) return &SetBy;
    if (kind == ReportKind::Summary && option == QLatin1String("--period")) return &SetPeriod;
    if (kind == ReportKind::Worst && option == QLatin1String("--top")) return &SetTop;
    return nullptr;
}

// Leaves `known` true for the five common options. --from and --to hand back the date's reason,
// and the other three cannot fail. False tells the caller to try the kind's own options.
QString SetCommon(const QString& option, const QString& value, ReportArgs& out, bool& known) {
    known = true;
    ReportOptions& o = out.m_options;
    if (option == QLatin1String("--from")) return SetDate(value, o.m_from);
    if (option == QLatin1String("--to")) return SetDate(value, o.m_to);
    if (option == QLatin1String("--site"))
        o.m_strSite = value;
    else if (option == QLatin1String("--location"))
        o.m_strLocation = value;
    else if (option == QLatin1String("--protocol"))
        o.m_strProtocol = value;
    else
        known = false;
    return {};
}

// Walks the words once. A word not starting with -- is positional. Every option takes the next
// word as its value, even a word that itself starts with --. Example: "--by site out.csv" sets the
// grouping and leaves [out.csv] positional. The first problem ends parsing.
QString ParseOptions(const QStringList& args, ReportArgs& out) {
    QStringList positional;
    for (int i = 0; i < args.size(); ++i) {
        const QString& word = args[i];
        if (!word.startsWith(QLatin1String("--"))) {
            positional << word;
            continue;
        }
        if (i + 1 >= args.size()) return QStringLiteral("%1 needs a value").arg(word);
        const QString value = args[++i];
        bool known = false;
        QString problem = SetCommon(word, value, out, known);
        if (!known) {
            const OptionSetter setter = KindOption(out, word);
            if (!setter) return QStringLiteral("%1 has no option %2").arg(out.m_strKind, word);
            problem = setter(value, out);
        }
        if (!problem.isEmpty()) return QStringLiteral("%1: %2").arg(word, problem);
    }
    // Exactly one positional word is the FILE; none and two both fail.
    if (positional.size() != 1) return QStringLiteral("one FILE (or -) is needed");
    out.m_strFile = positional[0];
    // Checked only after all options are read, so --location may stand anywhere on the line.
    if (out.m_kind == ReportKind::Trend && out.m_options.m_strLocation.isEmpty())
        return QStringLiteral("trend needs --location NAME");
    return {};
}

// The database in use, connected for reading only: the server of --database or the Database
// setting, else the data folder's file (guarded against being written over).
bool ConnectReportDatabase(CW32Database& db, const CtlContext& context, QString& problem) {
    if (CW32Database::IsServerTarget(context.m_strDatabase)) {
        if (db.ConnectServer(false, context.m_strDatabase)) return true;
        problem = db.LastError();
        return false;
    }
    const QString dataDir = CAppValues::Get().m_strDataDir;
    const QString path = dataDir + QStringLiteral("Database.mdb");
    // The template file is guarded too, though only Database.mdb is opened.
    GuardFile(path, QStringLiteral("the database"));
    GuardFile(dataDir + QStringLiteral("Default.mdb"), QStringLiteral("the template database"));
    // A missing file fails here with its absolute path, before any driver error can arise.
    if (!QFileInfo(path).isFile()) {
        problem = QStringLiteral("no database %1").arg(QFileInfo(path).absoluteFilePath());
        return false;
    }
    if (db.ConnectFile(false, path)) return true;
    problem = db.LastError();
    return false;
}

// "-" writes the bytes unchanged to stdout, and a short write or a failed flush counts as failure.
// Any other name goes through OutputFile, committed only after the whole buffer was written.
bool WriteCsv(const QString& file, const QByteArray& csv, QString& problem) {
    if (file == QLatin1String("-")) {
        const bool ok =
            std::fwrite(csv.constData(), 1, size_t(csv.size()), stdout) == size_t(csv.size()) &&
            std::fflush(stdout) == 0;
        if (!ok) problem = QStringLiteral("standard output could not be written");
        return ok;
    }
    OutputFile out(file);
    const bool ok = out.Ok() && out.Device()->write(csv) == csv.size() && out.Commit();
    if (!ok) problem = QStringLiteral("%1 could not be written: %2").arg(file, out.ErrorString());
    return ok;
}

// Prints the reason after the command's prefix and returns the given status, so call sites can
// return it directly.
int Fail(const QString& text, int status) {
    CtlErr(QStringLiteral("pq47ctl: report: ") + text);
    return status;
}

// The suffix test ignores case, so "Out.PDF" counts. "-" never counts.
bool IsPdf(const QString& file) {
    return file != QLatin1String("-") && QFileInfo(file).suffix().toLower() == QLatin1String("pdf");
}

// The pack or the single-kind PDF is written straight from the database; unlike CSV, no row count
// is reported.
int RunPdf(CW32Database& db, const ReportArgs& args) {
    QString problem;
    const bool ok = args.m_bPack
                        ? WritePackPdf(args.m_strFile, db, args.m_options, &problem)
                        : WriteReportPdf(args.m_strFile, db, args.m_kind, args.m_options, &problem);
    if (!ok) return Fail(problem, CTL_FAILED);
    CtlOut(QStringLiteral("Wrote the %1 report to %2")
               .arg(args.m_strKind, QFileInfo(args.m_strFile).absoluteFilePath()));
    return CTL_OK;
}

// A connection failure is CTL_NOT_STARTED and any later failure CTL_FAILED. FILE's suffix decides
// PDF; everything else is CSV.
int RunReport(const ReportArgs& args, const CtlContext& context) {
    CW32Database db;
    QString problem;
    if (!ConnectReportDatabase(db, context, problem)) return Fail(problem, CTL_NOT_STARTED);
    if (IsPdf(args.m_strFile)) return RunPdf(db, args);
    ReportTable table;
    if (!MakeReport(db, args.m_kind, args.m_options, table, &problem))
        return Fail(problem, CTL_FAILED);
    // MakeReport counts undated rows instead of reporting them. This note goes to the error
    // stream, so CSV on standard output carries nothing but the report.
    if (table.m_nUndated > 0)
        CtlErr(
            QStringLiteral("%1 %2 without a valid date left out")
                .arg(table.m_nUndated)
                .arg(table.m_nUndated == 1 ? QStringLiteral("result") : QStringLiteral("results")));
    if (!WriteCsv(args.m_strFile, ReportCsv(table), problem)) return Fail(problem, CTL_FAILED);
    // No confirmation is printed when the CSV went to standard output, where it would mix into the
    // data.
    if (args.m_strFile != QLatin1String("-"))
        CtlOut(QStringLiteral("Wrote the %1 report (%2 rows) to %3")
                   .arg(args.m_strKind)
                   .arg(table.m_rows.size())
                   .arg(QFileInfo(args.m_strFile).absoluteFilePath()));
    return CTL_OK;
}

int Report(const QStringList& args, const CtlContext& context) {
    const QString head =
        QStringLiteral("usage: pq47ctl [--data-dir DIR] [--database TARGET] report ");
    const QString usage = head + kUsage + QLatin1Char('\n') + head + kPackUsage;
    // Both usage forms are appended to every usage failure.
    if (args.isEmpty()) return Fail(QStringLiteral("no KIND\n") + usage, CTL_USAGE);
    ReportArgs parsed;
    parsed.m_strKind = args[0];
    // pack is not a ReportKind: m_kind keeps its Summary default for it, and the lookup result is
    // dereferenced only when the word is not pack.
    parsed.m_bPack = parsed.m_strKind == QLatin1String("pack");
    const auto kind = Kinds().find(parsed.m_strKind);
    if (kind == Kinds().end() && !parsed.m_bPack)
        return Fail(QStringLiteral("no report kind %1 (summary, trend, failures, worst, pack)\n")
                            .arg(parsed.m_strKind) +
                        usage,
                    CTL_USAGE);
    if (!parsed.m_bPack) parsed.m_kind = kind->second;
    const QString problem = ParseOptions(args.mid(1), parsed);
    if (!problem.isEmpty()) return Fail(problem + '\n' + usage, CTL_USAGE);
    // The pack is checked first, so its message names the PDF requirement.
    if (parsed.m_bPack && !IsPdf(parsed.m_strFile))
        return Fail(QStringLiteral("the pack is a PDF: FILE must end in .pdf\n") + usage,
                    CTL_USAGE);
    // Any FILE must then be "-", .csv or .pdf. For example, "out.txt" fails here before any
    // database is opened.
    const QString suffix = QFileInfo(parsed.m_strFile).suffix().toLower();
    if (parsed.m_strFile != QLatin1String("-") && suffix != QLatin1String("csv") &&
        !IsPdf(parsed.m_strFile))
        return Fail(QStringLiteral("FILE must end in .csv or .pdf, or be - for standard "
                                   "output\n") +
                        usage,
                    CTL_USAGE);
    return RunReport(parsed, context);
}

// Registers during static initialisation; the value is not read.
const bool g_registered = CtlRegister(
    {"report", kUsage,
     "the summary, trend, failures or worst-locations report of the results as CSV (FILE.csv, "
     "or - for standard output) or as a PDF with its chart (FILE.pdf); pack: the PDF audit pack",
     Report});
} // namespace
