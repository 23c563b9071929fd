#pragma once
// A database file given to be merged from is checked before anything is written: a sound
// SQLite file of this program (its Settings row), of a version the database it goes into knows.
#include <QString>

// Why `path` cannot be merged into a database of `version` and application code `code`, as a
// sentence for the person at the screen ("FILE is not a database of this program. ..."); empty
// when it can.
QString Q47SourceProblem(const QString& path, int version, const QString& code);
