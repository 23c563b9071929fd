// The template is checked before anything is built from it: a template that lacks a table, a
// counter or its Settings row would otherwise give a working database that stays broken.
#include "db/Q47Database.h"

#include <QSet>

namespace {
// Returns the first problem of one table, or an empty string when it passes. The checks run in
// order: the table can be read, UID is its first field, it holds its name field (skipped for
// tables with no name field), and it has a counter row.
QString CheckTable(CW32Database& db, const CQ47DatabaseTable& table,
                   const QSet<QString>& counters) {
    QList<CW32DatabaseField> fields;
    if (!db.ReadFields(table.m_strName, fields))
        return QStringLiteral("table '%1' is missing").arg(table.m_strName);
    if (fields[0].m_strName != QLatin1String("UID"))
        return QStringLiteral("table '%1' does not begin with the field UID").arg(table.m_strName);
    const auto has = [&fields](const QString& name) {
        for (const CW32DatabaseField& field : fields)
            if (field.m_strName == name) return true;
        return false;
    };
    if (!table.m_strNameField.isEmpty() && !has(table.m_strNameField))
        return QStringLiteral("table '%1' lacks the field %2")
            .arg(table.m_strName, table.m_strNameField);
    // `counters` holds only tables whose NextUID is positive, so a row with NextUID 0 is reported
    // the same as no row.
    if (!counters.contains(table.m_strName))
        return QStringLiteral("the counter table Pages has no row for '%1'").arg(table.m_strName);
    return {};
}

// The tables' counter rows that hold a positive number.
bool ReadCounters(CW32Database& db, QSet<QString>& counters) {
    std::vector<CW32DatabaseRecord> rows;
    QList<CW32DatabaseField> fields;
    if (!db.ReadFields(QStringLiteral("Pages"), fields) ||
        !db.QueryData(rows, QStringLiteral("SELECT \"Table\", \"NextUID\" FROM \"Pages\"")))
        return false;
    // A row whose NextUID is 0, negative or not a number is left out of the set.
    for (const CW32DatabaseRecord& row : rows)
        if (W32ToInt(row.GetValue(1)) > 0) counters.insert(row.GetValue(0));
    return true;
}

// Reads Settings whole and takes DBVersion and AppCode from row 0. Both fields and at least one
// row must exist. `info` is filled before the version is checked, so a failing template still
// reports its AppCode.
QString CheckSettings(CW32Database& db, CQ47TemplateInfo& info) {
    CW32DatabaseTable settings(QStringLiteral("Settings"));
    if (!db.ReadTable(settings)) return QStringLiteral("table 'Settings' cannot be read");
    for (const char* field : {"DBVersion", "AppCode"})
        if (settings.GetFieldIndex(QLatin1String(field)) < 0)
            return QStringLiteral("table 'Settings' lacks the field %1").arg(QLatin1String(field));
    if (settings.GetRecordCount() == 0) return QStringLiteral("table 'Settings' has no row");
    info.m_nVersion = settings.GetNumber(0, QStringLiteral("DBVersion"));
    info.m_strCode = settings.GetValue(0, QStringLiteral("AppCode"));
    // A DBVersion of 0 or below counts as absent.
    if (info.m_nVersion <= 0) return QStringLiteral("the Settings row has no DBVersion");
    return {};
}
} // namespace

// Returns an empty info with m_bReadable false when the file cannot be opened. Otherwise it
// reports only the first problem it finds: the counter table, then each catalogued table in order,
// then Settings. A template is usable only when m_strProblem stays empty. The default-built
// CQ47Database is used only for its list of tables and their name fields.
CQ47TemplateInfo CQ47Database::InspectTemplate(const QString& path) {
    CQ47TemplateInfo info;
    CW32Database db;
    if (!db.ConnectFile(false, path)) return info;
    info.m_bReadable = true;
    QSet<QString> counters;
    if (!ReadCounters(db, counters)) {
        info.m_strProblem = QStringLiteral("the counter table Pages is missing");
        return info;
    }
    const CQ47Database catalogue;
    // The loop condition stops at the first table that reports a problem, so later tables cannot
    // overwrite it.
    for (int i = 0; i < TBL_COUNT && info.m_strProblem.isEmpty(); ++i)
        info.m_strProblem = CheckTable(db, catalogue.Table(static_cast<Q47Table>(i)), counters);
    if (info.m_strProblem.isEmpty()) info.m_strProblem = CheckSettings(db, info);
    return info;
}
