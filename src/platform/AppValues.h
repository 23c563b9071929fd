#pragma once
// Process-wide values fixed at start-up: the OEM names, the folders and the unattended flag.
#include <QString>

class CAppValues {
public:
    static CAppValues& Get();

    QString m_strCompanyName = "Tavrel Products";
    QString m_strUnitName = "Ka-rova";
    QString m_strAppName = "Ka-rova App";
    QString m_strInstallDir; // ends in '/' unless empty
    QString m_strDataDir;    // ends in '/' unless empty (empty: the current directory)
    bool m_bUnattended = false;
    // The database in use: empty for the data folder's file, else a server's connection target
    // (the "Database" setting, or pq47ctl --database).
    QString m_strDatabase;

    // Loads the three names from the string table, stopping at the first missing one.
    // Returns false when any was missing (the rest keep their defaults).
    bool LoadOemNames();
};
