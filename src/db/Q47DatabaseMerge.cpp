// The OEM merge. The result is built in a file beside the target and renamed over it only when
// every step succeeded, so a missing or damaged source, or a failure half-way, leaves the
// target as it was.
#include "db/FileStage.h"
#include "db/Q47Database.h"
#include "platform/W32Prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
constexpr QFile::Permissions kMergedPermissions =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

bool MergeTables(CW32Database& target, CW32Database& source) {
    for (int i = 0; i < TBL_COUNT; ++i) {
        const QString name = CQ47Database::TableName(static_cast<Q47Table>(i));
        CW32DatabaseTable from(name), into(name);
        if (!source.ReadTable(from)) continue; // the source lacks it
        if (!target.ReadTable(into) || !target.MergeTableData(into, from, true) ||
            !target.SaveTable(into))
            return false;
    }
    return true;
}

// The files must be three different ones: the target is replaced, the others only read.
bool Refuse(const QString& target, const QString& templatePath, const QString& source) {
    for (const QString& other : {templatePath, source}) {
        if (IsSameFile(target, other)) {
            W32Message(QStringLiteral("The merge target %1 is the file %2 itself.")
                           .arg(QDir::toNativeSeparators(target), QDir::toNativeSeparators(other)),
                       W32Icon::Stop);
            return true;
        }
    }
    return false;
}

// Merges the source into the template copy at `staged`; the merged UnitOEM value.
bool BuildMerge(const QString& staged, const QString& source, int& oem) {
    CW32Database into, from;
    if (!from.ConnectFile(false, source) || !from.CheckIntegrity() ||
        !into.ConnectFile(true, staged) || !MergeTables(into, from))
        return false;
    CW32DatabaseTable settings(QStringLiteral("Settings"));
    if (!into.ReadTable(settings)) return false;
    oem = settings.GetRecordCount() > 0 ? settings.GetNumber(0, QStringLiteral("UnitOEM")) : 0;
    return true;
}
} // namespace

bool CQ47Database::DatabaseMerge(const QString& target, const QString& templatePath,
                                 const QString& source, const QString& outputDir) {
    if (Refuse(target, templatePath, source)) return false;
    const CQ47TemplateInfo info = InspectTemplate(templatePath);
    if (info.m_bReadable && !info.Sound()) {
        W32Message(QStringLiteral("The template database %1 cannot be used: %2.")
                       .arg(QDir::toNativeSeparators(templatePath), info.m_strProblem),
                   W32Icon::Stop);
        return false;
    }
    FileStage stage(target);
    int oem = 0;
    if (!info.m_bReadable || !stage.CopyFrom(templatePath, kMergedPermissions) ||
        !BuildMerge(stage.Path(), source, oem))
        return false;
    const QString dir = outputDir.isEmpty() ? QDir::currentPath() : outputDir;
    const QString copy = QDir(dir).filePath(QStringLiteral("OEM%1.mdb").arg(oem));
    if (IsSameFile(copy, source) || IsSameFile(copy, templatePath)) return false;
    if (!stage.Commit()) return false;
    return IsSameFile(copy, target) || ReplaceFile(target, copy, kMergedPermissions);
}
