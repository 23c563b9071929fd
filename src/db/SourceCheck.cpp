/*
 * Decides whether a file can be a merge source and phrases the reason when it cannot. The path
 * must be a regular file, be non-empty, open read-only as SQLite, pass the integrity check, have
 * UID first in each table it holds, and carry a Settings row whose version and application code
 * fit. The checks run in that order and only the first failure is reported.
 */
#include "db/SourceCheck.h"

#include "db/Q47Database.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Capitalises the first letter and adds a full stop when there is none, so "it is empty" becomes
// "It is empty.".
QString Sentence(QString text) {
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text.endsWith('.') ? text : text + '.';
}

// The tables it has begin with their UID, as every table of this program's databases does;
// a table it lacks is merged as empty.
QString CheckTables(CW32Database& db) {
    for (int i = 0; i < TBL_COUNT; ++i) {
        const QString name = CQ47Database::TableName(static_cast<Q47Table>(i));
        QList<CW32DatabaseField> fields;
        // A table that cannot be read or has no fields is skipped; only a present table with a
        // different first field fails.
        if (db.ReadFields(name, fields) && !fields.isEmpty() &&
            fields[0].m_strName != QLatin1String("UID"))
            return QStringLiteral("its table %1 does not begin with the field UID").arg(name);
    }
    return {};
}

QString CheckVersion(CW32Database& db, int version, const QString& code) {
    CW32DatabaseTable settings(CQ47Database::TableName(TBL_SETTINGS));
    if (!db.ReadTable(settings)) return QStringLiteral("it has no table Settings");
    if (settings.GetRecordCount() == 0) return QStringLiteral("its table Settings has no row");
    const int made = settings.GetNumber(0, QStringLiteral("DBVersion"));
    const QString madeFor = settings.GetValue(0, QStringLiteral("AppCode"));
    // A DBVersion of zero or less, or an AppCode of "*", counts as absent.
    if (made <= 0 || madeFor == QLatin1String("*"))
        return QStringLiteral("its table Settings has no DBVersion or AppCode");
    if (madeFor != code)
        return QStringLiteral("it belongs to another application (code '%1', not '%2')")
            .arg(madeFor, code);
    // Files of the same or an older version pass; only a newer one is refused.
    if (made > version)
        return QStringLiteral("it was made by a newer version (%1) than the database it would "
                              "go into (%2)")
            .arg(made)
            .arg(version);
    return {};
}

// What is wrong with the file as a source; empty when nothing is.
QString Flaw(const QString& path, int version, const QString& code) {
    if (QFileInfo(path).size() == 0) return QStringLiteral("it is empty");
    CW32Database db;
    if (!db.ConnectFile(false, path)) return QStringLiteral("it is not an SQLite database");
    if (!db.CheckIntegrity()) return QStringLiteral("it is damaged");
    const QString tables = CheckTables(db);
    return tables.isEmpty() ? CheckVersion(db, version, code) : tables;
}
} // namespace

QString Q47SourceProblem(const QString& path, int version, const QString& code) {
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile())
        return QStringLiteral("%1 does not exist or is not a file.").arg(shown);
    const QString flaw = Flaw(path, version, code);
    if (flaw.isEmpty()) return {};
    return QStringLiteral("%1 is not a database of this program. %2").arg(shown, Sentence(flaw));
}
