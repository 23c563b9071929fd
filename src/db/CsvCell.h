// The one rule for texts written into a CSV cell that a spreadsheet would run as a formula: the
// page export and the reports guard them alike.
#pragma once

#include <QString>

// A text beginning =, +, -, @, tab or carriage return that is not a plain number.
bool CsvLooksLikeFormula(const QString& text);

// The text as stored in a cell: a formula-like one behind an apostrophe, others as they are.
QString CsvGuarded(const QString& text);
