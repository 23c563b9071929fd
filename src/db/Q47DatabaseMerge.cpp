#include "db/Q47Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Copies a file over another, replacing it.
bool CopyOver(const QString& from, const QString& to) {
    if (QFileInfo(from).canonicalFilePath() == QFileInfo(to).canonicalFilePath() &&
        QFileInfo::exists(to))
        return false; // copying a file onto itself would destroy it
    QFile::remove(to);
    if (!QFile::copy(from, to)) return false;
    QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                             QFile::ReadOther);
    return true;
}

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
} // namespace

bool CQ47Database::DatabaseMerge(const QString& target, const QString& templatePath,
                                 const QString& source, const QString& outputDir) {
    if (!CopyOver(templatePath, target)) return false;
    CW32Database into, from;
    if (!into.ConnectFile(true, target) || !from.ConnectFile(false, source) ||
        !MergeTables(into, from))
        return false;
    CW32DatabaseTable settings(QStringLiteral("Settings"));
    if (!into.ReadTable(settings)) return false;
    into.Disconnect();
    from.Disconnect();
    const int oem =
        settings.GetRecordCount() > 0 ? settings.GetNumber(0, QStringLiteral("UnitOEM")) : 0;
    const QString dir = outputDir.isEmpty() ? QDir::currentPath() : outputDir;
    return CopyOver(target, QDir(dir).filePath(QStringLiteral("OEM%1.mdb").arg(oem)));
}
