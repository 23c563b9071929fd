#pragma once
// The program's version values, fixed by the build (they stand in for a version resource).
#include <QString>

// "V<major>.<minor> <release date>", for example "V2.20 13/DEC/2026". The disclaimer is
// accepted once per product version.
QString W32ProductVersion();
QString W32CompanyName();
QString W32LegalCopyright();
