// A PostgreSQL server under the table store: connection targets, and reading and saving
// straight through libpq on the Qt connection's own handle. Rows are read with COPY (the
// server's fastest way out) together with each row's version (xmin), so a save can tell
// whether another writer changed a row since it was read here.
#include "db/W32Database.h"

#include "platform/W32Prompt.h"
#include "platform/W32Trace.h"

#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <libpq-fe.h>
#include <memory>

namespace {
PGconn* Conn(const QSqlDatabase& db) {
    const QVariant handle = db.driver()->handle();
    // The driver names the type after libpq's struct.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    // Reads the PGconn pointer stored in the QVariant; callers treat a null result as no server
    // connection.
    return *static_cast<PGconn* const*>(handle.constData());
}

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

Result Exec(PGconn* conn, const char* sql) {
    // The unique_ptr runs PQclear when the Result is destroyed, including discarded temporaries
    // such as Exec(conn, "ROLLBACK").
    return Result(PQexec(conn, sql), &PQclear);
}

bool Ok(const Result& result) {
    const ExecStatusType status = PQresultStatus(result.get());
    // COPY statuses do not count here, so the COPY paths check PQresultStatus themselves.
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

// A libpq connection value in key='value' form.
QString Quoted(const char* value) {
    QString text = QString::fromUtf8(value);
    // Backslashes are doubled before quotes are escaped, so a'b becomes 'a\'b'; the other order
    // would double the backslash added for the quote.
    text.replace('\\', QStringLiteral("\\\\")).replace('\'', QStringLiteral("\\'"));
    return '\'' + text + '\'';
}

// Decodes one field of COPY's text format in place: \N is NULL (empty), backslash escapes.
int Unescape(char* begin, char* end) {
    // The output never grows past the input, so it is written over it; the result is the new
    // length, e.g. a, backslash, t, b (4 bytes) becomes a, TAB, b (3). A backslash as the last
    // byte is copied unchanged.
    char* out = begin;
    for (char* in = begin; in < end; ++in) {
        if (*in != '\\' || in + 1 >= end) {
            *out++ = *in;
            continue;
        }
        const char c = *++in;
        switch (c) {
        case 'N':
            break; // NULL reads as the empty text
        case 't':
            *out++ = '\t';
            break;
        case 'n':
            *out++ = '\n';
            break;
        case 'r':
            *out++ = '\r';
            break;
        case 'b':
            *out++ = '\b';
            break;
        case 'f':
            *out++ = '\f';
            break;
        case 'v':
            *out++ = '\v';
            break;
        default:
            if (c >= '0' && c <= '7') {
                // Takes up to three octal digits in all, e.g. \012 gives 10, a newline.
                int value = c - '0';
                for (int k = 0; k < 2 && in + 1 < end && in[1] >= '0' && in[1] <= '7'; ++k)
                    value = value * 8 + (*++in - '0');
                *out++ = char(value);
            } else {
                *out++ = c;
            }
        }
    }
    return int(out - begin);
}

// The server's own words, without the driver's "QPSQL: Unable to connect" tail.
QString ServerErrorText(const QSqlError& error) {
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text() : text;
}

// '?' placeholders as PostgreSQL's $1, $2, ...
QByteArray Numbered(const QString& sql) {
    // Every '?' is numbered in order, even inside a quoted literal: "a = ? AND b = ?" becomes "a =
    // $1 AND b = $2".
    QString out;
    int n = 0;
    for (const QChar c : sql)
        out += c == '?' ? QStringLiteral("$%1").arg(++n) : QString(c);
    return out.toUtf8();
}
} // namespace

bool CW32Database::IsServerTarget(const QString& target) {
    // Any '=' counts as the keyword form, so a file path containing '=' is taken as a server
    // target too.
    return target.startsWith(QLatin1String("postgresql://")) ||
           target.startsWith(QLatin1String("postgres://")) || target.contains('=');
}

bool CW32Database::IsServer() const {
    // Only ConnectServer sets this driver name.
    return m_strDriver == QLatin1String("QPSQL");
}

bool CW32Database::IsAlive() const {
    if (!m_bConnected) return false;
    if (!IsServer()) return true;
    PGconn* conn = Conn(Db());
    // PQstatus reports the state libpq last recorded; it sends nothing to the server.
    return conn && PQstatus(conn) == CONNECTION_OK;
}

// The target as libpq keywords. A password in it is refused: it would sit in settings, shell
// histories and process lists; libpq reads it from ~/.pgpass, PGPASSFILE or a service file.
bool CW32Database::ServerOptions(const QString& target, bool writable, QString& options) {
    char* error = nullptr;
    // PQconninfoParse accepts both URI and keyword forms; its error text is allocated by libpq and
    // freed with PQfreemem.
    PQconninfoOption* parsed = PQconninfoParse(target.toUtf8().constData(), &error);
    if (!parsed) {
        m_strLastError =
            error ? QString::fromUtf8(error).trimmed() : QStringLiteral("not a connection target");
        PQfreemem(error);
        return false;
    }
    QStringList parts;
    QString serverOptions;
    // The option array ends at the entry with a null keyword; options without a value are left to
    // libpq's defaults.
    for (PQconninfoOption* option = parsed; option->keyword; ++option) {
        if (!option->val || !*option->val) continue;
        const QString key = QString::fromLatin1(option->keyword);
        if (key == QLatin1String("password")) {
            m_strLastError = QStringLiteral("the database target holds a password; keep it in "
                                            "~/.pgpass, PGPASSFILE or a service file instead");
            PQconninfoFree(parsed);
            return false;
        }
        // "service=site&password=..." reads as one service name that the driver would echo
        // whole in its error.
        if (QByteArray(option->val).toLower().contains("password")) {
            m_strLastError = QStringLiteral("the database target's %1 holds a password setting; "
                                            "parts of a target are separated by spaces (after "
                                            "'?' in a URI, by '&'), and a password belongs in "
                                            "~/.pgpass, PGPASSFILE or a service file")
                                 .arg(key);
            PQconninfoFree(parsed);
            return false;
        }
        if (QByteArray(option->val).contains(';')) {
            m_strLastError = QStringLiteral("the database target's %1 holds a ';'").arg(key);
            PQconninfoFree(parsed);
            return false;
        }
        // The server's options setting is collected apart so the read-only flag can be appended to
        // it instead of a second options entry.
        if (key == QLatin1String("options"))
            serverOptions = QString::fromUtf8(option->val);
        else
            parts << key + '=' + Quoted(option->val);
    }
    PQconninfoFree(parsed);
    // The leading space joins it to user options: "-c search_path=s" becomes "-c search_path=s -c
    // default_transaction_read_only=on".
    if (!writable) serverOptions += QStringLiteral(" -c default_transaction_read_only=on");
    if (!serverOptions.trimmed().isEmpty())
        parts << QStringLiteral("options=") + Quoted(serverOptions.trimmed().toUtf8().constData());
    // A plain text check on the whole target; libpq reads the timeout in seconds.
    if (!target.contains(QLatin1String("connect_timeout")))
        parts << QStringLiteral("connect_timeout=10");
    options = parts.join(' ');
    return true;
}

bool CW32Database::ConnectServer(bool writable, const QString& target) {
    // Disconnect runs first, so a failed attempt leaves the object unconnected.
    Disconnect();
    m_strLastError.clear();
    QString options;
    if (!ServerOptions(target, writable, options)) {
        TraceError(QStringLiteral("Connect"), m_strLastError);
        return false;
    }
    m_strDriver = QStringLiteral("QPSQL");
    m_bNative = false;
    // The per-object Qt connection is reused, but one registered under another driver, such as an
    // SQLite file connection, is removed so addDatabase can register it for QPSQL.
    if (QSqlDatabase::contains(m_strConnection) && Db().driverName() != m_strDriver)
        QSqlDatabase::removeDatabase(m_strConnection);
    QSqlDatabase db = QSqlDatabase::contains(m_strConnection)
                          ? QSqlDatabase::database(m_strConnection, false)
                          : QSqlDatabase::addDatabase(m_strDriver, m_strConnection);
    // The database name stays empty; the database, like every other setting, travels in the
    // connect options.
    db.setDatabaseName(QString());
    db.setConnectOptions(options);
    // An open connection whose handle Conn does not recognise still fails, because reads and saves
    // use libpq directly; the message names the handle type.
    if (!db.open() || !Conn(db)) {
        m_strLastError = db.isOpen() ? QStringLiteral("no server handle (%1)")
                                           .arg(QLatin1String(db.driver()->handle().typeName()))
                                     : ServerErrorText(db.lastError());
        TraceError(QStringLiteral("Connect"), m_strLastError);
        return false;
    }
    m_bConnected = true;
    m_bWritable = writable;
    W32Trace(lcDb, "CW32Database::Connect() -> %s\n", qPrintable(target));
    return true;
}

bool CW32Database::ReadFieldsServer(const QString& table, QList<CW32DatabaseField>& fields) {
    std::vector<CW32DatabaseRecord> rows;
    // Only the current schema is searched, in declared column order; a table that is not found
    // gives no fields and still returns true, and fields are appended to whatever `fields` holds.
    if (!QueryData(rows,
                   QStringLiteral("SELECT column_name, data_type FROM information_schema.columns "
                                  "WHERE table_schema = current_schema() AND table_name = ? "
                                  "ORDER BY ordinal_position"),
                   {table}))
        return false;
    for (const CW32DatabaseRecord& row : rows)
        fields.append({row.GetValue(0), NormaliseType(row.GetValue(1)), QString()});
    return true;
}

// Reads the rows of `sql` (a SELECT whose first column is the row version) with COPY.
bool CW32Database::QueryRowsServer(std::vector<CW32DatabaseRecord>& rows, const QString& sql) {
    rows.clear();
    PGconn* conn = Conn(Db());
    if (!conn) return false;
    // COPY TO STDOUT sends the rows as text lines with tab-separated fields.
    const QByteArray copy = QStringLiteral("COPY (%1) TO STDOUT").arg(sql).toUtf8();
    Result started = Exec(conn, copy.constData());
    if (PQresultStatus(started.get()) != PGRES_COPY_OUT) {
        TraceError(sql, QString::fromUtf8(PQerrorMessage(conn)));
        return false;
    }
    QByteArray scratch;
    char* line = nullptr;
    int length;
    int columns = -1;
    // PQgetCopyData returns a line length, -1 at the end of the data or -2 on error; each line is
    // freed with PQfreemem.
    while ((length = PQgetCopyData(conn, &line, 0)) > 0) {
        char* end = line + length - 1;                               // the line ends in '\n'
        // Tabs inside values arrive escaped, so the first line's tab count is the number of data
        // fields: "17\tA\tB\n" gives 2 values with version 17.
        if (columns < 0) columns = int(std::count(line, end, '\t')); // fields after the version
        CW32DatabaseRecord::Builder builder(columns);
        char* field = line;
        uint32_t version = 0;
        for (int i = 0; i <= columns; ++i) {
            char* stop = std::find(field, end, '\t');
            // Unescape shortens the field only within [field, stop), so `stop` still marks where
            // the next field starts.
            const int size = Unescape(field, stop);
            if (i == 0)
                version = uint32_t(std::strtoul(QByteArray(field, size).constData(), nullptr, 10));
            else {
                const std::string_view value = Limited({field, size_t(size)}, scratch);
                builder.Append(value.data(), int(value.size()));
            }
            field = stop + 1;
        }
        rows.push_back(builder.Take());
        rows.back().m_nVersion = version;
        PQfreemem(line);
    }
    // After the data, PQgetResult yields the COPY's final status; the loop drains any further
    // results so the connection can run the next command.
    const Result finished(PQgetResult(conn), &PQclear);
    while (PGresult* more = PQgetResult(conn))
        PQclear(more);
    // Rows are cleared on failure so a partly read table is never returned.
    if (length == -2 || PQresultStatus(finished.get()) != PGRES_COMMAND_OK) {
        TraceError(sql, QString::fromUtf8(PQerrorMessage(conn)));
        rows.clear();
        return false;
    }
    return true;
}

// A PostgreSQL array literal of texts, bound as one value.
QString CW32Database::PgTextArray(const QStringList& values) {
    // Each element is double-quoted after backslashes and quotes are escaped: 7 and x y become
    // {"7","x y"}; an empty list gives {}.
    QStringList quoted;
    for (QString value : values)
        quoted << '"' +
                      value.replace('\\', QStringLiteral("\\\\"))
                          .replace('"', QStringLiteral("\\\"")) +
                      '"';
    return '{' + quoted.join(',') + '}';
}

namespace {
// One prepared statement of a save, run with text parameters.
class ServerStatement {
public:
    ServerStatement(PGconn* conn, const QString& name, const QString& sql)
        : m_conn(conn), m_name(name.toUtf8()) {
        // No parameter types are given, so the server infers them from the statement.
        m_bOk = Ok(Result(
            PQprepare(conn, m_name.constData(), Numbered(sql).constData(), 0, nullptr), &PQclear));
    }
    ~ServerStatement() {
        if (m_bOk) Exec(m_conn, ("DEALLOCATE " + m_name).constData());
    }
    bool Prepared() const { return m_bOk; }
    // Runs with the values; the first column of the first row it returns lands in `returned`.
    bool Run(const std::vector<std::string>& values, uint32_t* returned = nullptr) {
        // The pointers refer into `values`, which stays alive through PQexecPrepared.
        std::vector<const char*> pointers;
        for (const std::string& value : values)
            pointers.push_back(value.c_str());
        const Result result(PQexecPrepared(m_conn, m_name.constData(), int(pointers.size()),
                                           pointers.data(), nullptr, nullptr, 0),
                            &PQclear);
        if (!Ok(result)) {
            W32Trace(lcDb, "CW32Database: %s\n", PQerrorMessage(m_conn));
            return false;
        }
        if (returned && PQntuples(result.get()) > 0)
            *returned = uint32_t(std::strtoul(PQgetvalue(result.get(), 0, 0), nullptr, 10));
        // With `returned` set, exactly one row must come back, so an update whose row is gone
        // counts as a failed write.
        return !returned || PQntuples(result.get()) == 1;
    }

private:
    PGconn* m_conn;
    QByteArray m_name;
    bool m_bOk = false;
};

std::vector<std::string> Values(const CW32DatabaseTable& table, const CW32DatabaseRecord& record,
                                bool keyLast) {
    std::vector<std::string> values;
    const int fields = table.GetFieldCount();
    for (int k = 0; k < fields; ++k) {
        // keyLast rotates the order so the first field goes last: with three fields the order is
        // 1, 2, 0.
        const int i = keyLast ? (k + 1) % fields : k;
        values.push_back(
            CW32Database::FormatValue(table.m_fields[i], record.GetValue(i)).toStdString());
    }
    return values;
}

// Each WriteServer call takes the next number, so its prepared statements get their own names
// (pq47_insert_0, then pq47_insert_1).
QAtomicInt g_statementNames;
} // namespace

// The changed and deleted records whose row another writer changed or removed since they were
// read here; the rows that are still there stay locked until the transaction ends. A deleted
// record whose row another writer removed too is no conflict: nothing of theirs is lost (two PCs
// both drop a sample that Units of each tested).
QStringList CW32Database::ServerConflicts(const CW32DatabaseTable& table) {
    QHash<QString, uint32_t> expected;
    // Only changed records that came from the server carry an expected version; new records have
    // none to compare.
    for (const CW32DatabaseRecord& record : table.m_records)
        if (record.m_bChanged && !record.m_bNew && record.m_nVersion)
            expected.insert(record.GetValue(0), record.m_nVersion);
    QSet<QString> deleting;
    for (const CW32DatabaseRecord& record : table.m_deleted) {
        if (!record.m_nVersion) continue;
        expected.insert(record.GetValue(0), record.m_nVersion);
        deleting.insert(record.GetValue(0));
    }
    if (expected.isEmpty()) return {};
    const QString key = QuoteName(table.m_fields[0].m_strName);
    // The key array is cast to the key column's type: INTEGER keys compare as bigint, others as
    // text.
    const QString type = table.m_fields[0].m_strType == QLatin1String("INTEGER")
                             ? QStringLiteral("bigint")
                             : QStringLiteral("text");
    const QString sql = QStringLiteral("SELECT %1::text, xmin::text FROM %2 WHERE %1 = "
                                       "ANY(?::%3[]) FOR UPDATE")
                            .arg(key, QuoteName(table.m_strName), type);
    PGconn* conn = Conn(Db());
    const QByteArray keys = PgTextArray(expected.keys()).toUtf8();
    const char* values[] = {keys.constData()};
    const Result result(
        PQexecParams(conn, Numbered(sql).constData(), 1, nullptr, values, nullptr, nullptr, 0),
        &PQclear);
    QStringList conflicts;
    if (!Ok(result)) {
        TraceError(sql, QString::fromUtf8(PQerrorMessage(conn)));
        // A failed check returns "*", a non-empty list, so the save stops.
        return {QStringLiteral("*")};
    }
    QHash<QString, uint32_t> found;
    for (int row = 0; row < PQntuples(result.get()); ++row)
        found.insert(QString::fromUtf8(PQgetvalue(result.get(), row, 0)),
                     uint32_t(std::strtoul(PQgetvalue(result.get(), row, 1), nullptr, 10)));
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const auto row = found.constFind(it.key());
        // A missing row conflicts unless it was being deleted; a present row conflicts when its
        // version moved, e.g. UID 7 read at 500 and now at 512 gives "UID 7".
        if (row == found.cend() ? !deleting.contains(it.key()) : *row != it.value())
            conflicts << QStringLiteral("%1 %2").arg(table.m_fields[0].m_strName, it.key());
    }
    // Sorted because QHash order is arbitrary.
    conflicts.sort();
    return conflicts;
}

// Runs every write of the save; with `diagnose` each in a savepoint, to find all that fail.
bool CW32Database::WriteServer(CW32DatabaseTable& table, const SaveSql& sql, QStringList* failures,
                               std::vector<uint32_t>& versions) {
    // With `failures` null the first failed write ends the loop; otherwise every changed record is
    // tried and the failures are listed.
    PGconn* conn = Conn(Db());
    const int n = g_statementNames++;
    // RETURNING xmin gives each written row its new version, which the save stores once it
    // commits.
    ServerStatement insert(conn, QStringLiteral("pq47_insert_%1").arg(n),
                           sql.insert + QStringLiteral(" RETURNING xmin::text"));
    ServerStatement update(conn, QStringLiteral("pq47_update_%1").arg(n),
                           sql.update + QStringLiteral(" RETURNING xmin::text"));
    ServerStatement remove(conn, QStringLiteral("pq47_delete_%1").arg(n), sql.remove);
    // Statements that were prepared are deallocated by their destructors on this return.
    if (!insert.Prepared() || !update.Prepared() || !remove.Prepared()) return false;
    versions.assign(table.m_records.size(), 0);
    bool ok = true;
    for (size_t i = 0; i < table.m_records.size() && (ok || failures); ++i) {
        const CW32DatabaseRecord& record = table.m_records[i];
        if (!record.m_bChanged) continue;
        // In PostgreSQL an error aborts the whole transaction; rolling back to the savepoint keeps
        // it usable for the next record.
        if (failures) Exec(conn, "SAVEPOINT pq47_record");
        const bool written = record.m_bNew ? insert.Run(Values(table, record, false), &versions[i])
                                           : update.Run(Values(table, record, true), &versions[i]);
        if (failures) {
            Exec(conn,
                 written ? "RELEASE SAVEPOINT pq47_record" : "ROLLBACK TO SAVEPOINT pq47_record");
            if (!written) *failures << AssignmentText(table, record);
        }
        ok = ok && written;
    }
    // Deletes run only when every write succeeded, each by the key value alone; they are not
    // listed in `failures`.
    for (auto it = table.m_deleted.begin(); ok && it != table.m_deleted.end(); ++it)
        ok = remove.Run({FormatValue(table.m_fields[0], it->GetValue(0)).toStdString()});
    return ok;
}

bool CW32Database::SaveTableServer(CW32DatabaseTable& table, const SaveSql& sql,
                                   QStringList& failures) {
    PGconn* conn = Conn(Db());
    if (!conn) return false;
    // A transaction is begun here only when the caller has none open.
    const bool own = !m_bInTransaction;
    if (own && !Ok(Exec(conn, "BEGIN"))) return false;
    // The check runs inside the save's transaction and locks the rows it finds; an empty result
    // also clears the last save's conflicts.
    m_conflicts = ServerConflicts(table);
    std::vector<uint32_t> versions;
    bool ok = m_conflicts.isEmpty() && TrailBefore(table, failures) &&
              WriteServer(table, sql, nullptr, versions) && TrailAfter(table, failures);
    if (ok && own) ok = Ok(Exec(conn, "COMMIT"));
    if (ok) {
        // Versions are stored only after a successful commit, so a failed save leaves the record
        // versions as they were read.
        for (size_t i = 0; i < versions.size(); ++i)
            if (versions[i]) table.m_records[i].m_nVersion = versions[i];
        return true;
    }
    if (!own) return false; // the caller's transaction is rolled back as a whole
    Exec(conn, "ROLLBACK");
    // The second pass runs only when no conflict or trail failure explains the error and the
    // connection is still up; its writes are rolled back.
    if (m_conflicts.isEmpty() && failures.isEmpty() && PQstatus(conn) == CONNECTION_OK &&
        Ok(Exec(conn, "BEGIN"))) {
        WriteServer(table, sql, &failures, versions); // only to name every record that fails
        Exec(conn, "ROLLBACK");
    }
    return false;
}

bool CW32Database::RunServerStatements(const QStringList& statements) {
    // Works only on an open server connection.
    PGconn* conn = IsServer() && m_bConnected ? Conn(Db()) : nullptr;
    if (!conn) return false;
    for (const QString& statement : statements) {
        // Stops at the first statement that fails; earlier ones stay applied unless an open
        // transaction is rolled back.
        if (!Ok(Exec(conn, statement.toUtf8().constData()))) {
            m_strLastError = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
            TraceError(statement, m_strLastError);
            return false;
        }
    }
    return true;
}

namespace {
// One value in COPY's text format: the four characters that end fields and lines escaped.
void AppendCopyField(QByteArray& line, std::string_view value) {
    // "a<TAB>b" becomes a, backslash, t, b; every other byte, UTF-8 included, is copied unchanged.
    for (const char c : value) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        default:
            line += c;
        }
    }
}

constexpr int kCopyChunk = 256 * 1024;
} // namespace

bool CW32Database::CopyIntoServer(const QString& table, const QList<CW32DatabaseField>& fields,
                                  const std::vector<CW32DatabaseRecord>& rows) {
    PGconn* conn = IsServer() && m_bConnected ? Conn(Db()) : nullptr;
    if (!conn) return false;
    QStringList quoted;
    QList<bool> numeric; // an empty number is written as 0, as a save writes it
    for (const CW32DatabaseField& field : fields) {
        quoted << QuoteName(field.m_strName);
        // A field counts as numeric when FormatValue turns an empty value into "0".
        numeric << (FormatValue(field, QString()) == QLatin1String("0"));
    }
    const QByteArray sql =
        QStringLiteral("COPY %1 (%2) FROM STDIN").arg(QuoteName(table), quoted.join(", ")).toUtf8();
    // The status PGRES_COPY_IN means the server is waiting for the rows.
    if (PQresultStatus(Exec(conn, sql.constData()).get()) != PGRES_COPY_IN) {
        m_strLastError = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        return false;
    }
    // Values go whole; the chunks only bound what is buffered before it is sent.
    QByteArray chunk;
    // The extra room covers the row appended before the size check.
    chunk.reserve(kCopyChunk + 1024);
    bool sent = true;
    for (size_t r = 0; r < rows.size() && sent; ++r) {
        for (int f = 0; f < int(fields.size()); ++f) {
            if (f) chunk += '\t';
            const std::string_view value = rows[r].GetUtf8(f);
            AppendCopyField(chunk, value.empty() && numeric[f] ? std::string_view("0") : value);
        }
        chunk += '\n';
        // A chunk is sent once it reaches 256 KiB or after the last row; with no rows nothing is
        // sent and the COPY ends empty.
        if (chunk.size() >= kCopyChunk || r + 1 == rows.size()) {
            sent = PQputCopyData(conn, chunk.constData(), int(chunk.size())) == 1;
            chunk.clear();
        }
    }
    // A non-null message makes the server fail the COPY instead of keeping the rows sent so far.
    const bool ended = PQputCopyEnd(conn, sent ? nullptr : "the rows could not be sent") == 1;
    bool ok = sent && ended;
    // Results are drained until null so the connection is ready again; any result other than
    // PGRES_COMMAND_OK makes the copy fail.
    while (PGresult* result = PQgetResult(conn)) {
        ok = ok && PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
    }
    if (!ok) {
        m_strLastError = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        TraceError(QString::fromUtf8(sql), m_strLastError);
    }
    return ok;
}
