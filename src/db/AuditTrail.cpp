#include "db/AuditTrail.h"

#include "db/Sha256.h"
#include "db/TemplateSql.h"
#include "db/W32Database.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>
#include <charconv>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

// The template's source sits in this static library's resource.
static void LoadTemplateSource() {
    Q_INIT_RESOURCE(dbtemplate);
}

namespace {
QString g_appUser;
AuditReasonAsker g_asker;

const char* const kColumns[] = {"Seq",      "Time",     "OsUser",    "AppUser",   "Host",
                                "Program",  "Action",   "TableName", "RecordKey", "FieldName",
                                "OldValue", "NewValue", "Reason",    "Hash"};

QStringList Texts(const AuditEntry& e) {
    return {QString::number(e.m_nSeq),
            e.m_strTime,
            e.m_strOsUser,
            e.m_strAppUser,
            e.m_strHost,
            e.m_strProgram,
            e.m_strAction,
            e.m_strTable,
            e.m_strRecordKey,
            e.m_strField,
            e.m_strOldValue,
            e.m_strNewValue,
            e.m_strReason};
}

AuditEntry FromRow(const CW32DatabaseRecord& row) {
    AuditEntry e;
    QString* fields[] = {&e.m_strTime,    &e.m_strOsUser,   &e.m_strAppUser,  &e.m_strHost,
                         &e.m_strProgram, &e.m_strAction,   &e.m_strTable,    &e.m_strRecordKey,
                         &e.m_strField,   &e.m_strOldValue, &e.m_strNewValue, &e.m_strReason,
                         &e.m_strHash};
    e.m_nSeq = row.GetValue(0).toLongLong();
    for (int i = 0; i < 13; ++i)
        *fields[i] = row.GetValue(i + 1);
    return e;
}

QString ColumnList() {
    QStringList quoted;
    for (const QString& column : AuditColumns())
        quoted << CW32Database::QuoteName(column);
    return quoted.join(QStringLiteral(", "));
}

QString OsUser() {
    if (const passwd* entry = ::getpwuid(::getuid())) return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

constexpr int kChained = 13; // the fields from Seq to Reason

// The bytes an entry's hash covers, written into `out` (grown when short, never shrunk):
// the previous entry's hash, then each field as its byte length in decimal, ':', the bytes
// and ','. Returns how many bytes of `out` it used.
size_t ChainText(std::string& out, std::string_view previous, const std::string_view* fields) {
    size_t need = previous.size();
    for (int i = 0; i < kChained; ++i)
        need += fields[i].size() + 22;
    if (out.size() < need) out.resize(need);
    char* at = out.data();
    std::memcpy(at, previous.data(), previous.size());
    at += previous.size();
    for (int i = 0; i < kChained; ++i) {
        at = std::to_chars(at, at + 20, fields[i].size()).ptr;
        *at++ = ':';
        std::memcpy(at, fields[i].data(), fields[i].size());
        at += fields[i].size();
        *at++ = ',';
    }
    return size_t(at - out.data());
}

// The entry's fields from Seq to Reason in UTF-8; `utf8` holds the bytes the views point to.
void EntryFields(const AuditEntry& entry, QByteArray (&utf8)[kChained],
                 std::string_view (&fields)[kChained]) {
    const QStringList texts = Texts(entry);
    for (int i = 0; i < kChained; ++i) {
        utf8[i] = texts[i].toUtf8();
        fields[i] = {utf8[i].constData(), size_t(utf8[i].size())};
    }
}

bool LastEntry(CW32Database& db, qint64& seq, QString& hash) {
    std::vector<CW32DatabaseRecord> rows;
    if (!db.QueryData(rows, QStringLiteral("SELECT \"Seq\", \"Hash\" FROM \"AuditTrail\" ORDER BY "
                                           "\"Seq\" DESC LIMIT 1")))
        return false;
    seq = rows.empty() ? 0 : rows[0].GetValue(0).toLongLong();
    hash = rows.empty() ? QString() : rows[0].GetValue(1);
    return true;
}

// An empty text, never NULL: the columns take no NULL.
QString NotNull(const QString& text) {
    return text.isNull() ? QStringLiteral("") : text;
}

bool Insert(CW32Database& db, std::vector<AuditEntry>& entries) {
    qint64 seq = 0;
    QString hash;
    if (!LockAuditTrail(db) || !LastEntry(db, seq, hash)) return false;
    const QString sql = QStringLiteral("INSERT INTO \"AuditTrail\" (%1) VALUES (%2)")
                            .arg(ColumnList(), QStringLiteral("?, ").repeated(13) + '?');
    std::vector<QVariantList> rows;
    rows.reserve(entries.size());
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    for (AuditEntry& entry : entries) {
        if (entry.m_strTime.isEmpty()) entry.m_strTime = now;
        AuditStamp(entry);
        entry.m_nSeq = ++seq;
        entry.m_strHash = hash = AuditHash(hash, entry);
        QVariantList values;
        for (const QString& text : Texts(entry))
            values << NotNull(text);
        values[0] = entry.m_nSeq;
        values << entry.m_strHash;
        rows.push_back(values);
    }
    return db.InsertRows(sql, rows);
}

QString Because(CW32Database& db, const QString& fallback) {
    return db.LastError().isEmpty() ? fallback : db.LastError();
}
} // namespace

// The trail's writers take turns: on a file the write transaction holds the file, on a server
// an advisory lock held until the transaction ends.
bool LockAuditTrail(CW32Database& db) {
    if (!db.IsServer()) return true;
    std::vector<CW32DatabaseRecord> rows;
    return db.QueryData(rows, QStringLiteral("SELECT 1 FROM pg_advisory_xact_lock(hashtext(?))"),
                        {QStringLiteral("pq47:audit")});
}

QStringList AuditColumns() {
    QStringList columns;
    for (const char* column : kColumns)
        columns << QLatin1String(column);
    return columns;
}

QStringList AuditRow(const AuditEntry& entry) {
    return Texts(entry) << entry.m_strHash;
}

QByteArray AuditSerialise(const AuditEntry& entry) {
    QByteArray utf8[kChained];
    std::string_view fields[kChained];
    EntryFields(entry, utf8, fields);
    std::string out;
    const size_t size = ChainText(out, {}, fields);
    return QByteArray(out.data(), qsizetype(size));
}

QString AuditHash(const QString& previousHash, const AuditEntry& entry) {
    thread_local Sha256 sha;
    thread_local std::string text;
    QByteArray utf8[kChained];
    std::string_view fields[kChained];
    EntryFields(entry, utf8, fields);
    const QByteArray previous = previousHash.toLatin1();
    const size_t size = ChainText(text, {previous.constData(), size_t(previous.size())}, fields);
    return QString::fromLatin1(sha.HexDigest({text.data(), qsizetype(size)}));
}

void SetAuditAppUser(const QString& user) {
    g_appUser = user;
}

void AuditStamp(AuditEntry& entry) {
    if (entry.m_strTime.isEmpty())
        entry.m_strTime = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    if (entry.m_strOsUser.isEmpty()) entry.m_strOsUser = OsUser();
    if (entry.m_strAppUser.isEmpty()) entry.m_strAppUser = g_appUser;
    if (entry.m_strHost.isEmpty()) entry.m_strHost = QSysInfo::machineHostName();
    if (entry.m_strProgram.isEmpty())
        entry.m_strProgram =
            (QCoreApplication::applicationName() + ' ' + QCoreApplication::applicationVersion())
                .trimmed();
}

namespace {
// On a server the trail refuses changes by trigger too, whoever owns it; the role the PCs log in
// as is granted INSERT and SELECT only (README).
const char* const kServerGuards[] = {
    "CREATE OR REPLACE FUNCTION pq47_refuse_change() RETURNS trigger LANGUAGE plpgsql AS "
    "$$BEGIN RAISE EXCEPTION '% cannot be changed', TG_TABLE_NAME; END$$",
    "CREATE OR REPLACE TRIGGER \"AuditTrailNoChange\" BEFORE UPDATE OR DELETE ON \"AuditTrail\" "
    "FOR EACH ROW EXECUTE FUNCTION pq47_refuse_change()",
    "CREATE OR REPLACE TRIGGER \"AuditTrailNoTruncate\" BEFORE TRUNCATE ON \"AuditTrail\" "
    "FOR EACH STATEMENT EXECUTE FUNCTION pq47_refuse_change()",
    "CREATE OR REPLACE TRIGGER \"CorrectiveActionsNoChange\" BEFORE UPDATE OR DELETE ON "
    "\"CorrectiveActions\" FOR EACH ROW EXECUTE FUNCTION pq47_refuse_change()",
    "CREATE OR REPLACE TRIGGER \"CorrectiveActionsNoTruncate\" BEFORE TRUNCATE ON "
    "\"CorrectiveActions\" FOR EACH STATEMENT EXECUTE FUNCTION pq47_refuse_change()",
};

// The tables and triggers for a file, from the template's source: a statement ends with ';'
// at the end of an unindented line (a trigger's inner statements are indented).
QStringList FileStatements() {
    LoadTemplateSource();
    QFile tables(QStringLiteral(":/template/AuditTrail.sql"));
    QFile triggers(QStringLiteral(":/template/AuditTriggers.sql"));
    if (!tables.open(QIODevice::ReadOnly) || !triggers.open(QIODevice::ReadOnly)) return {};
    QStringList statements;
    QString current;
    const QString source = QString::fromUtf8(tables.readAll() + '\n' + triggers.readAll());
    for (const QString& line : source.split('\n')) {
        if (line.trimmed().startsWith(QLatin1String("--"))) continue;
        current += line + '\n';
        if (line.endsWith(';') && !line.startsWith(' ')) {
            statements << current.trimmed().chopped(1);
            current.clear();
        }
    }
    return statements;
}

// The same tables in the server's dialect, as the template's source builds them there.
QStringList ServerTables() {
    QStringList statements;
    for (const QString& statement : TemplateStatements(SqlDialect::Postgres))
        if (statement.startsWith(QLatin1String("CREATE TABLE IF NOT EXISTS \"AuditTrail\"")) ||
            statement.startsWith(
                QLatin1String("CREATE TABLE IF NOT EXISTS \"CorrectiveActions\"")) ||
            statement.startsWith(QLatin1String("CREATE TABLE IF NOT EXISTS \"AuditOptions\"")))
            statements << statement;
    return statements;
}

bool HasAuditTables(CW32Database& db) {
    std::vector<CW32DatabaseRecord> rows;
    const QString sql =
        db.IsServer() ? QStringLiteral("SELECT (to_regclass('\"AuditTrail\"') IS NOT NULL AND "
                                       "to_regclass('\"CorrectiveActions\"') IS NOT NULL "
                                       "AND to_regclass('\"AuditOptions\"') IS NOT NULL)::int")
                      : QStringLiteral("SELECT count(*) = 7 FROM sqlite_master WHERE name IN "
                                       "('AuditTrail', 'CorrectiveActions', 'AuditOptions', "
                                       "'AuditTrailNoUpdate', 'AuditTrailNoDelete', "
                                       "'CorrectiveActionsNoUpdate', "
                                       "'CorrectiveActionsNoDelete')");
    return db.QueryData(rows, sql) && rows.size() == 1 && rows[0].GetValue(0) == QLatin1String("1");
}
} // namespace

bool EnsureAuditTables(CW32Database& db, QString* error) {
    if (HasAuditTables(db)) return true;
    return CreateAuditTables(db, error);
}

bool CreateAuditTables(CW32Database& db, QString* error) {
    QStringList statements = db.IsServer() ? ServerTables() : FileStatements();
    if (statements.isEmpty()) {
        if (error) *error = QStringLiteral("the program lacks the audit trail's definition");
        return false;
    }
    bool ok = true;
    for (const QString& statement : statements)
        ok = ok && db.QueryAction(statement);
    if (db.IsServer()) ok = ok && GuardAuditTables(db);
    if (!ok && error) *error = Because(db, QStringLiteral("the tables could not be created"));
    return ok;
}

bool GuardAuditTables(CW32Database& db) {
    QStringList guards;
    for (const char* guard : kServerGuards)
        guards << QLatin1String(guard);
    return db.RunServerStatements(guards);
}

bool AppendAuditEntries(CW32Database& db, std::vector<AuditEntry>& entries, QString* error) {
    if (entries.empty()) return true;
    const bool own = !db.InTransaction();
    if (own && !db.BeginTransaction()) {
        if (error) *error = Because(db, QStringLiteral("the database is busy"));
        return false;
    }
    bool ok = Insert(db, entries);
    if (!ok && error) *error = Because(db, QStringLiteral("the entry could not be written"));
    if (own) {
        ok = db.EndTransaction(ok) && ok;
        if (!ok && error && error->isEmpty()) *error = db.LastError();
    }
    return ok;
}

bool AppendAuditEntriesInTransaction(CW32Database& db, std::vector<AuditEntry>& entries,
                                     QString* error) {
    if (entries.empty() || Insert(db, entries)) return true;
    if (error) *error = Because(db, QStringLiteral("the entry could not be written"));
    return false;
}

bool AppendAuditEntry(CW32Database& db, const AuditEntry& entry, QString* error) {
    std::vector<AuditEntry> entries{entry};
    return AppendAuditEntries(db, entries, error);
}

namespace {
// Walks the chain row by row in the order of Seq, straight from the stored UTF-8.
class ChainWalk {
public:
    AuditCheck m_check;
    qint64 m_nLast = 0;
    bool m_bStopped = false;

    bool Visit(const std::string_view* row, int count) {
        qint64 seq = 0;
        std::from_chars(row[0].data(), row[0].data() + row[0].size(), seq);
        const qint64 expected = m_check.m_nEntries + 1;
        if (count < 14 || seq != expected)
            return Stop(seq, QStringLiteral("entry %1 follows entry %2; entry %3 is missing")
                                 .arg(seq)
                                 .arg(m_nLast)
                                 .arg(expected));
        const std::string_view previous(m_previous, m_check.m_nEntries > 0 ? sizeof m_previous : 0);
        const size_t size = ChainText(m_text, previous, row);
        if (!m_sha.HexDigest({m_text.data(), qsizetype(size)}, m_previous))
            return Stop(0, QStringLiteral("SHA-256 is not available to check the hashes"));
        if (row[13] != std::string_view(m_previous, sizeof m_previous))
            return Stop(seq, QStringLiteral("entry %1 does not match its hash: it or an entry "
                                            "before it was changed")
                                 .arg(seq));
        m_nLast = seq;
        ++m_check.m_nEntries;
        return true;
    }

private:
    bool Stop(qint64 seq, const QString& why) {
        m_check.m_nBrokenSeq = seq;
        m_check.m_strWhy = why;
        m_bStopped = true;
        return false;
    }

    Sha256 m_sha;
    std::string m_text; // reused between entries
    char m_previous[64] = {};
};
} // namespace

AuditCheck VerifyAuditTrail(CW32Database& db) {
    // In parts, so that a server's rows are never all in memory at once.
    const QString sql = QStringLiteral("SELECT %1 FROM \"AuditTrail\" WHERE \"Seq\" > ? ORDER BY "
                                       "\"Seq\" LIMIT 100000")
                            .arg(ColumnList());
    ChainWalk walk;
    const auto visit = [&walk](const std::string_view* row, int count) {
        return walk.Visit(row, count);
    };
    for (;;) {
        const qint64 before = walk.m_check.m_nEntries;
        if (!db.VisitRows(sql, {walk.m_nLast}, visit)) {
            walk.m_check.m_strWhy = Because(db, QStringLiteral("the audit trail cannot be read"));
            return walk.m_check;
        }
        if (walk.m_bStopped) return walk.m_check;
        if (walk.m_check.m_nEntries == before) break;
    }
    walk.m_check.m_bIntact = true;
    return walk.m_check;
}

bool ReadAuditEntries(CW32Database& db, const AuditFilter& filter,
                      std::vector<AuditEntry>& entries) {
    QStringList where;
    QVariantList values;
    if (filter.m_from.isValid()) {
        where << QStringLiteral("\"Time\" >= ?");
        values << filter.m_from.toUTC().toString(Qt::ISODate);
    }
    if (filter.m_to.isValid()) {
        where << QStringLiteral("\"Time\" <= ?");
        values << filter.m_to.toUTC().toString(Qt::ISODate);
    }
    if (!filter.m_strTable.isEmpty()) {
        where << QStringLiteral("\"TableName\" = ?");
        values << filter.m_strTable;
    }
    if (!filter.m_strRecordKey.isEmpty()) {
        where << QStringLiteral("\"RecordKey\" = ?");
        values << filter.m_strRecordKey;
    }
    const QString sql =
        QStringLiteral("SELECT %1 FROM \"AuditTrail\"%2 ORDER BY \"Seq\"")
            .arg(ColumnList(),
                 where.isEmpty() ? QString()
                                 : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")));
    std::vector<CW32DatabaseRecord> rows;
    if (!db.QueryData(rows, sql, values)) return false;
    entries.clear();
    entries.reserve(rows.size());
    for (const CW32DatabaseRecord& row : rows)
        entries.push_back(FromRow(row));
    return true;
}

void SetAuditReasonAsker(AuditReasonAsker asker) {
    g_asker = std::move(asker);
}

const AuditReasonAsker& AuditReasonAskerInUse() {
    return g_asker;
}

QString AuditUnaskedReason() {
    return QStringLiteral("not asked: no one at the screen");
}
