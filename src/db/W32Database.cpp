/*
 * Wraps a Qt SQL connection that uses QSQLITE for SQLite and QODBC for any other driver, chosen
 * from an ODBC-style connection string. Each object registers its own uniquely named Qt
 * connection, so several can be open at once, and removes it when destroyed. For SQLite, unless
 * NATIVE=0, inserts and reads go through InsertRowsNative and VisitRowsNative; otherwise through
 * QSqlQuery. Failures are kept in m_strLastError with a busy flag, and m_bInTransaction pairs
 * BeginTransaction with EndTransaction.
 */
#include "db/W32Database.h"

#include "platform/W32Trace.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// Shared by every object; each constructor takes the next value, giving names pq47-0, pq47-1 and
// so on.
QAtomicInt g_nextConnection;

// The one place that maps a connection string's driver to a Qt SQL driver.
QString QtDriverFor(const QString& driver) {
    if (driver.compare(QLatin1String("SQLite3"), Qt::CaseInsensitive) == 0 ||
        driver.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("QSQLITE");
    // Any driver name other than SQLite3 or SQLite, in any case, goes to ODBC.
    return QStringLiteral("QODBC");
}

QString Part(const QString& connection, const QString& key) {
    // Matches KEY=value at the start or after a ';', ignoring case; a value in braces may hold
    // ';'. For "DRIVER={SQLite3};DBQ=a.db" and key DRIVER the result is SQLite3; a missing key
    // gives an empty text.
    const QRegularExpression re(QStringLiteral("(?:^|;)\\s*%1\\s*=\\s*(\\{[^}]*\\}|[^;]*)")
                                    .arg(QRegularExpression::escape(key)),
                                QRegularExpression::CaseInsensitiveOption);
    QString value = re.match(connection).captured(1).trimmed();
    if (value.startsWith('{') && value.endsWith('}')) value = value.mid(1, value.size() - 2);
    return value;
}
} // namespace

CW32Database::CW32Database(int maxValueLength)
    : m_nMaxValueLength(maxValueLength),
      m_strConnection(QStringLiteral("pq47-%1").arg(g_nextConnection.fetchAndAddRelaxed(1))) {}

CW32Database::~CW32Database() {
    Disconnect();
    QSqlDatabase::removeDatabase(m_strConnection);
}

QSqlDatabase CW32Database::Db() const {
    return QSqlDatabase::database(m_strConnection, false);
}

bool CW32Database::IsSqlite() const {
    return m_strDriver == QLatin1String("QSQLITE");
}

void CW32Database::TraceError(const QString& what, const QString& error) {
    W32Trace(lcDb, "CW32Database: %s (%s)\n", qPrintable(what), qPrintable(error));
}

QString CW32Database::QuoteName(const QString& name) {
    QString quoted = name;
    // Inner double quotes are doubled: a"b becomes "a""b".
    quoted.replace('"', QStringLiteral("\"\""));
    return '"' + quoted + '"';
}

QString CW32Database::FormatValue(const CW32DatabaseField& field, const QString& value) {
    if (field.m_strType == QLatin1String("VARCHAR") || field.m_strType == QLatin1String("LONGCHAR"))
        return value;
    // Only text types keep an empty value; any other type gets "0" in its place.
    return value.isEmpty() ? QStringLiteral("0") : value;
}

bool CW32Database::ConnectFile(bool writable, const QString& path) {
    return Connect(writable, QString::fromLatin1(kW32SqliteConnect).arg(path));
}

bool CW32Database::Connect(bool writable, const QString& connectionString) {
    // Any earlier connection is closed first, so a failed attempt leaves the object disconnected.
    Disconnect();
    const QString path = Part(connectionString, QStringLiteral("DBQ"));
    m_strDriver = QtDriverFor(Part(connectionString, QStringLiteral("DRIVER")));
    // NATIVE=0 keeps SQLite on the generic statement path that other drivers take.
    m_bNative =
        IsSqlite() && Part(connectionString, QStringLiteral("NATIVE")) != QLatin1String("0");
    QSqlDatabase db = QSqlDatabase::contains(m_strConnection)
                          ? QSqlDatabase::database(m_strConnection, false)
                          : QSqlDatabase::addDatabase(m_strDriver, m_strConnection);
    // A name registered earlier with another driver is dropped and registered again with the one
    // now needed.
    if (db.driverName() != m_strDriver) {
        QSqlDatabase::removeDatabase(m_strConnection);
        db = QSqlDatabase::addDatabase(m_strDriver, m_strConnection);
    }
    m_strLastError.clear();
    m_bBusy = false;
    if (IsSqlite()) {
        // The driver would create a missing file; a connection never does.
        if (!QFileInfo(path).isFile()) {
            m_strLastError = QStringLiteral("no such file");
            return false;
        }
        db.setDatabaseName(path);
        // Either way the driver waits up to 10 seconds for another connection's lock.
        db.setConnectOptions(
            writable ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000")
                     : QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"));
    } else {
        db.setDatabaseName(connectionString);
        db.setConnectOptions(writable ? QString()
                                      : QStringLiteral("SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY"));
    }
    if (!db.open()) {
        NoteError(db.lastError());
        TraceError(QStringLiteral("Connect"), m_strLastError);
        return false;
    }
    // Opening is lazy: make sure the file really is a database.
    QSqlQuery probe(db);
    if (IsSqlite() && !probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        NoteError(probe.lastError());
        TraceError(QStringLiteral("Connect"), m_strLastError);
        // The probe is finished before closing, so no active statement stays on the connection.
        probe.finish();
        db.close();
        return false;
    }
    m_bConnected = true;
    m_bWritable = writable;
    W32Trace(lcDb, "CW32Database::Connect() -> %s\n", qPrintable(connectionString));
    return true;
}

// SQLite's own codes: 5 busy, 6 locked (another connection holds the file).
void CW32Database::NoteError(const QSqlError& error) {
    m_strLastError = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    const QString code = error.nativeErrorCode();
    // Busy is set only for SQLite; the message prefers the database's own text over Qt's general
    // one.
    m_bBusy = IsSqlite() && (code == QLatin1String("5") || code == QLatin1String("6"));
}

void CW32Database::Disconnect() {
    if (QSqlDatabase::contains(m_strConnection)) Db().close();
    m_bConnected = false;
    m_bInTransaction = false;
    m_bWritable = false;
}

bool CW32Database::Execute(QSqlQuery& query, const QString& sql, const QVariantList& values) {
    // Without values the text runs as it is: a server prepares only queries and writes, not
    // the statements that create tables.
    if (values.isEmpty()) {
        if (query.exec(sql)) return true;
        TraceError(sql, query.lastError().text());
        return false;
    }
    // The statement is prepared again only when its text differs from what this query last ran, so
    // a loop reusing one query object, as InsertRows does, prepares once.
    if (query.lastQuery() != sql && !query.prepare(sql)) {
        TraceError(sql, query.lastError().text());
        return false;
    }
    // Values bind by position, the first to the first '?'.
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    if (!query.exec()) {
        TraceError(sql, query.lastError().text());
        return false;
    }
    return true;
}

bool CW32Database::QueryAction(const QString& sql, const QVariantList& values) {
    W32Trace(lcDb, "CW32Database::QueryAction (\"%s\")\n", qPrintable(sql));
    if (!m_bConnected) return false;
    QSqlQuery query(Db());
    return Execute(query, sql, values);
}

bool CW32Database::InsertRows(const QString& sql, int columns,
                              const std::vector<std::string_view>& values) {
    if (!m_bConnected || columns <= 0) return false;
    if (m_bNative) return InsertRowsNative(sql, columns, values);
    QSqlQuery query(Db());
    QVariantList row;
    // Values are flat, `columns` per row: with 3 columns and 7 values, two rows go in and the last
    // value is left out. The first failing row stops the loop; earlier rows stay written unless a
    // transaction is rolled back.
    for (size_t at = 0; at + size_t(columns) <= values.size(); at += size_t(columns)) {
        row.clear();
        for (size_t i = at; i < at + size_t(columns); ++i)
            row << QString::fromUtf8(values[i].data(), qsizetype(values[i].size()));
        if (!Execute(query, sql, row)) {
            NoteError(query.lastError());
            return false;
        }
    }
    return true;
}

bool CW32Database::QueryData(std::vector<CW32DatabaseRecord>& rows, const QString& sql,
                             const QVariantList& values) {
    rows.clear();
    W32Trace(lcDb, "CW32Database::QueryData (\"%s\")\n", qPrintable(sql));
    if (!m_bConnected) return false;
    if (m_bNative) {
        QByteArray scratch;
        const bool read =
            VisitRowsNative(sql, values, [&](const std::string_view* row, int columns) {
                CW32DatabaseRecord::Builder builder(columns);
                for (int i = 0; i < columns; ++i) {
                    const std::string_view value = Limited(row[i], scratch);
                    builder.Append(value.data(), int(value.size()));
                }
                rows.push_back(builder.Take());
                return true;
            });
        // A failed read returns no rows rather than those read before the failure.
        if (!read) rows.clear();
        return read;
    }
    QSqlQuery query(Db());
    query.setForwardOnly(true);
    if (!Execute(query, sql, values)) return false;
    const int columns = query.record().count();
    while (query.next()) {
        CW32DatabaseRecord::Builder builder(columns);
        for (int i = 0; i < columns; ++i) {
            const QByteArray utf8 = query.value(i).toString().toUtf8();
            QByteArray scratch;
            const std::string_view value =
                Limited({utf8.constData(), size_t(utf8.size())}, scratch);
            builder.Append(value.data(), int(value.size()));
        }
        rows.push_back(builder.Take());
    }
    return true;
}

bool CW32Database::VisitRows(const QString& sql, const QVariantList& values,
                             const RowVisitor& visit) {
    if (!m_bConnected) return false;
    if (m_bNative) return VisitRowsNative(sql, values, visit);
    // Off the native path, every row is read into memory first and then handed to the visitor.
    std::vector<CW32DatabaseRecord> rows;
    if (!QueryData(rows, sql, values)) return false;
    std::vector<std::string_view> row;
    for (const CW32DatabaseRecord& record : rows) {
        row.resize(size_t(record.GetCount()));
        for (int i = 0; i < record.GetCount(); ++i)
            row[size_t(i)] = record.GetUtf8(i);
        // A visitor returning false stops the walk; the call still reports success.
        if (!visit(row.data(), record.GetCount())) break;
    }
    return true;
}

bool CW32Database::CheckIntegrity() {
    if (!m_bConnected) return false;
    // Only SQLite files are checked and any other connection passes; quick_check answers with the
    // single row "ok" when it finds nothing wrong.
    if (!IsSqlite()) return true;
    std::vector<CW32DatabaseRecord> rows;
    return QueryData(rows, QStringLiteral("PRAGMA quick_check")) && rows.size() == 1 &&
           rows[0].GetValue(0) == QLatin1String("ok");
}

bool CW32Database::BeginTransaction() {
    if (!m_bConnected || m_bInTransaction) return false;
    QSqlDatabase db = Db();
    // On SQLite, BEGIN IMMEDIATE takes the write lock at once, so a busy database fails here
    // rather than at the first write.
    m_bInTransaction =
        IsSqlite() ? QueryAction(QStringLiteral("BEGIN IMMEDIATE")) : db.transaction();
    if (!m_bInTransaction) m_strLastError = db.lastError().text();
    return m_bInTransaction;
}

bool CW32Database::EndTransaction(bool commit) {
    if (!m_bInTransaction) return false;
    // The flag is cleared before ending, so even after a failed end the object no longer counts as
    // in a transaction.
    m_bInTransaction = false;
    QSqlDatabase db = Db();
    const bool ok =
        IsSqlite() ? QueryAction(commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"))
                   : (commit ? db.commit() : db.rollback());
    if (!ok) {
        m_strLastError = db.lastError().text();
        // A failed SQLite commit is rolled back so the connection is not left inside the
        // transaction.
        if (commit && IsSqlite()) QueryAction(QStringLiteral("ROLLBACK"));
    }
    // True only for a commit that succeeded; a rollback returns false even when it worked.
    return ok && commit;
}
