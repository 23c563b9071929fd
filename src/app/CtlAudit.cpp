// pq47ctl audit verify | audit export FILE, and pq47ctl action add | action list: the audit
// trail and the corrective actions for scripts.
#include "app/CtlCommand.h"
#include "db/AuditTrail.h"
#include "db/CorrectiveActions.h"
#include "db/Q47Database.h"
#include "reports/core/ReportAudit.h"
#include "reports/core/ReportCsv.h"
#include "reports/pdf/AuditPdf.h"

#include <QDate>
#include <QFileInfo>

namespace {
const char* const kAuditUsage =
    "usage: pq47ctl audit verify | audit export FILE [--from DATE] [--to DATE] [--table NAME]";
const char* const kActionUsage = "usage: pq47ctl action add RESULTID --action TEXT [--category "
                                 "NAME] [--retest RESULTID] | action list [--open]";

// Shared by both commands: prints the usage to the error stream and returns the usage exit code.
int Usage(const char* usage) {
    CtlErr(QLatin1String(usage));
    return CTL_USAGE;
}

// Options NAME VALUE after the fixed arguments; false on an unknown or repeated one.
bool TakeOptions(QStringList args, const QStringList& known, QHash<QString, QString>& values) {
    // Consumes NAME VALUE pairs. A name left without a value also fails, so "--from" alone is
    // refused; a second "--to" is refused rather than overriding the first. The list is taken by
    // value, so the caller's stays whole.
    while (!args.isEmpty()) {
        const QString name = args.takeFirst();
        if (!known.contains(name) || values.contains(name) || args.isEmpty()) return false;
        values.insert(name, args.takeFirst());
    }
    return true;
}

// A day (YYYY-MM-DD, the start or the end of it) or a time (ISO 8601, UTC unless it says).
QDateTime ParseWhen(const QString& text, bool end) {
    // A bare day becomes 00:00:00 UTC as a start or 23:59:59 UTC as an end, so "--to YYYY-MM-DD"
    // takes in that whole day.
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (day.isValid())
        return end ? QDateTime(day, QTime(23, 59, 59), Qt::UTC)
                   : QDateTime(day, QTime(0, 0), Qt::UTC);
    // A time without a zone keeps its clock fields but is read as UTC; one with Z or an offset
    // keeps its own. Text that parses as neither returns an invalid value, which Export reports.
    QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    if (time.isValid() && time.timeSpec() == Qt::LocalTime) time.setTimeSpec(Qt::UTC);
    return time;
}

int Verify(CQ47Database& db) {
    const AuditCheck check = VerifyAuditTrail(db);
    if (check.m_bIntact) {
        CtlOut(QStringLiteral("Audit trail intact: %1 entries.").arg(check.m_nEntries));
        return CTL_OK;
    }
    // A positive sequence number means a particular entry failed the check; otherwise only the
    // reason is known, so it is printed without an entry.
    if (check.m_nBrokenSeq > 0)
        CtlErr(QStringLiteral("Audit trail broken at entry %1: %2.")
                   .arg(check.m_nBrokenSeq)
                   .arg(check.m_strWhy));
    else
        CtlErr(QStringLiteral("pq47ctl: audit verify: %1").arg(check.m_strWhy));
    return CTL_FAILED;
}

int Export(CQ47Database& db, const QString& file, const QHash<QString, QString>& options) {
    AuditFilter filter;
    // Handles --from and --to in one loop; the flag picks the start or end of a day for each, and
    // an absent option leaves that bound unset.
    for (const auto& [name, end] : {std::pair{"--from", false}, std::pair{"--to", true}}) {
        if (!options.contains(QLatin1String(name))) continue;
        const QDateTime when = ParseWhen(options.value(QLatin1String(name)), end);
        if (!when.isValid()) {
            CtlErr(QStringLiteral("pq47ctl: audit export: %1 takes a date (YYYY-MM-DD) or a time "
                                  "(YYYY-MM-DDThh:mm:ssZ), not \"%2\"")
                       .arg(QLatin1String(name), options.value(QLatin1String(name))));
            return CTL_USAGE;
        }
        (end ? filter.m_to : filter.m_from) = when;
    }
    // No --table gives an empty name.
    filter.m_strTable = options.value(QStringLiteral("--table"));
    std::vector<AuditEntry> entries;
    if (!ReadAuditEntries(db, filter, entries)) {
        CtlErr(QStringLiteral("pq47ctl: audit export: the audit trail cannot be read: %1")
                   .arg(db.LastError()));
        return CTL_FAILED;
    }
    QString why;
    // A page for a person says whether the whole chain checks; a CSV file carries the hashes.
    const bool pdf = file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
    // The PDF path runs a fresh chain check to print beside the entries; the CSV path writes the
    // entries' table only.
    const bool written = pdf ? WriteAuditPdf(file, entries, filter, VerifyAuditTrail(db), &why)
                             : WriteReportCsv(file, AuditReportTable(entries), &why);
    if (!written) {
        // The PDF writer names the file in its reason.
        CtlErr(QStringLiteral("pq47ctl: audit export: %1")
                   .arg(pdf ? why : QStringLiteral("%1 cannot be written: %2").arg(file, why)));
        return CTL_FAILED;
    }
    CtlOut(QStringLiteral("Exported %1 audit entries to %2").arg(entries.size()).arg(file));
    return CTL_OK;
}

int Audit(const QStringList& args, const CtlContext&) {
    // "verify" is accepted only alone; "export" needs FILE, and everything after FILE must be
    // known option pairs, so "audit export" with no file is a usage error.
    const bool verify = args.size() == 1 && args[0] == QLatin1String("verify");
    const bool exporting = args.size() >= 2 && args[0] == QLatin1String("export");
    QHash<QString, QString> options;
    if (!verify && (!exporting || !TakeOptions(args.mid(2),
                                               {QStringLiteral("--from"), QStringLiteral("--to"),
                                                QStringLiteral("--table")},
                                               options)))
        return Usage(kAuditUsage);
    const auto db = CtlOpenDatabase(false);
    if (!db) return CTL_NOT_STARTED;
    // The scope is held until the command returns; a failed open is reported with the database's
    // own error.
    CQ47Database::Scope scope(*db, false);
    if (!scope.Ok()) {
        CtlErr(QStringLiteral("pq47ctl: audit: the database cannot be opened: %1")
                   .arg(db->LastError()));
        return CTL_NOT_STARTED;
    }
    // args[1] exists here because exporting required at least two arguments.
    return verify ? Verify(*db) : Export(*db, args[1], options);
}

// Absent --category or --retest become empty strings; --action is guaranteed present by Action.
int AddAction(CQ47Database& db, const QString& resultId, const QHash<QString, QString>& options) {
    CorrectiveAction action;
    action.m_strResultId = resultId;
    action.m_strAction = options.value(QStringLiteral("--action"));
    action.m_strCategory = options.value(QStringLiteral("--category"));
    action.m_strRetest = options.value(QStringLiteral("--retest"));
    QString error;
    // Unlike the read commands, this scope is opened with true and its Ok is not checked before
    // adding.
    CQ47Database::Scope scope(db, true);
    if (!AddCorrectiveAction(db, action, &error)) {
        CtlErr(QStringLiteral("pq47ctl: action add: %1").arg(error));
        return CTL_FAILED;
    }
    CtlOut(QStringLiteral("Recorded corrective action %1 for %2")
               .arg(action.m_nUid)
               .arg(action.m_strResultId));
    return CTL_OK;
}

int ListActions(CQ47Database& db, bool open) {
    CQ47Database::Scope scope(db, false);
    // With --open, the lines come ready-made from OpenCorrectiveResults and are printed as they
    // are.
    if (open) {
        QStringList results;
        if (!OpenCorrectiveResults(db, results)) {
            CtlErr(QStringLiteral("pq47ctl: action list: %1").arg(db.LastError()));
            return CTL_FAILED;
        }
        for (const QString& line : results)
            CtlOut(line);
        return CTL_OK;
    }
    std::vector<CorrectiveAction> actions;
    if (!ReadCorrectiveActions(db, {}, actions)) {
        CtlErr(QStringLiteral("pq47ctl: action list: %1").arg(db.LastError()));
        return CTL_FAILED;
    }
    // One tab-separated line per action; the application user is shown, or the operating-system
    // user when that is empty.
    for (const CorrectiveAction& a : actions)
        CtlOut(QStringList{a.m_strResultId, a.m_strTime,
                           a.m_strAppUser.isEmpty() ? a.m_strOsUser : a.m_strAppUser,
                           a.m_strCategory, a.m_strAction, a.m_strRetest}
                   .join('\t'));
    return CTL_OK;
}

int Action(const QStringList& args, const CtlContext&) {
    // "list" takes only "--open" after it; "add" needs a result ID and a following --action pair,
    // with category and retest optional.
    const bool add = args.size() >= 2 && args[0] == QLatin1String("add");
    const bool list =
        args.value(0) == QLatin1String("list") &&
        (args.size() == 1 || (args.size() == 2 && args[1] == QLatin1String("--open")));
    QHash<QString, QString> options;
    if (!list && (!add ||
                  !TakeOptions(args.mid(2),
                               {QStringLiteral("--action"), QStringLiteral("--category"),
                                QStringLiteral("--retest")},
                               options) ||
                  !options.contains(QStringLiteral("--action"))))
        return Usage(kActionUsage);
    // The flag is true only for add, the one command here that writes.
    const auto db = CtlOpenDatabase(add);
    if (!db) return CTL_NOT_STARTED;
    // A list with two arguments is always "list --open", as checked above.
    return add ? AddAction(*db, args[1], options) : ListActions(*db, args.size() == 2);
}

// Both commands register while static variables are set up; the && runs the second registration
// only if the first returns true.
const bool g_registered =
    CtlRegister({"audit", "verify | export FILE [--from DATE] [--to DATE] [--table NAME]",
                 "recompute the audit trail's chain (exit 1 names the first entry out of "
                 "place), or write its entries to a CSV file (a PDF file when FILE ends in "
                 ".pdf), from and to a day (YYYY-MM-DD, UTC) or of one table",
                 Audit}) &&
    CtlRegister({"action",
                 "add RESULTID --action TEXT [--category NAME] [--retest RESULTID] | list "
                 "[--open]",
                 "record what was done about a Caution or Fail result (category re-cleaned, "
                 "re-trained, equipment repaired or other), or list the actions, or with --open "
                 "the Cautions and Fails that have none",
                 Action});
} // namespace
