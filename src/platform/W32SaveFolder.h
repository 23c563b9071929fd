#pragma once
// Where a Save As opens: the folder the person last saved into, else their Documents folder,
// else their home folder; never the program's working directory, which means nothing to them.
#include <QString>

// The folder to propose (it exists, unless the person has no home at all).
QString W32SaveFolder();
// Remembers the folder of a file the person chose to save to.
void W32RememberSaveFolder(const QString& filePath);
// A proposed path in a folder that exists: a bare or relative name, or a path whose folder is
// gone, moves into W32SaveFolder(); an empty proposal becomes the folder itself.
QString W32ProposedSavePath(const QString& proposed);
