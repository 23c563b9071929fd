#include "db/ServerCopy.h"

#include "db/AuditTrail.h"

#include "db/Q47Database.h"
#include "db/SourceCheck.h"
#include "platform/W32Wait.h"

#include <QHash>
#include <QSet>

namespace {
// Results go over in batches: the memory of one batch, whatever the size of the file.
constexpr int kResultBatch = 10000;

// A table comes after the tables its records refer to, so their new UIDs are known.
constexpr Q47Table kOrder[] = {TBL_SITES,     TBL_ASSAYS,    TBL_USERS,
                               TBL_LOCATIONS, TBL_TESTPLANS, TBL_PROTOCOLS,
                               TBL_UNITS,     TBL_WORKLIST,  TBL_FILTERS};

class CServerCopy {
public:
    CServerCopy(CW32Database& from, CW32Database& into) : m_from(from), m_into(into) {}

    CQ47CopyReport::Outcome Run();
    QString Error() const { return m_strError; }
    const QList<CQ47CopyCount>& Counts() const { return m_counts; }

private:
    // Notes why the copy stopped: what failed, and the server's reason when it gave one.
    bool Fail(const QString& what, const QString& reason = {});
    bool Stopped();
    bool HasTable(const QString& name);
    bool Read(CW32Database& db, CQ47DatabaseTable& table, bool source);
    bool CheckFields(const CW32DatabaseTable& from, const CW32DatabaseTable& into);
    QString Key(Q47Table table, const CQ47DatabaseTable& records, int row) const;
    struct Matches {
        QHash<QString, int> held;
        QList<int> adding, repeated;
        int present = 0;
    };
    void Match(Q47Table table, const CQ47DatabaseTable& from, Matches& matches);
    bool AssignUids(Q47Table table, const CQ47DatabaseTable& from, Matches& matches);
    void AddRecords(Q47Table table, const CQ47DatabaseTable& from, CQ47DatabaseTable& into,
                    const QList<int>& adding) const;
    bool CopyTable(Q47Table table);
    int NewUids(Q47Table table, const CQ47DatabaseTable& from, const QList<int>& adding);
    void MoveReferences(const CQ47DatabaseTable& from, int row, QStringList& values) const;
    bool CopyResults();
    bool CopyResultBatch(std::vector<CW32DatabaseRecord>& rows,
                         const QList<CW32DatabaseField>& fields, int idField, CQ47CopyCount& count);

    CW32Database& m_from;
    CW32Database& m_into;
    const CQ47Database m_catalogue;
    QHash<int, int> m_moved[TBL_COUNT]; // per table: the file's UID -> the server's UID
    QList<CQ47CopyCount> m_counts;
    QString m_strError;
    bool m_bStopped = false;
};

bool CServerCopy::Fail(const QString& what, const QString& reason) {
    m_strError = reason.isEmpty() ? what : QStringLiteral("%1: %2").arg(what, reason);
    return false;
}

// The signal handlers only note a stop request; the event loop turns it into the quit mark.
bool CServerCopy::Stopped() {
    W32Wait(-1);
    m_bStopped = m_bStopped || W32QuitRequested();
    return m_bStopped;
}

// A table the file lacks (an older version's) is merged as empty.
bool CServerCopy::HasTable(const QString& name) {
    QList<CW32DatabaseField> fields;
    return m_from.ReadFields(name, fields);
}

bool CServerCopy::Read(CW32Database& db, CQ47DatabaseTable& table, bool source) {
    if (db.ReadTable(table)) {
        table.Prepare(false);
        return true;
    }
    return Fail(
        QStringLiteral("the table %1 of the %2 cannot be read")
            .arg(table.m_strName, source ? QStringLiteral("file") : QStringLiteral("server")));
}

// Every value of the file has a place on the server: nothing is dropped on the way.
bool CServerCopy::CheckFields(const CW32DatabaseTable& from, const CW32DatabaseTable& into) {
    for (const CW32DatabaseField& field : from.m_fields)
        if (into.GetFieldIndex(field.m_strName) < 0)
            return Fail(QStringLiteral("the server's table %1 has no field %2, which the file has")
                            .arg(from.m_strName, field.m_strName));
    return true;
}

// What makes two records the same record: a Unit's serial number (its UID), a filter's page
// and name, else the table's name field.
QString CServerCopy::Key(Q47Table table, const CQ47DatabaseTable& records, int row) const {
    if (table == TBL_UNITS) return records.GetValue(row, 0);
    if (table == TBL_FILTERS)
        return records.GetValue(row, QStringLiteral("Page")) + QChar(0x1f) +
               records.GetValue(row, QStringLiteral("Name"));
    return records.GetValue(row, records.m_nNameField);
}

// The first UID of the records added, in order; -1 when they keep their own (a Unit's is its
// serial number); 0 on failure.
int CServerCopy::NewUids(Q47Table table, const CQ47DatabaseTable& from, const QList<int>& adding) {
    const QString name = from.m_strName;
    if (table != TBL_UNITS) return m_into.ReserveUIDs(name, int(adding.size()));
    int largest = 0;
    for (int row : adding)
        largest = qMax(largest, from.GetNumber(row, 0));
    return m_into.ReserveUID(name, largest) ? -1 : 0;
}

// A field that holds the UID of a record of another table points at that record's new UID.
void CServerCopy::MoveReferences(const CQ47DatabaseTable& from, int row,
                                 QStringList& values) const {
    for (int f = 0; f < from.GetFieldCount(); ++f) {
        const CFieldStyle& style = from.GetStyle(f);
        if (style.m_wType2 != 0) continue; // a name, not a UID
        for (int t = 0; t < TBL_COUNT; ++t) {
            const uint16_t code = m_catalogue.Table(static_cast<Q47Table>(t)).m_wReferenceCode;
            if (code == 0 || style.m_wType != code) continue;
            const int uid = from.GetNumber(row, f);
            if (uid != 0 && m_moved[t].contains(uid))
                values[f] = QString::number(m_moved[t].value(uid));
        }
    }
}

// Sorts the file's records: those the server holds (their UIDs noted as moved), those to add,
// and repeats of a record being added. `held` maps each key to the server's UID, 0 while the
// record is still to be added.
void CServerCopy::Match(Q47Table table, const CQ47DatabaseTable& from, Matches& matches) {
    for (int i = 0; i < from.GetRecordCount(); ++i) {
        const QString key = Key(table, from, i);
        const auto found = matches.held.constFind(key);
        if (found == matches.held.cend()) {
            matches.held.insert(key, 0);
            matches.adding << i;
        } else if (*found == 0) {
            matches.repeated << i; // the same name twice in the file: one record
        } else {
            m_moved[table].insert(from.GetNumber(i, 0), *found);
            ++matches.present;
        }
    }
}

bool CServerCopy::AssignUids(Q47Table table, const CQ47DatabaseTable& from, Matches& matches) {
    if (!matches.adding.isEmpty()) {
        const int first = NewUids(table, from, matches.adding);
        if (first == 0) return Fail(QStringLiteral("no new UIDs for %1").arg(from.m_strName));
        for (int k = 0; k < matches.adding.size(); ++k) {
            const int row = matches.adding[k];
            const int uid = first > 0 ? first + k : from.GetNumber(row, 0);
            m_moved[table].insert(from.GetNumber(row, 0), uid);
            matches.held[Key(table, from, row)] = uid;
        }
    }
    for (int row : std::as_const(matches.repeated)) {
        m_moved[table].insert(from.GetNumber(row, 0), matches.held.value(Key(table, from, row)));
        ++matches.present;
    }
    return true;
}

// The added records with their new UIDs and their references moved, field by field by name.
void CServerCopy::AddRecords(Q47Table table, const CQ47DatabaseTable& from, CQ47DatabaseTable& into,
                             const QList<int>& adding) const {
    for (int row : adding) {
        QStringList values = from.GetRecord(row).GetValues();
        MoveReferences(from, row, values);
        values[0] = QString::number(m_moved[table].value(from.GetNumber(row, 0)));
        const int added = into.AddRecord(false);
        QStringList placed = into.GetRecord(added).GetValues();
        for (int f = 0; f < from.GetFieldCount(); ++f)
            placed[into.GetFieldIndex(from.m_fields[f].m_strName)] = values[f];
        into.SetValues(added, placed);
    }
}

bool CServerCopy::CopyTable(Q47Table table) {
    const CQ47DatabaseTable& shape = m_catalogue.Table(table);
    if (!HasTable(shape.m_strName)) return true;
    CQ47DatabaseTable from(shape.m_strName, shape.m_wReferenceCode, shape.m_strNameField);
    CQ47DatabaseTable into(shape.m_strName, shape.m_wReferenceCode, shape.m_strNameField);
    if (!Read(m_from, from, true) || !Read(m_into, into, false) || !CheckFields(from, into))
        return false;
    Matches matches;
    for (int i = 0; i < into.GetRecordCount(); ++i)
        matches.held.insert(Key(table, into, i), into.GetNumber(i, 0));
    Match(table, from, matches);
    if (!AssignUids(table, from, matches)) return false;
    AddRecords(table, from, into, matches.adding);
    if (!matches.adding.isEmpty() && !m_into.SaveTable(into))
        return Fail(
            QStringLiteral("the new records of %1 could not be stored").arg(shape.m_strName),
            m_into.LastError());
    m_counts << CQ47CopyCount{shape.m_strName, int(matches.adding.size()), matches.present};
    return true;
}

bool CServerCopy::CopyResults() {
    const QString name = CQ47Database::TableName(TBL_RESULTS);
    CW32DatabaseTable from(name), into(name);
    if (!HasTable(name)) return true;
    m_from.ReadFields(name, from.m_fields);
    if (!m_into.ReadFields(name, into.m_fields))
        return Fail(QStringLiteral("the table Results of the server cannot be read"));
    if (!CheckFields(from, into)) return false;
    const int idField = from.GetFieldIndex(QStringLiteral("ResultID"));
    if (idField < 0 || from.m_fields[0].m_strName != QLatin1String("UID"))
        return Fail(QStringLiteral("the file's table Results has no UID or ResultID"));
    // The server's types decide how an empty value is written.
    QList<CW32DatabaseField> fields;
    for (const CW32DatabaseField& field : std::as_const(from.m_fields))
        fields << into.m_fields[into.GetFieldIndex(field.m_strName)];
    CQ47CopyCount count{name};
    const QString batch =
        QStringLiteral("SELECT * FROM Results WHERE UID > ? ORDER BY UID LIMIT %1")
            .arg(kResultBatch);
    std::vector<CW32DatabaseRecord> rows;
    for (qint64 last = 0; !Stopped();) {
        if (!m_from.QueryData(rows, batch, {last}))
            return Fail(QStringLiteral("the results of the file cannot be read"));
        if (rows.empty()) break;
        last = rows.back().GetValue(0).toLongLong();
        if (!CopyResultBatch(rows, fields, idField, count)) return false;
    }
    m_counts << count;
    return !m_bStopped;
}

// Stores the batch's results the server does not hold yet (any letter case of the ResultID).
bool CServerCopy::CopyResultBatch(std::vector<CW32DatabaseRecord>& rows,
                                  const QList<CW32DatabaseField>& fields, int idField,
                                  CQ47CopyCount& count) {
    QStringList ids;
    for (const CW32DatabaseRecord& row : rows)
        ids << row.GetValue(idField).toLower();
    std::vector<CW32DatabaseRecord> found;
    if (!m_into.QueryData(found,
                          // One probe of the ResultID index per result of the batch: a scalar
                          // subquery stays a probe, where a join could become a scan of the
                          // whole table for every batch.
                          QStringLiteral("SELECT id FROM unnest(?::text[]) AS id WHERE (SELECT "
                                         "true FROM \"Results\" WHERE lower(\"ResultID\") = id "
                                         "LIMIT 1)"),
                          {CW32Database::PgTextArray(ids)}))
        return Fail(QStringLiteral("the server's results could not be looked up"));
    QSet<QString> held;
    for (const CW32DatabaseRecord& row : found)
        held.insert(row.GetValue(0));
    std::vector<CW32DatabaseRecord> adding;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (held.contains(ids[qsizetype(i)])) continue;
        held.insert(ids[qsizetype(i)]); // a ResultID twice in the file is stored once
        adding.push_back(std::move(rows[i]));
    }
    count.m_nPresent += int(rows.size() - adding.size());
    if (adding.empty()) return true;
    const int first = m_into.ReserveUIDs(QStringLiteral("Results"), int(adding.size()));
    if (first == 0) return Fail(QStringLiteral("no new UIDs for Results"));
    for (size_t i = 0; i < adding.size(); ++i)
        adding[i].SetValue(0, QString::number(first + qint64(i)));
    if (!m_into.CopyIntoServer(QStringLiteral("Results"), fields, adding))
        return Fail(QStringLiteral("the results could not be stored"), m_into.LastError());
    count.m_nAdded += int(adding.size());
    return true;
}

CQ47CopyReport::Outcome CServerCopy::Run() {
    for (Q47Table table : kOrder) {
        if (Stopped()) return CQ47CopyReport::Interrupted;
        if (!CopyTable(table)) return CQ47CopyReport::Failed;
    }
    if (!CopyResults()) return m_bStopped ? CQ47CopyReport::Interrupted : CQ47CopyReport::Failed;
    // The server's settings stay as they are: they are the site's.
    CW32DatabaseTable settings(CQ47Database::TableName(TBL_SETTINGS));
    if (m_from.ReadTable(settings))
        m_counts << CQ47CopyCount{settings.m_strName, 0, settings.GetRecordCount()};
    return Stopped() ? CQ47CopyReport::Interrupted : CQ47CopyReport::Done;
}
} // namespace

namespace {
// The copy's entry in the server's audit trail, in the copy's transaction.
bool RecordCopy(CW32Database& into, const QString& file, const QList<CQ47CopyCount>& counts,
                QString& error) {
    QStringList added;
    for (const CQ47CopyCount& count : counts)
        added << QStringLiteral("%1 %2 added, %3 already there")
                     .arg(count.m_strTable)
                     .arg(count.m_nAdded)
                     .arg(count.m_nPresent);
    AuditEntry entry;
    entry.m_strAction = QStringLiteral("db copy");
    entry.m_strOldValue = file;
    entry.m_strNewValue = added.join(QStringLiteral("; "));
    if (AppendAuditEntry(into, entry, &error)) return true;
    error = QStringLiteral("the copy could not be recorded in the audit trail: %1").arg(error);
    return false;
}
} // namespace

CQ47CopyReport Q47CopyToServer(const QString& file, const QString& target) {
    CQ47CopyReport report;
    CW32Database from, into;
    if (!into.ConnectServer(true, target)) {
        report.m_strError = into.LastError();
        return report;
    }
    CW32DatabaseTable settings(CQ47Database::TableName(TBL_SETTINGS));
    if (!into.ReadTable(settings) || settings.GetRecordCount() == 0) {
        report.m_strError =
            QStringLiteral("the server database has no tables yet (pq47ctl db init)");
        return report;
    }
    report.m_strError = Q47SourceProblem(file, settings.GetNumber(0, QStringLiteral("DBVersion")),
                                         settings.GetValue(0, QStringLiteral("AppCode")));
    if (!report.m_strError.isEmpty()) return report;
    if (!from.ConnectFile(false, file)) {
        report.m_strError = QStringLiteral("%1 cannot be opened").arg(file);
        return report;
    }
    if (!into.BeginTransaction()) {
        report.m_strError = into.LastError();
        return report;
    }
    CServerCopy copy(from, into);
    report.m_outcome = copy.Run();
    report.m_strError = copy.Error();
    if (report.m_outcome == CQ47CopyReport::Done &&
        !RecordCopy(into, file, copy.Counts(), report.m_strError))
        report.m_outcome = CQ47CopyReport::Failed;
    if (report.m_outcome == CQ47CopyReport::Done && !into.EndTransaction(true)) {
        report.m_outcome = CQ47CopyReport::Failed;
        report.m_strError =
            QStringLiteral("the copy could not be committed: %1").arg(into.LastError());
    }
    if (report.m_outcome != CQ47CopyReport::Done)
        into.EndTransaction(false);
    else
        report.m_counts = copy.Counts();
    return report;
}
