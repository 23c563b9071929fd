#pragma once
// A small table store: connects by a connection string "DRIVER={...};DBQ=path;", reads whole
// tables into memory as text and writes their changes back. Connections are short-lived.
#include "db/AuditEntry.h"
#include "db/W32DatabaseTable.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>
#include <functional>
#include <vector>

// The embedded default: an SQLite file.
inline constexpr const char* kW32SqliteConnect = "DRIVER={SQLite3};DBQ=%1;";

struct sqlite3;

class CW32Database {
public:
    using Progress = std::function<void(int value, bool isRange)>;

    // A positive maxValueLength cuts longer values read to one character less (a fixed-size
    // buffer of a caller); by default every value is read whole.
    explicit CW32Database(int maxValueLength = 0);
    virtual ~CW32Database();
    CW32Database(const CW32Database&) = delete;
    CW32Database& operator=(const CW32Database&) = delete;

    bool Connect(bool writable, const QString& connectionString);
    // Connects to a PostgreSQL server by a libpq URI ("postgresql://host/db?...") or keywords
    // ("service=site"). A password in the target is refused: libpq takes it from ~/.pgpass,
    // PGPASSFILE or a service file.
    bool ConnectServer(bool writable, const QString& target);
    // Whether a database target names a server (else it is empty or a file).
    static bool IsServerTarget(const QString& target);
    bool IsServer() const;
    // Why the last connection attempt failed, for the person at the screen.
    QString LastError() const { return m_strLastError; }
    // Whether the last connection attempt failed because another program holds the file.
    bool LastErrorBusy() const { return m_bBusy; }
    // The records of the last save that stopped because another writer had changed or removed
    // them since they were read here ("UID 7"); empty after any other outcome.
    QStringList LastConflicts() const { return m_conflicts; }
    // Reads and saves between these belong to one transaction (each save then skips its own).
    bool BeginTransaction();
    bool EndTransaction(bool commit);
    bool InTransaction() const { return m_bInTransaction; }
    // Connects to an SQLite file by path.
    bool ConnectFile(bool writable, const QString& path);
    void Disconnect();
    bool IsConnected() const { return m_bConnected; }
    bool IsWritable() const { return m_bConnected && m_bWritable; }
    // Whether the open connection still reaches the server (a file connection always does).
    bool IsAlive() const;

    // One statement without rows; values are bound to its '?' placeholders.
    bool QueryAction(const QString& sql, const QVariantList& values = {});
    // One statement run once for each row of `values` (`columns` UTF-8 values a row, bound to
    // its '?' in order), prepared once; LastError() says why it failed.
    bool InsertRows(const QString& sql, int columns, const std::vector<std::string_view>& values);
    // One query; its rows replace `rows` (values only, marks clear).
    bool QueryData(std::vector<CW32DatabaseRecord>& rows, const QString& sql,
                   const QVariantList& values = {});

    // Visits the rows of one query in order, each as its values in UTF-8 (valid during the call
    // only), until the visitor returns false. A file's rows come straight from SQLite without
    // being stored first; a server's are read whole, so a caller reads a large table in parts.
    using RowVisitor = std::function<bool(const std::string_view* values, int count)>;
    bool VisitRows(const QString& sql, const QVariantList& values, const RowVisitor& visit);

    // Whether the data source reads as undamaged (SQLite's quick check; others are trusted).
    bool CheckIntegrity();

    bool ReadFields(const QString& table, QList<CW32DatabaseField>& fields);
    bool ReadTable(CW32DatabaseTable& table);
    bool SaveTable(CW32DatabaseTable& table);
    // Whether each save records its changes in the audit trail, in the save's own transaction:
    // changed fields with old and new value, added records, deleted records with their values.
    void SetSaveTrail(bool on) { m_bSaveTrail = on; }
    bool SaveTrail() const { return m_bSaveTrail; }
    // The reason written with the entries of the next save (which clears it).
    void SetSaveReason(const QString& reason) { m_strSaveReason = reason; }
    int GetNextUID(const QString& table);
    // Takes `count` consecutive identifiers with one counter update; the first of them, 0 on
    // failure.
    int ReserveUIDs(const QString& table, int count);
    bool ReserveUID(const QString& table, int uid);
    bool MergeTableData(CW32DatabaseTable& destination, const CW32DatabaseTable& source,
                        bool strict, const Progress& progress = {});
    // Server only: runs statements without values, in order; LastError() holds the server's
    // message when one fails.
    bool RunServerStatements(const QStringList& statements);
    // Server only: appends the rows (values in the order of `fields`, empty numbers as 0) to
    // the table with COPY;
    // LastError() holds the server's message when it fails.
    bool CopyIntoServer(const QString& table, const QList<CW32DatabaseField>& fields,
                        const std::vector<CW32DatabaseRecord>& rows);

    static QString QuoteName(const QString& name);
    static QString PgTextArray(const QStringList& values);
    // The value as it is written for a field of this type (text kept, empty numbers as "0").
    static QString FormatValue(const CW32DatabaseField& field, const QString& value);

protected:
    QSqlDatabase Db() const;

private:
    bool IsSqlite() const;
    static QString NormaliseType(const QString& declared);
    bool ServerOptions(const QString& target, bool writable, QString& options);
    bool ReadFieldsServer(const QString& table, QList<CW32DatabaseField>& fields);
    bool QueryRowsServer(std::vector<CW32DatabaseRecord>& rows, const QString& sql);
    // The SQLite handle under the Qt connection (the fast paths); null for other drivers.
    sqlite3* SqliteHandle() const;
    // Prepares (unless the query holds this statement already), binds and runs; traces failures.
    static bool Execute(QSqlQuery& query, const QString& sql, const QVariantList& values);
    bool VisitRowsNative(const QString& sql, const QVariantList& values, const RowVisitor& visit);
    bool InsertRowsNative(const QString& sql, int columns,
                          const std::vector<std::string_view>& values);
    bool ReadCounter(const QString& table, QString& counter);
    bool WriteCounter(QSqlQuery& query, const QString& sql, const QVariantList& values);
    struct SaveSql {
        QString insert, update, remove;
    };
    static SaveSql MakeSaveSql(const CW32DatabaseTable& table);
    static QString AssignmentText(const CW32DatabaseTable& table, const CW32DatabaseRecord& record);
    // Both fill `failures` with the assignment list of each record that could not be written.
    bool SaveTableQt(CW32DatabaseTable& table, const SaveSql& sql, QStringList& failures);
    bool SaveTableNative(CW32DatabaseTable& table, const SaveSql& sql, QStringList& failures);
    bool SaveTableServer(CW32DatabaseTable& table, const SaveSql& sql, QStringList& failures);
    QStringList ServerConflicts(const CW32DatabaseTable& table);
    bool WriteServer(CW32DatabaseTable& table, const SaveSql& sql, QStringList* failures,
                     std::vector<uint32_t>& versions);
    static void TraceError(const QString& what, const QString& error);
    // Inside a save's transaction: the entries of the save from the stored rows before the
    // writes, then appended to the trail after them (a failure is added to `failures`).
    bool TrailBefore(const CW32DatabaseTable& table, QStringList& failures);
    bool TrailAfter(const CW32DatabaseTable& table, QStringList& failures);
    bool ReadStored(const CW32DatabaseTable& table, std::vector<CW32DatabaseRecord>& stored);
    void NoteError(const QSqlError& error);

    int m_nMaxValueLength; // 0: whole values
    // The value cut to the maximum length, when one is set and the value is longer.
    std::string_view Limited(std::string_view utf8, QByteArray& scratch) const;
    QString m_strConnection; // Qt connection name, unique per object
    bool m_bConnected = false;
    bool m_bWritable = false;
    QString m_strDriver;
    bool m_bNative = false; // SQLite rows read and written through the handle
    bool m_bInTransaction = false;
    QString m_strLastError;
    bool m_bBusy = false;
    QStringList m_conflicts;
    bool m_bSaveTrail = false;
    QString m_strSaveReason;
    std::vector<AuditEntry> m_trail; // the entries of the save under way
};
