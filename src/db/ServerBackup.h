#pragma once
// Backups of a database on a PostgreSQL server with the server's own tools: pg_dump in its
// custom format, pg_restore back. Both reach the server by the program's connection target;
// a password never goes on their command line (libpq takes it from ~/.pgpass, PGPASSFILE or a
// service file, as the program does).
#include "db/DatabaseRestore.h"

#include <QString>

// Dumps the server database `target` into `file`, written beside and renamed.
bool ServerBackup(const QString& target, const QString& file, QString& error);

// Replaces the application's tables on `target` by those of the dump `file`, in one
// transaction, after dumping the current ones into `keepDir` as
// "Database.before-restore-DATE.dump". Refused unless the dump and the target both hold this
// program's tables (the dump of a version the template at `keepDir` knows), and while another
// connection uses the target.
CQ47RestoreResult ServerRestore(const QString& target, const QString& file, const QString& keepDir);
