/*
 * Picks the folder a Save As opens in (the remembered setting, then Documents, then home) and
 * stores the folder of each chosen file.
 */
#include "platform/W32SaveFolder.h"

#include "platform/W32Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
bool IsFolder(const QString& path) {
    // Relative paths are rejected, so a stored value never resolves against the working directory.
    return !path.isEmpty() && QDir::isAbsolutePath(path) && QFileInfo(path).isDir();
}
} // namespace

QString W32SaveFolder() {
    const QString last = CW32Settings::SaveFolder();
    if (IsFolder(last)) return QDir::cleanPath(last);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (IsFolder(documents)) return QDir::cleanPath(documents);
    return QDir::homePath();
}

void W32RememberSaveFolder(const QString& filePath) {
    const QFileInfo file(filePath);
    if (file.isAbsolute()) CW32Settings::SetSaveFolder(file.absolutePath());
}

QString W32ProposedSavePath(const QString& proposed) {
    if (proposed.isEmpty()) return W32SaveFolder();
    const QFileInfo file(proposed);
    if (file.isAbsolute() && IsFolder(file.absolutePath())) return proposed;
    // For example, "/gone/x.csv" whose folder is missing becomes "x.csv" inside the save folder.
    return QDir(W32SaveFolder()).filePath(file.fileName());
}
