#pragma once
// The indexes the reports read instead of the whole Results table, and the terms of their
// WHERE clauses that the reports' statements must carry for a database to use them.
#include <QString>

class CW32Database;

// The term true for a result whose TimeDate is ten digits, in the database's own dialect.
QString ValidTimeDateTerm(bool server);

// Whether the database holds both indexes (a database opened only for reading may lack them).
bool HasReportIndexes(CW32Database& db);

// Adds the indexes where they are missing (IF NOT EXISTS); false with the database's reason.
// On a file they come from the template's source, on a server from their server form.
bool EnsureReportIndexes(CW32Database& db, QString* error = nullptr);
