/*
 * Merges a source table into a destination table held in memory, matching rows by the number in
 * their UID field. A source UID that the destination lacks adds a destination record; a known UID
 * overwrites that record's matched fields. Source fields are mapped to destination columns by name
 * before any row is touched. Afterwards the largest destination UID is passed to ReserveUID.
 * Progress first gets the source row count with isRange true, then each source row index.
 */
#include "db/W32Database.h"

#include "platform/W32Trace.h"

// Copies every source row into the destination in memory, matching rows by UID. Strict mode
// (the OEM merge) demands identifiers and known fields; otherwise rows the destination marks
// Locked keep their values and unknown fields are dropped (the upgrade).
bool CW32Database::MergeTableData(CW32DatabaseTable& destination, const CW32DatabaseTable& source,
                                  bool strict, const Progress& progress) {
    m_strLastError.clear();
    const int sourceUid = source.GetFieldIndex(QStringLiteral("UID"));
    if (sourceUid < 0) {
        if (strict)
            m_strLastError = QStringLiteral("its table %1 has no field UID").arg(source.m_strName);
        // Without a UID field no row can be matched, so a non-strict merge succeeds with nothing
        // changed.
        return !strict;
    }
    // Fields are matched by name once, not per row.
    QList<int> targets;
    for (const CW32DatabaseField& field : source.m_fields) {
        const int index = destination.GetFieldIndex(field.m_strName);
        // An empty source table passes even with unknown fields; outside strict mode the -1 index
        // is kept and that field is skipped below.
        if (index < 0 && strict && source.GetRecordCount() > 0) {
            m_strLastError = QStringLiteral("its table %1 has the field %2, which the database "
                                            "merged into lacks")
                                 .arg(source.m_strName, field.m_strName);
            W32Trace(lcDb, "CW32Database::MergeTableData(): Field '%s' does not exist.\n",
                     qPrintable(field.m_strName));
            return false;
        }
        targets << index;
    }
    if (progress) progress(source.GetRecordCount(), true);
    const int destinationUid = destination.GetFieldIndex(QStringLiteral("UID"));
    const int locked = destination.GetFieldIndex(QStringLiteral("Locked"));
    QHash<QString, int> byUid;
    // With no UID field in the destination this runs zero times and every source row becomes a new
    // record; with duplicate UIDs the later row wins.
    for (int i = 0; destinationUid >= 0 && i < destination.GetRecordCount(); ++i)
        byUid.insert(QString::number(destination.GetNumber(i, destinationUid)), i);
    for (int i = 0; i < source.GetRecordCount(); ++i) {
        const QString uid = QString::number(source.GetNumber(i, sourceUid));
        int row = byUid.value(uid, -1);
        if (row < 0) {
            row = destination.AddRecord(false);
            // Registering the new row makes a later source row with the same UID update it instead
            // of adding a second record.
            byUid.insert(uid, row);
        } else if (!strict && locked >= 0 && destination.GetNumber(row, locked) != 0) {
            continue;
        }
        // Starting from the destination's values keeps its fields that the source lacks; f indexes
        // source fields in the order `targets` was built.
        QStringList values = destination.GetRecord(row).GetValues();
        for (int f = 0; f < targets.size(); ++f)
            if (targets[f] >= 0) values[targets[f]] = source.GetValue(i, f);
        // Rows merged before a failed SetValues stay changed.
        if (!destination.SetValues(row, values)) return false;
        if (progress) progress(i, false);
    }
    if (destinationUid >= 0) {
        int largest = 0;
        for (int i = 0; i < destination.GetRecordCount(); ++i)
            largest = qMax(largest, destination.GetNumber(i, destinationUid));
        ReserveUID(destination.m_strName, largest);
    }
    return true;
}
