#pragma once
// The automatic copies of a database file, in "Backups/" of its data folder: one a day when the
// program first opens the database ("Database-YYYY-MM-DD.mdb") and one before every upgrade
// ("Database-before-upgrade-VERSION-YYYY-MM-DD-hhmmss.mdb").
//
// Rotation of the daily copies, after each new one: the 7 newest are kept; of the older ones,
// the newest of each ISO week is kept for the 4 newest such weeks; the rest are removed. Copies
// made before an upgrade are never removed by the program.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

struct CAutoBackup {
    QString m_strPath;
    QDateTime m_time;        // when it was made (the file's time)
    bool m_bUpgrade = false; // made before an upgrade
    qint64 m_nSize = 0;
};

// "Backups/" of the data folder (which ends in '/' unless empty).
QString AutoBackupFolder(const QString& dataDir);

// Makes today's copy of the data folder's database unless there is one, then rotates. Empty
// when done or not needed; otherwise why it failed (the work goes on without it).
QString MakeDailyBackup(const QString& dataDir, const QDate& today = QDate::currentDate());

// The copy before an upgrade from `version`; its path, or empty with `error`.
QString MakeUpgradeBackup(const QString& dataDir, int version, QString& error);

// Of daily copies made on `days`, those the rotation removes.
QList<QDate> RotatedAway(QList<QDate> days);

// The automatic copies in the data folder, newest first.
QList<CAutoBackup> ListAutoBackups(const QString& dataDir);
