/*
 * Makes automatic copies of a data folder's database file and prunes the daily ones.
 * MakeDailyBackup makes the folder and copies the file under today's name, then Rotate lists the
 * daily names and removes what RotatedAway picks. Upgrade copies are made under their own names
 * and never rotated. ListAutoBackups reads both kinds back from the folder.
 */
#include "db/AutoBackup.h"

#include "db/DatabaseBackup.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>

namespace {
constexpr int kDailyKept = 7;
constexpr int kWeeklyKept = 4;

const QRegularExpression& DailyName() {
    // Only daily names match: "Database-before-upgrade-..." passes the folder's glob but not this
    // pattern, so Rotate never picks an upgrade copy.
    static const QRegularExpression name(QStringLiteral("^Database-(\\d{4}-\\d{2}-\\d{2})\\.mdb$"));
    return name;
}

QString Source(const QString& dataDir) {
    return dataDir + QStringLiteral("Database.mdb");
}

// Makes the folder; why not when it cannot be made.
QString MakeFolder(const QString& dataDir) {
    const QString folder = AutoBackupFolder(dataDir);
    if (QDir().mkpath(folder)) return {};
    return QStringLiteral("the folder %1 cannot be made").arg(folder);
}

void Rotate(const QString& dataDir) {
    QDir folder(AutoBackupFolder(dataDir));
    QList<QDate> days;
    for (const QString& name : folder.entryList({QStringLiteral("Database-*.mdb")}, QDir::Files)) {
        const auto match = DailyName().match(name);
        if (match.hasMatch()) days << QDate::fromString(match.captured(1), Qt::ISODate);
    }
    for (const QDate& day : RotatedAway(days))
        folder.remove(QStringLiteral("Database-%1.mdb").arg(day.toString(Qt::ISODate)));
}
} // namespace

QString AutoBackupFolder(const QString& dataDir) {
    return dataDir + QStringLiteral("Backups/");
}

QList<QDate> RotatedAway(QList<QDate> days) {
    // Sorted newest first, so the first 7 are the kept daily copies, and the first day met in each
    // later week is that week's newest.
    std::sort(days.begin(), days.end(), std::greater<>());
    QList<QDate> away;
    QList<int> weeks; // year * 100 + week of the weekly copies kept, newest first
    for (int i = kDailyKept; i < days.size(); ++i) {
        int year = 0;
        const int number = days[i].weekNumber(&year);
        // weekNumber gives the ISO week with its own year, so January days that fall in the
        // previous year's last ISO week share that week's key.
        const int week = year * 100 + number;
        // From index 7 on, the first day of a new week is kept and opens that week, later days of
        // the same week go, and once 4 weeks are open every day of any further week goes.
        if (weeks.contains(week)) {
            away << days[i]; // an older copy of a week already kept
        } else if (weeks.size() < kWeeklyKept) {
            weeks << week;
        } else {
            away << days[i];
        }
    }
    return away;
}

QString MakeDailyBackup(const QString& dataDir, const QDate& today) {
    const QString copy = AutoBackupFolder(dataDir) +
                         QStringLiteral("Database-%1.mdb").arg(today.toString(Qt::ISODate));
    // When today's copy already exists nothing is done, not even rotation.
    if (QFileInfo::exists(copy)) return {};
    if (QString why = MakeFolder(dataDir); !why.isEmpty()) return why;
    QString error;
    if (!BackupDatabaseFile(Source(dataDir), copy, error)) return error;
    Rotate(dataDir);
    return {};
}

QString MakeUpgradeBackup(const QString& dataDir, int version, QString& error) {
    error = MakeFolder(dataDir);
    if (!error.isEmpty()) return {};
    const QString copy = UnusedName(
        AutoBackupFolder(dataDir) +
        QStringLiteral("Database-before-upgrade-%1-%2")
            .arg(version)
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"))));
    // The path only when the copy succeeded; otherwise empty, with `error` as the copy set it.
    return BackupDatabaseFile(Source(dataDir), copy, error) ? copy : QString();
}

QList<CAutoBackup> ListAutoBackups(const QString& dataDir) {
    QList<CAutoBackup> list;
    const QDir folder(AutoBackupFolder(dataDir));
    for (const QFileInfo& file :
         folder.entryInfoList({QStringLiteral("Database-*.mdb")}, QDir::Files, QDir::Time)) {
        CAutoBackup backup;
        backup.m_strPath = file.filePath();
        backup.m_time = file.lastModified();
        backup.m_bUpgrade = file.fileName().startsWith(QLatin1String("Database-before-upgrade-"));
        backup.m_nSize = file.size();
        list << backup;
    }
    return list;
}
