/*
 * Builds the eleven in-memory tables from a fixed catalogue and manages the connections that
 * reads, saves and identifier requests need. Each of these goes through a Scope, which connects
 * only when no suitable connection is open and disconnects only what it opened itself, so calls
 * nested inside an open connection reuse it. The main constructor normalizes the data folder,
 * guards the database and template files, creates the tables, turns on the save trail and opens
 * the database. The Side constructor copies the identity of an opened database and creates empty
 * tables without opening anything.
 */
#include "db/Q47Database.h"

#include "db/OutputFile.h"
#include "platform/AppValues.h"
#include "platform/W32Prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
struct Catalogue {
    const char* name;
    uint16_t reference;
    const char* nameField;
};

// One row per Q47Table, in enum order: CreateTables and TableName index this array with the enum
// value.
constexpr Catalogue kCatalogue[TBL_COUNT] = {
    {"Results", 0, ""},
    {"Users", Q47Code('U', 'U'), "ID"},
    {"WorkList", 0, "SampleID"},
    {"Locations", Q47Code('L', 'U'), "Name"},
    {"TestPlans", 0, "Name"},
    {"Sites", Q47Code('S', 'U'), "Name"},
    {"Protocols", Q47Code('P', 'U'), "Name"},
    {"Assays", Q47Code('A', 'U'), "Name"},
    {"Units", 0, "Site"},
    {"Filters", 0, "Name"},
    {"Settings", 0, ""},
};
} // namespace

CQ47Database::Scope::Scope(CQ47Database& db, bool writable) : m_db(db) {
    // A connection is made only when there is none, or when writing is needed and the open one is
    // read-only; otherwise m_bOk stays true and the open one is used.
    if (!db.IsConnected() || (writable && !db.IsWritable())) {
        m_bMade = true;
        m_bOk = db.ConnectDatabase(writable);
    }
}

CQ47Database::Scope::~Scope() {
    // Only a connection this Scope made is closed, so an outer Scope's connection survives an
    // inner one.
    if (m_bMade) m_db.Disconnect();
}

bool CQ47Database::ConnectDatabase(bool writable) {
    const bool ok =
        OnServer() ? ConnectServer(writable, m_strTarget) : ConnectFile(writable, DatabasePath());
    // An error text is kept only for a server; a failed file connection leaves it empty.
    m_strConnectError = ok ? QString() : OnServer() ? LastError() : QString();
    m_bConnectFailed = !ok;
    return ok;
}

bool CQ47Database::ServerLost() const {
    if (!OnServer()) return false;
    // With a connection, its liveness decides; without one, the outcome of the last attempt does.
    return IsConnected() ? !IsAlive() : m_bConnectFailed;
}

CQ47Database::CQ47Database() {
    CreateTables();
}

CQ47Database::CQ47Database(const QString& dataDir, CW32Progress* progress, Use use)
    : m_strDataDir(dataDir), m_strTarget(CAppValues::Get().m_strDatabase), m_pProgress(progress),
      m_use(use) {
    // A trailing slash lets paths be built by appending file names; an empty folder stays empty,
    // meaning the current directory.
    if (!m_strDataDir.isEmpty() && !m_strDataDir.endsWith('/')) m_strDataDir += '/';
    GuardFile(DatabasePath(), QStringLiteral("the database"));
    GuardFile(TemplatePath(), QStringLiteral("the template database"));
    CreateTables();
    SetSaveTrail(true);
    Open();
}

CQ47Database::CQ47Database(const CQ47Database& opened, Side)
    : m_strDataDir(opened.m_strDataDir), m_strTarget(opened.m_strTarget), m_use(opened.m_use),
      m_nDbVersion(opened.m_nDbVersion), m_strDbCode(opened.m_strDbCode) {
    CreateTables();
    SetSaveTrail(true);
}

CQ47Database::~CQ47Database() = default;

void CQ47Database::CreateTables() {
    for (int i = 0; i < TBL_COUNT; ++i)
        m_tables[i] = std::make_unique<CQ47DatabaseTable>(
            kCatalogue[i].name, kCatalogue[i].reference, kCatalogue[i].nameField);
}

QString CQ47Database::TableName(Q47Table table) {
    return kCatalogue[table].name;
}

CQ47DatabaseTable* CQ47Database::Table(const QString& name) {
    for (auto& table : m_tables)
        if (table->m_strName == name) return table.get();
    return nullptr;
}

int CQ47Database::ReadSetting(const QString& field) const {
    const CQ47DatabaseTable& settings = Table(TBL_SETTINGS);
    // The setting comes from the first Settings record; 0 when there is none.
    return settings.GetRecordCount() > 0 ? settings.GetNumber(0, field) : 0;
}

bool CQ47Database::ReReadTable(CQ47DatabaseTable& table) {
    Scope scope(*this, false);
    const bool ok = scope.Ok() && ReadTable(table);
    // Prepare runs even when the read failed, and is told whether Ctrl is held down.
    table.Prepare(CW32Prompt::Current().IsKeyDown(W32Key::Ctrl));
    return ok;
}

bool CQ47Database::SaveTable(CQ47DatabaseTable& table) {
    // An unchanged table needs no connection; the reason is asked before connecting, so a cancel
    // opens nothing.
    if (!table.m_bChanged) return true;
    if (!TakeSaveReason(table)) return false;
    Scope scope(*this, true);
    return scope.Ok() && CW32Database::SaveTable(table);
}

bool CQ47Database::SaveRows(CW32DatabaseTable& rows) {
    Scope scope(*this, true);
    return scope.Ok() && CW32Database::SaveTable(rows);
}

bool CQ47Database::SaveAll() {
    bool changed = false;
    for (auto& table : m_tables)
        changed = changed || table->m_bChanged;
    if (!changed) return true;
    Scope scope(*this, true);
    if (!scope.Ok()) return false;
    for (auto& table : m_tables)
        if (!TakeSaveReason(*table) || !CW32Database::SaveTable(*table)) return false;
    return true;
}

int CQ47Database::AddRecord(CQ47DatabaseTable& table, int source) {
    const int position = table.AddRecord(true);
    // Values are copied only from an existing record other than the new one, which sits last; the
    // UID is set afterwards, so a copy never keeps its source's UID.
    if (source >= 0 && source < table.GetRecordCount() - 1)
        for (int f = 0; f < table.GetFieldCount(); ++f)
            table.SetValue(position, f, table.GetValue(source, f));
    table.SetValue(position, QStringLiteral("UID"), NewUID(table));
    return position;
}

QString CQ47Database::NewUID(CQ47DatabaseTable& table) {
    Scope scope(*this, true);
    const int uid = scope.Ok() ? GetNextUID(table.m_strName) : 0;
    // Without a connection or a positive number the identifier is an empty text.
    return uid > 0 ? QString::number(uid) : QString();
}

int CQ47Database::NewUIDs(CQ47DatabaseTable& table, int count) {
    Scope scope(*this, true);
    return scope.Ok() ? ReserveUIDs(table.m_strName, count) : 0;
}
