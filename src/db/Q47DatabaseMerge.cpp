// The OEM merge. The result is built in a file beside the target and renamed over it only when
// every step succeeded, so a missing or damaged source, or a failure half-way, leaves the
// target as it was. Each failure names the file and what is wrong with it.
#include "db/AuditTrail.h"
#include "db/FileStage.h"
#include "db/Q47Database.h"
#include "db/SourceCheck.h"
#include "platform/W32Prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Mode of the staged merge and of the OEM copy: read and write for the owner, read only for group
// and others.
constexpr QFile::Permissions kMergedPermissions =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

// Every path in a message is shown with the platform's native separators.
QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Walks the application tables in index order. A table the source cannot read is skipped. Each
// merged table is saved before the next one is read, and the first failure stops the walk with
// `reason` set.
bool MergeTables(CW32Database& target, CW32Database& source, QString& reason) {
    for (int i = 0; i < TBL_COUNT; ++i) {
        const QString name = CQ47Database::TableName(static_cast<Q47Table>(i));
        CW32DatabaseTable from(name), into(name);
        if (!source.ReadTable(from)) continue; // the source lacks it
        if (!target.ReadTable(into) || !target.MergeTableData(into, from, true)) {
            // When the target reports no error text, a generic text that names the table is used.
            reason = target.LastError().isEmpty()
                         ? QStringLiteral("its table %1 cannot be merged").arg(name)
                         : target.LastError();
            return false;
        }
        if (!target.SaveTable(into)) {
            reason = QStringLiteral("the merged table %1 could not be written").arg(name);
            return false;
        }
    }
    return true;
}

// The files must be three different ones: the target is replaced, the others only read.
QString Overlap(const QString& target, const QString& templatePath, const QString& source) {
    // Returns the first clash of the target with the template or the source. Template and source
    // are not compared with each other here.
    for (const QString& other : {templatePath, source})
        if (IsSameFile(target, other))
            return QStringLiteral("The merge target %1 is the file %2 itself.")
                .arg(Shown(target), Shown(other));
    return {};
}

// Merges the source into the template copy at `staged`; the merged UnitOEM value.
QString BuildMerge(const QString& staged, const QString& source, int& oem) {
    CW32Database into, from;
    if (!from.ConnectFile(false, source))
        return QStringLiteral("%1 cannot be opened.").arg(Shown(source));
    if (!into.ConnectFile(true, staged))
        return QStringLiteral("The copy of the template %1 cannot be opened.").arg(Shown(staged));
    QString reason;
    if (!MergeTables(into, from, reason))
        return QStringLiteral("%1 cannot be merged: %2.").arg(Shown(source), reason);
    AuditEntry entry;
    entry.m_strAction = QStringLiteral("dbmerge");
    entry.m_strNewValue = QStringLiteral("merged %1").arg(Shown(source));
    if (!AppendAuditEntry(into, entry, &reason))
        return QStringLiteral("The merge could not be recorded in the audit trail: %1.")
            .arg(reason);
    CW32DatabaseTable settings(QStringLiteral("Settings"));
    if (!into.ReadTable(settings))
        return QStringLiteral("The merged Settings of %1 cannot be read.").arg(Shown(staged));
    // UnitOEM is taken from the first Settings record. With no records `oem` is 0, which names the
    // copy OEM0.mdb.
    oem = settings.GetRecordCount() > 0 ? settings.GetNumber(0, QStringLiteral("UnitOEM")) : 0;
    return {};
}

QString TemplateProblem(const QString& templatePath, const CQ47TemplateInfo& info) {
    if (!info.m_bReadable)
        return QStringLiteral("The template database %1 is missing or not a database.")
            .arg(Shown(templatePath));
    if (!info.Sound())
        return QStringLiteral("The template database %1 cannot be used: %2.")
            .arg(Shown(templatePath), info.m_strProblem);
    return {};
}

// Every check that writes nothing runs first. After that it stages a copy of the template, builds
// the merge into it, works out the OEM copy's name, commits over the target and finally writes the
// copy. It returns empty on success.
QString Merge(const QString& target, const QString& templatePath, const QString& source,
              const QString& outputDir) {
    QString problem = Overlap(target, templatePath, source);
    const CQ47TemplateInfo info = CQ47Database::InspectTemplate(templatePath);
    // Each check runs only when the ones before it found nothing, so only the first problem is
    // reported; InspectTemplate runs in every case.
    if (problem.isEmpty()) problem = TemplateProblem(templatePath, info);
    // The source is checked against the version and code of the template it will be merged into.
    if (problem.isEmpty()) problem = Q47SourceProblem(source, info.m_nVersion, info.m_strCode);
    if (!problem.isEmpty()) return problem;
    FileStage stage(target);
    if (!stage.Ok() || !stage.CopyFrom(templatePath, kMergedPermissions))
        return QStringLiteral("%1 cannot be written in its folder.").arg(Shown(target));
    int oem = 0;
    problem = BuildMerge(stage.Path(), source, oem);
    if (!problem.isEmpty()) return problem;
    // An empty outputDir means the current directory; for example, UnitOEM 12 gives OEM12.mdb
    // there.
    const QString dir = outputDir.isEmpty() ? QDir::currentPath() : outputDir;
    const QString copy = QDir(dir).filePath(QStringLiteral("OEM%1.mdb").arg(oem));
    // This check comes before Commit, so the target stays untouched when the copy would overwrite
    // one of the inputs.
    if (IsSameFile(copy, source) || IsSameFile(copy, templatePath))
        return QStringLiteral("The OEM copy %1 would replace the source or the template.")
            .arg(Shown(copy));
    if (!stage.Commit()) return QStringLiteral("%1 could not be replaced.").arg(Shown(target));
    // When the copy path is the target itself, Commit has already put the file there. A failure
    // here comes after the target was replaced, and the message says so.
    if (!IsSameFile(copy, target) && !ReplaceFile(target, copy, kMergedPermissions))
        return QStringLiteral("The merge was written to %1, but the OEM copy %2 could not be.")
            .arg(Shown(target), Shown(copy));
    return {};
}
} // namespace

bool CQ47Database::DatabaseMerge(const QString& target, const QString& templatePath,
                                 const QString& source, const QString& outputDir, QString* error) {
    const QString problem = Merge(target, templatePath, source, outputDir);
    if (problem.isEmpty()) return true;
    // With an error pointer the message goes to the caller; without one it is shown in a stop box.
    if (error)
        *error = problem;
    else
        W32Message(problem, W32Icon::Stop);
    return false;
}
