#pragma once
// The string table: "id=text" lines in the program's resources; an OEM build ships its own.
#include <QString>

enum { IDS_OEM_COMPANY = 4096, IDS_OEM_UNIT = 4097, IDS_OEM_APP = 4098 };

bool W32LoadString(int id, QString& text);
// Points the table at another file (an OEM table or a test's); empty restores the built-in one.
void W32SetStringTable(const QString& path);
