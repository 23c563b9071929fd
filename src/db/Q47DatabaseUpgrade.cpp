/*
 * Builds an upgraded database at `target` from the template and then takes the old database's data
 * into it. For each table, the template's copy is read from the target and this database's
 * in-memory table is merged into it. When the upgrade crosses from version 106000 or below to
 * 106001 or above, old test types are converted. Settings row 0 is then stamped with the new
 * version. After all tables, the audit tables are carried over from the old file, all in one
 * transaction, and the upgrade is recorded. Progress goes to m_pProgress when set, otherwise to
 * the silent g_silent.
 */
#include "db/Q47Database.h"

#include "db/AuditTrail.h"
#include "platform/W32Progress.h"

#include <QFile>

namespace {
CW32NullProgress g_silent;
}

bool CQ47Database::Upgrade(const QString& target, int newVersion) {
    CW32Progress& progress = m_pProgress ? *m_pProgress : g_silent;
    // For example, an upgrade from 105000 to 106001 converts types, but one from 106001 to 106002
    // does not.
    const bool converting = m_nDbVersion <= 106000 && newVersion >= 106001;
    progress.SetTitle(QStringLiteral("Updating Database"));
    progress.Show();
    progress.SetLine(0, QStringLiteral("Reading Database Tables"));
    // QFile::copy does not overwrite an existing file, so any earlier target is removed first.
    QFile::remove(target);
    if (!QFile::copy(TemplatePath(), target)) return false;
    // Written here, so writable while it is built; the mode of the database it replaces is
    // given to it when it takes that one's place.
    QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    CW32Database output;
    if (!output.ConnectFile(true, target)) return false;
    progress.SetLine(0, QStringLiteral("Updating Database Tables"));
    progress.SetRange(0, TBL_COUNT);
    for (int i = 0; i < TBL_COUNT; ++i) {
        // Stops at the first table that fails. The target file stays as far as it was built.
        if (!UpgradeTable(output, i, converting, newVersion)) return false;
        progress.Step(0);
    }
    if (!CarryTrail(output, newVersion)) return false;
    output.Disconnect();
    progress.SetLine(1, QStringLiteral("Complete"));
    progress.Finish(QStringLiteral("Complete"), false, 2000);
    return true;
}

// `fresh` is the template's empty-or-default table as copied into the target. `current` is this
// database's loaded table. MergeTableData folds `current` into `fresh`, and its callback either
// sets the bar's range or moves the bar.
bool CQ47Database::UpgradeTable(CW32Database& target, int index, bool converting, int newVersion) {
    CW32Progress& progress = m_pProgress ? *m_pProgress : g_silent;
    const CQ47DatabaseTable& current = *m_tables[index];
    progress.SetLine(0, QStringLiteral("Updating '%1' Table").arg(current.m_strName));
    progress.SetLine(1, QStringLiteral("Importing Data..."));
    progress.SetRange(1, 2);
    progress.Step(1, 250);
    CW32DatabaseTable fresh(current.m_strName);
    if (!target.ReadTable(fresh)) return false;
    progress.Step(1, 250);
    progress.SetLine(1, QStringLiteral("Merging..."));
    target.MergeTableData(fresh, current, false, [&progress](int value, bool isRange) {
        if (isRange)
            progress.SetRange(1, value);
        else
            progress.SetPos(1, value + 1);
    });
    // Conversion runs after the merge so that it acts on the old database's rows.
    if (converting) ConvertTypes(fresh);
    progress.Pause(250);
    // Only row 0 of Settings carries the version, and only if the merge left a row.
    if (index == TBL_SETTINGS && fresh.GetRecordCount() > 0)
        fresh.SetValue(0, QStringLiteral("DBVersion"), QString::number(newVersion));
    // A table that neither the merge nor the conversion changed keeps the template's content
    // exactly as it was copied.
    if (fresh.m_bChanged) {
        progress.SetLine(1, QStringLiteral("Saving..."));
        if (!target.SaveTable(fresh)) return false;
    }
    return true;
}

// Older databases kept kinetic tests as type 6; they are type 4 with the kinetic flag now.
void CQ47Database::ConvertTypes(CW32DatabaseTable& table) {
    const QString type = QStringLiteral("Type");
    if (table.m_strName == QLatin1String("Results")) {
        for (int i = 0; i < table.GetRecordCount(); ++i)
            if (table.GetNumber(i, type) == 6) table.SetValue(i, type, QStringLiteral("4"));
    } else if (table.m_strName == QLatin1String("Protocols")) {
        for (int i = 0; i < table.GetRecordCount(); ++i) {
            // A type 4 protocol is only flagged Kinetic. A type 6 protocol becomes type 4 with its
            // window moved to FastData.
            const int oldType = table.GetNumber(i, type);
            if (oldType == 4) {
                table.SetValue(i, QStringLiteral("Kinetic"), QStringLiteral("1"));
            } else if (oldType == 6) {
                // Twindow is read before it is overwritten with 1 below. For example, Twindow 30
                // gives FastData 30, and Twindow 0 gives FastData 70.
                const int window = table.GetNumber(i, QStringLiteral("Twindow"));
                table.SetValue(i, type, QStringLiteral("4"));
                table.SetValue(i, QStringLiteral("FastData"),
                               QString::number(window ? window : 70));
                table.SetValue(i, QStringLiteral("Twindow"), QStringLiteral("1"));
                table.SetValue(i, QStringLiteral("Kinetic"), QStringLiteral("1"));
            }
        }
    }
}

// Copies AuditTrail, CorrectiveActions and AuditOptions from the old database file (attached as
// `old`) into the new one, then appends an upgrade entry. Everything runs in one transaction. Once
// `ok` is false, each later step is skipped. `SELECT *` requires the old and new tables to have
// the same column order.
bool CQ47Database::CarryTrail(CW32Database& output, int newVersion) {
    if (!output.BeginTransaction()) return false;
    bool ok = output.QueryAction(QStringLiteral("ATTACH DATABASE ? AS old"), {DatabasePath()});
    std::vector<CW32DatabaseRecord> found;
    for (const char* table : {"AuditTrail", "CorrectiveActions", "AuditOptions"}) {
        ok = ok && output.QueryData(found,
                                    QStringLiteral("SELECT count(*) FROM old.sqlite_master WHERE "
                                                   "type = 'table' AND name = ?"),
                                    {QLatin1String(table)});
        // count(*) is "1" only when the old file has that table. A missing table is skipped
        // without failing.
        if (ok && found.size() == 1 && found[0].GetValue(0) == QLatin1String("1"))
            ok = output.QueryAction(
                QStringLiteral("INSERT INTO main.%1 SELECT * FROM old.%1").arg(table));
    }
    AuditEntry entry;
    entry.m_strAction = QStringLiteral("database upgrade");
    entry.m_strOldValue = QString::number(m_nDbVersion);
    entry.m_strNewValue = QString::number(newVersion);
    QString error;
    ok = ok && AppendAuditEntry(output, entry, &error);
    // EndTransaction is called first so it always runs: it commits only when `ok` is true. `ok`
    // stays false if the commit itself fails.
    ok = output.EndTransaction(ok) && ok;
    // The detach runs whatever the outcome, and its result is not checked.
    output.QueryAction(QStringLiteral("DETACH DATABASE old"));
    return ok;
}
