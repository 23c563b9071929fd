#pragma once
// The application database: the eleven tables held in memory, opened from "Database.mdb" in the
// data folder, checked against the template "Default.mdb", upgraded when needed, and saved
// table by table over short connections.
#include "db/Q47DatabaseTable.h"
#include "db/W32Database.h"

#include <array>
#include <memory>

class CW32Progress;

enum Q47Table {
    TBL_RESULTS,
    TBL_USERS,
    TBL_WORKLIST,
    TBL_LOCATIONS,
    TBL_TESTPLANS,
    TBL_SITES,
    TBL_PROTOCOLS,
    TBL_ASSAYS,
    TBL_UNITS,
    TBL_FILTERS,
    TBL_SETTINGS,
    TBL_COUNT
};

// What a template file holds, as far as building a database from it needs.
struct CQ47TemplateInfo {
    bool m_bReadable = false; // opens as a database
    QString m_strProblem;     // what it lacks; empty when sound
    int m_nVersion = 0;
    QString m_strCode;
    bool Sound() const { return m_bReadable && m_strProblem.isEmpty(); }
};

class CQ47Database : public CW32Database {
public:
    enum class OpenResult {
        Ready, // read and current
        Quit,  // could not be opened, or was replaced or declined: the program ends
    };

    // Opens the database of the data folder (empty: the current directory). The progress report
    // shows an upgrade; without one the upgrade reports to nobody.
    explicit CQ47Database(const QString& dataDir, CW32Progress* progress = nullptr);
    // Only the catalogue of empty tables, no file (for merges and tests).
    CQ47Database();
    ~CQ47Database() override;

    OpenResult Open();
    bool QuitRequested() const { return m_bQuit; }
    // Whether opening replaced the database (upgraded or reset); it may be opened again.
    bool Replaced() const { return m_bReplaced; }

    CQ47DatabaseTable& Table(Q47Table table) { return *m_tables[table]; }
    const CQ47DatabaseTable& Table(Q47Table table) const { return *m_tables[table]; }
    CQ47DatabaseTable* Table(const QString& name);
    static QString TableName(Q47Table table);

    int ReadSetting(const QString& field) const;
    QString DatabasePath() const { return m_strDataDir + QStringLiteral("Database.mdb"); }
    QString TemplatePath() const { return m_strDataDir + QStringLiteral("Default.mdb"); }
    int DatabaseVersion() const { return m_nDbVersion; }
    QString DatabaseCode() const { return m_strDbCode; }
    int TimeFormatField() const { return m_nTimeFormatField; }
    int DateFormatField() const { return m_nDateFormatField; }

    bool ReReadTable(CQ47DatabaseTable& table);
    bool SaveTable(CQ47DatabaseTable& table);
    bool SaveAll();
    int AddRecord(CQ47DatabaseTable& table, int source = -1);
    QString NewUID(CQ47DatabaseTable& table);
    // `count` consecutive new identifiers in one counter update: the first, 0 when none.
    int NewUIDs(CQ47DatabaseTable& table, int count);

    // The OEM merge: template copied over target, source merged in strictly, a copy
    // "OEM<n>.mdb" written to `outputDir` (the current directory by default).
    static bool DatabaseMerge(const QString& target, const QString& templatePath,
                              const QString& source, const QString& outputDir = {});
    // Checks a template: the eleven tables with UID first, their counter rows, the Settings row.
    static CQ47TemplateInfo InspectTemplate(const QString& path);
    // Carries this database's data into a fresh copy of the template at `target`.
    bool Upgrade(const QString& target, int newVersion);

private:
    class Scope;
    void CreateTables();
    bool ReadAll();
    OpenResult CheckVersion(int templateVersion, const QString& templateCode);
    bool Replace(const QString& replacement);
    bool UpgradeTable(CW32Database& target, int index, bool converting, int newVersion);
    static void ConvertTypes(CW32DatabaseTable& table);
    OpenResult Quit(const QString& message);

    std::array<std::unique_ptr<CQ47DatabaseTable>, TBL_COUNT> m_tables;
    QString m_strDataDir;
    CW32Progress* m_pProgress = nullptr;
    int m_nDbVersion = 0;
    QString m_strDbCode;
    int m_nTimeFormatField = -1;
    int m_nDateFormatField = -1;
    bool m_bQuit = false;
    bool m_bReplaced = false;
};
