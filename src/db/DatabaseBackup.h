#pragma once
// Copies of a database file taken while other programs keep writing to it, and the check that a
// file is a database of this program before it takes the database's place.
#include <QString>
#include <functional>

class FileStage;

// Told how far a copy has come (pages copied of all); answers false to stop it.
using BackupStep = std::function<bool(qint64 done, qint64 total)>;

// Copies the SQLite database `source` to `target` as one snapshot: the copy holds a read lock
// on the source from its first page to its last, so writers wait for it (as long as their busy
// time-out allows) instead of leaving a mix of before and after. `target` is written beside and
// renamed over; it is refused when it is the database, the template or a file this program has
// open. A new target gets mode 0600 (it holds every record); a replaced one keeps its mode.
// Why it failed goes to `error` ("Stopped." when `step` said stop).
bool BackupDatabaseFile(const QString& source, const QString& target, QString& error,
                        const BackupStep& step = {});

// Fills the staged file with one snapshot of the SQLite database `source` (as above, without
// the refusals and the rename).
bool SnapshotInto(const QString& source, FileStage& stage, QString& error,
                  const BackupStep& step = {});

// `stem` + `extension`, or with "-2", "-3"... before the extension when that name is taken.
QString UnusedName(const QString& stem, const QString& extension = QStringLiteral(".mdb"));

// What a file offered as a database holds: empty when it is a sound database of this program
// that the template at `templatePath` can take (the same code, a version no newer, one that can
// still be upgraded); otherwise why not. `version` gets the file's version.
QString CheckDatabaseFile(const QString& path, const QString& templatePath, int* version = nullptr);
