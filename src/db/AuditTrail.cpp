/*
 * Creates the audit trail's tables, turns stored rows into entries and entries into text rows, and
 * stamps entries with who wrote them, from where and when. On a file, the tables and triggers come
 * from two SQL resources that are split into statements. On a server, the tables come from the
 * template's Postgres statements and GuardAuditTables adds the triggers that refuse changes.
 * EnsureAuditTables checks first and creates only when something is absent. The application user
 * and the reason asker are process-wide: their setters store them, and every later
 * CurrentAuditOrigin and AuditReasonAskerInUse reads them.
 */
#include "db/AuditTrail.h"

#include "db/TemplateSql.h"
#include "db/W32Database.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>
#include <pwd.h>
#include <unistd.h>

// The template's source sits in this static library's resource.
static void LoadTemplateSource() {
    Q_INIT_RESOURCE(dbtemplate);
}

namespace {
QString g_appUser;
AuditReasonAsker g_asker;

// Fourteen names in the chain's order; Texts, FromRow and the SELECT built from AuditColumnList
// all rely on this same order.
const char* const kColumns[] = {"Seq",      "Time",     "OsUser",    "AppUser",   "Host",
                                "Program",  "Action",   "TableName", "RecordKey", "FieldName",
                                "OldValue", "NewValue", "Reason",    "Hash"};

// The thirteen values from Seq to Reason, without the hash; AuditRow appends the hash as the
// fourteenth.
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
    // Column i+1 of the row fills fields[i], so Time is column 1 and Hash column 13; the row must
    // have been read with AuditColumnList() in that order.
    QString* fields[] = {&e.m_strTime,    &e.m_strOsUser,   &e.m_strAppUser,  &e.m_strHost,
                         &e.m_strProgram, &e.m_strAction,   &e.m_strTable,    &e.m_strRecordKey,
                         &e.m_strField,   &e.m_strOldValue, &e.m_strNewValue, &e.m_strReason,
                         &e.m_strHash};
    // Seq is column 0; text that is not a number gives 0.
    e.m_nSeq = row.GetValue(0).toLongLong();
    for (int i = 0; i < 13; ++i)
        *fields[i] = row.GetValue(i + 1);
    return e;
}

} // namespace

QString AuditColumnList() {
    QStringList quoted;
    for (const QString& column : AuditColumns())
        quoted << CW32Database::QuoteName(column);
    return quoted.join(QStringLiteral(", "));
}

namespace {
QString OsUser() {
    // The account name from the password database for the real user id; when there is no entry,
    // the USER environment variable, which may be empty.
    if (const passwd* entry = ::getpwuid(::getuid())) return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

QString Because(CW32Database& db, const QString& fallback) {
    // Prefers the database's own last error so the caller sees the cause; the fixed text is used
    // only when the database gives none.
    return db.LastError().isEmpty() ? fallback : db.LastError();
}
} // namespace

QStringList AuditColumns() {
    QStringList columns;
    for (const char* column : kColumns)
        columns << QLatin1String(column);
    return columns;
}

QStringList AuditRow(const AuditEntry& entry) {
    return Texts(entry) << entry.m_strHash;
}

void SetAuditAppUser(const QString& user) {
    g_appUser = user;
}

AuditOrigin CurrentAuditOrigin() {
    // The account and the host stay for the process's life; asking the system is slow.
    static const QString osUser = OsUser();
    static const QString host = QSysInfo::machineHostName();
    // The time and g_appUser are read on each call, so a SetAuditAppUser after login shows in
    // later origins. The program text is trimmed so an empty version leaves no trailing space:
    // name "X" with no version gives "X".
    return {QDateTime::currentDateTimeUtc().toString(Qt::ISODate), osUser, g_appUser, host,
            (QCoreApplication::applicationName() + ' ' + QCoreApplication::applicationVersion())
                .trimmed()};
}

void AuditStamp(AuditEntry& entry, const AuditOrigin& origin) {
    // Only empty fields are filled, so an entry that already names its time or user keeps it, and
    // stamping twice changes nothing.
    if (entry.m_strTime.isEmpty()) entry.m_strTime = origin.m_strTime;
    if (entry.m_strOsUser.isEmpty()) entry.m_strOsUser = origin.m_strOsUser;
    if (entry.m_strAppUser.isEmpty()) entry.m_strAppUser = origin.m_strAppUser;
    if (entry.m_strHost.isEmpty()) entry.m_strHost = origin.m_strHost;
    if (entry.m_strProgram.isEmpty()) entry.m_strProgram = origin.m_strProgram;
}

void AuditStamp(AuditEntry& entry) {
    // Reads a fresh origin per call, so entries stamped one by one can differ in time; a batch
    // that must share one origin takes CurrentAuditOrigin once and passes it in.
    AuditStamp(entry, CurrentAuditOrigin());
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
    // Registers the resource before its paths are opened; if either file cannot be opened the list
    // is empty, which CreateAuditTables reports as a missing definition.
    LoadTemplateSource();
    QFile tables(QStringLiteral(":/template/AuditTrail.sql"));
    QFile triggers(QStringLiteral(":/template/AuditTriggers.sql"));
    if (!tables.open(QIODevice::ReadOnly) || !triggers.open(QIODevice::ReadOnly)) return {};
    QStringList statements;
    QString current;
    // The two sources are joined with a newline so the last line of the first never runs into the
    // first line of the second.
    const QString source = QString::fromUtf8(tables.readAll() + '\n' + triggers.readAll());
    for (const QString& line : source.split('\n')) {
        // Comment lines are dropped even when indented, so a ';' at the end of a comment never
        // ends a statement.
        if (line.trimmed().startsWith(QLatin1String("--"))) continue;
        current += line + '\n';
        // Example: in a trigger, an indented "    INSERT ...;" stays in the current text and the
        // unindented "END;" ends it, after which chopped(1) drops that final ';'. Text after the
        // last ending line is never added.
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
    // Keeps, from the whole template, only statements that open with exactly one of these three
    // texts.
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
    // On a file the count covers the three tables and the four UPDATE/DELETE triggers, so all
    // seven names must be present; a file with the tables but one trigger missing counts as
    // lacking them and goes on to CreateAuditTables. On a server only the three tables are
    // checked.
    const QString sql =
        db.IsServer() ? QStringLiteral("SELECT (to_regclass('\"AuditTrail\"') IS NOT NULL AND "
                                       "to_regclass('\"CorrectiveActions\"') IS NOT NULL "
                                       "AND to_regclass('\"AuditOptions\"') IS NOT NULL)::int")
                      : QStringLiteral("SELECT count(*) = 7 FROM sqlite_master WHERE name IN "
                                       "('AuditTrail', 'CorrectiveActions', 'AuditOptions', "
                                       "'AuditTrailNoUpdate', 'AuditTrailNoDelete', "
                                       "'CorrectiveActionsNoUpdate', "
                                       "'CorrectiveActionsNoDelete')");
    // Both queries yield 1 for true, compared here as text; a failed query or any other value
    // counts as absent.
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
    // Because of ok &&, the first failure skips every later statement, the server's guards
    // included; the server's table statements use IF NOT EXISTS, so a rerun keeps tables already
    // there.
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
    // The guards use CREATE OR REPLACE, so running them again replaces the function and triggers
    // instead of failing.
    return db.RunServerStatements(guards);
}

bool ReadAuditEntries(CW32Database& db, const AuditFilter& filter,
                      std::vector<AuditEntry>& entries) {
    QStringList where;
    QVariantList values;
    // Each condition adds its placeholder and its value together, which keeps the bound values in
    // the order of the '?'s.
    if (filter.m_from.isValid()) {
        where << QStringLiteral("\"Time\" >= ?");
        // Bounds are bound as UTC ISO text, the form CurrentAuditOrigin stamps entries with.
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
    // With no conditions the WHERE is left out; rows come back in Seq order, the chain's order.
    const QString sql =
        QStringLiteral("SELECT %1 FROM \"AuditTrail\"%2 ORDER BY \"Seq\"")
            .arg(AuditColumnList(),
                 where.isEmpty() ? QString()
                                 : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")));
    std::vector<CW32DatabaseRecord> rows;
    if (!db.QueryData(rows, sql, values)) return false;
    // The caller's vector is cleared only after the query succeeds, so on failure it keeps what it
    // held.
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
