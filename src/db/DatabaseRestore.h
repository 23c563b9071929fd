#pragma once
// Putting a backup in the database's place: the file is checked first, the database it replaces
// is kept beside it, and nothing is replaced while another program works on it.
#include "db/DatabaseBackup.h"

#include <QString>

struct CQ47RestoreResult {
    bool m_bOk = false;
    QString m_strError;   // why nothing was restored
    QString m_strKept;    // where the replaced database was kept; empty when there was none
    int m_nVersion = 0;   // the version of the restored database
    QString m_strWarning; // restored, but the audit trail could not record it
};

class CQ47Restore {
public:
    // `dataDir` ends in '/' unless empty. The window program names itself by `inWindow`: its own
    // instance lock is not another program's.
    explicit CQ47Restore(const QString& dataDir, bool inWindow = false);

    // Replaces "Database.mdb" by a copy of `file`, after keeping the old one as
    // "Database.before-restore-DATE.mdb". An older database is taken as it is; the next
    // opening upgrades it as usual.
    CQ47RestoreResult RestoreFile(const QString& file, const BackupStep& step = {});

private:
    QString DatabasePath() const { return m_strDataDir + QStringLiteral("Database.mdb"); }
    // Which program holds the database now; empty when none.
    QString Holder() const;
    QString KeepCurrent(QString& error) const;
    bool PutInPlace(const QString& file, QString& error, const BackupStep& step) const;

    QString m_strDataDir;
    bool m_bInWindow;
};

// Records a restore in the restored database's audit trail: `database` names it (a file's path
// or a server's target), `source` the backup it came from, `kept` where the replaced one was
// kept. Empty when recorded, else why not.
QString RecordRestore(const QString& database, const QString& source, const QString& kept);
