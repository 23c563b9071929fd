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

    // What the opener does with the data: only a reader may open a file it cannot write.
    enum class Use { Change, Read };

    // Opens the database in use: the server of the process-wide database target when one is
    // set, else "Database.mdb" of the data folder (empty: the current directory). The template
    // always comes from the data folder. The progress report shows an upgrade; without one the
    // upgrade reports to nobody.
    explicit CQ47Database(const QString& dataDir, CW32Progress* progress = nullptr,
                          Use use = Use::Change);
    // Only the catalogue of empty tables, no file (for merges and tests).
    CQ47Database();
    // A second connection to the database `opened` uses, for another thread: its tables are
    // not read and nothing is checked (`opened` did that).
    struct Side {};
    CQ47Database(const CQ47Database& opened, Side);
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
    // The server's connection target; empty for the file.
    QString ServerTarget() const { return m_strTarget; }
    bool OnServer() const { return !m_strTarget.isEmpty(); }
    // Why the database could not be reached, when it could not.
    QString ConnectError() const { return m_strConnectError; }
    // Opens a connection to the database in use (the server or the file) that stays open until
    // Disconnect().
    bool OpenConnection(bool writable) { return ConnectDatabase(writable); }
    // Whether the server went away: the last connection attempt failed, or the open connection
    // broke. Always false for a file.
    bool ServerLost() const;
    // Why the database file or its folder cannot be written; empty when both can (and always on
    // a server).
    QString WriteProblem() const;
    // Whether another program holds the file's write lock now (never on a server).
    bool HeldByAnother() const;
    // What a person reads when another program holds the file.
    QString BusyText() const;
    QString TemplatePath() const { return m_strDataDir + QStringLiteral("Default.mdb"); }
    // Why the last automatic backup of the file failed; empty when it was made or not due.
    QString BackupProblem() const { return m_strBackupProblem; }
    int DatabaseVersion() const { return m_nDbVersion; }
    QString DatabaseCode() const { return m_strDbCode; }
    int TimeFormatField() const { return m_nTimeFormatField; }
    int DateFormatField() const { return m_nDateFormatField; }

    bool ReReadTable(CQ47DatabaseTable& table);
    bool SaveTable(CQ47DatabaseTable& table);
    bool SaveAll();
    // Saves rows held apart from the tables (in a Shape() of one: new, changed or deleted rows)
    // in one transaction, with their audit entries; on success they are marked stored.
    bool SaveRows(CW32DatabaseTable& rows);
    int AddRecord(CQ47DatabaseTable& table, int source = -1);
    QString NewUID(CQ47DatabaseTable& table);
    // `count` consecutive new identifiers in one counter update: the first, 0 when none.
    int NewUIDs(CQ47DatabaseTable& table, int count);

    // The OEM merge: template copied over target, source merged in strictly, a copy
    // "OEM<n>.mdb" written to `outputDir` (the current directory by default). Why it failed
    // goes to `error`, or without one to the person at the screen.
    static bool DatabaseMerge(const QString& target, const QString& templatePath,
                              const QString& source, const QString& outputDir = {},
                              QString* error = nullptr);
    // Checks a template: the eleven tables with UID first, their counter rows, the Settings row.
    static CQ47TemplateInfo InspectTemplate(const QString& path);
    // Creates the template's tables, catalogue, counters and built-in rows on an empty server
    // database, in one transaction.
    static bool InitServer(const QString& target, QString* error = nullptr);
    // Whether Results holds this ResultID (any letter case), also when saved by another program
    // since the table was read.
    bool IsStoredResult(const QString& resultId);
    // A server-wide lock named `name`, held by the returned connection while it lives; null when
    // another PC holds it, or without a server.
    std::unique_ptr<CW32Database> LockOnServer(const QString& name);
    // Opens a connection for the length of one read or save, unless a suitable one is open.
    class Scope {
    public:
        Scope(CQ47Database& db, bool writable);
        ~Scope();
        bool Ok() const { return m_bOk; }

    private:
        CQ47Database& m_db;
        bool m_bMade = false;
        bool m_bOk = true;
    };
    // Whether saving changes to stored results asks for a reason (the administrator's choice,
    // on unless turned off); a change of it is recorded in the audit trail.
    bool AskReasonForResults();
    bool SetAskReasonForResults(bool ask, QString* error = nullptr);
    // Appends one entry to the audit trail in a transaction of its own.
    bool Record(AuditEntry entry, QString* error = nullptr);
    // Carries this database's data into a fresh copy of the template at `target`.
    bool Upgrade(const QString& target, int newVersion);

private:
    bool ConnectDatabase(bool writable);
    // Makes the audit trail in a database from before it (not for a reader).
    bool EnsureTrail();
    // Asks why results change when the save changes them; false when the person cancels.
    bool TakeSaveReason(const CQ47DatabaseTable& table);
    // Copies the trail and the corrective actions into the upgraded file and notes the upgrade.
    bool CarryTrail(CW32Database& output, int newVersion);
    bool ReplaceOnServer(bool keepData, int newVersion);
    void CreateTables();
    bool ReadAll();
    OpenResult CheckVersion(int templateVersion, const QString& templateCode);
    OpenResult CheckTables();
    OpenResult AskUpgrade(int templateVersion);
    OpenResult AskReset();
    // Copies the database beside itself before a reset; the copy's path, empty (with `why`)
    // when it could not be made.
    QString KeepBeforeReset(QString& why) const;
    QString Folder() const;
    // Why the database file could not be read: missing, held by another program, or broken.
    QString OpenFailureText() const;
    bool Replace(const QString& replacement);
    bool UpgradeTable(CW32Database& target, int index, bool converting, int newVersion);
    static void ConvertTypes(CW32DatabaseTable& table);
    OpenResult Quit(const QString& message);
    void NoteBackupProblem(const QString& why);
    // Reports the outcome of replacing the database and asks to quit.
    OpenResult Replaced(bool done);

    std::array<std::unique_ptr<CQ47DatabaseTable>, TBL_COUNT> m_tables;
    QString m_strDataDir;
    QString m_strTarget;
    QString m_strConnectError;
    QString m_strBackupProblem;
    CW32Progress* m_pProgress = nullptr;
    Use m_use = Use::Change;
    QStringList m_missingTables; // tables that could not be read at the last opening
    int m_nDbVersion = 0;
    QString m_strDbCode;
    int m_nTimeFormatField = -1;
    int m_nDateFormatField = -1;
    bool m_bQuit = false;
    bool m_bReplaced = false;
    bool m_bConnectFailed = false; // the last ConnectDatabase() failed
};
