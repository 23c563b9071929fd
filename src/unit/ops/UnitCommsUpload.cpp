// Test result upload: read every result the Unit holds, merge the new ones into Results, save,
// drop the measured samples from the work list, and only then let the Unit erase its results.
#include "platform/W32MainThread.h"
#include "platform/W32Progress.h"
#include "platform/W32Trace.h"
#include "unit/ops/UnitComms.h"
#include "unit/ops/UnitRecords.h"

#include <QSet>
#include <limits>

namespace {
// Keeps one writable connection for the merge, so each new UID does not open its own.
class CConnection {
public:
    explicit CConnection(CQ47Database& db) : m_db(db) {
        if (!db.IsWritable()) m_bMade = db.OpenConnection(true);
    }
    ~CConnection() {
        if (m_bMade) m_db.Disconnect();
    }

private:
    CQ47Database& m_db;
    bool m_bMade = false;
};

QByteArray Record(const quint8* bytes, int size) {
    return QByteArray(reinterpret_cast<const char*>(bytes), size);
}

// Record numbers are signed 32-bit: the one after the largest would wrap to a negative number
// that the Unit reads as "from the start".
constexpr qint32 kLastNumber = std::numeric_limits<qint32>::max();
qint32 After(qint32 number) {
    return number < kLastNumber ? number + 1 : kLastNumber;
}
} // namespace

bool CUnitComms::ReadCached(QHash<quint32, QByteArray>& cache, quint32 uid, bool user,
                            const QByteArray** record) {
    *record = nullptr;
    auto it = cache.constFind(uid);
    if (it == cache.constEnd()) {
        quint8 buffer[REC_PROTOCOL];
        const int size = user ? REC_USER : REC_PROTOCOL;
        if (!(user ? ReadUserById(uid, buffer) : ReadProtocolById(uid, buffer))) return false;
        if (RecordId(buffer) == 0) return true; // the Unit has no such record
        it = cache.insert(uid, Record(buffer, size));
    }
    *record = &it.value();
    return true;
}

bool CUnitComms::ReadKinetic(int number, int count, QList<float>& readings, int& last) {
    int type = KINETIC_FIRST_TYPE;
    // Continuations follow their test; none can follow the largest number.
    for (qint32 at = number; readings.size() < count && at < kLastNumber; ++type) {
        quint8 buffer[REC_RESULT];
        if (!ReadResult(quint32(at + 1), buffer)) return false;
        const QByteArray record = Record(buffer, REC_RESULT);
        const qint32 got = qint32(Q47Get32(record, 0));
        if (got == 0 || Q47Get8(record, 4) != type) break;
        Q47TakeKinetic(record, readings, count);
        last = at = got;
    }
    return readings.size() >= count;
}

bool CUnitComms::UploadResults() {
    m_progress.SetLine(1, QStringLiteral("Uploading Sample Test Results"));
    m_progress.SetRange(1, kMaxResults);
    CW32DatabaseTable rows(QStringLiteral("NewRecords"));
    W32OnMainThread([&] { rows.m_fields = m_db.Table(TBL_RESULTS).m_fields; });
    QHash<quint32, QByteArray> users, protocols;
    QList<int> worklist;
    int read = 0;
    qint32 next = 1;
    for (int round = 1; round <= kMaxResults; ++round) {
        quint8 buffer[REC_RESULT];
        if (!ReadResult(quint32(next), buffer)) return CommsFailure();
        CQ47ResultRecord r;
        r.Decode(Record(buffer, REC_RESULT));
        if (r.m_nNumber == 0) break;
        int last = r.m_nNumber;
        if (r.m_nNumber > 0) {
            ++read;
            if (r.m_llWorkList) worklist.append(int(quint32(r.m_llWorkList)));
            const QByteArray *user, *protocol;
            if (!ReadCached(users, r.m_dwUser, true, &user) ||
                !ReadCached(protocols, r.m_dwProtocol, false, &protocol))
                return CommsFailure();
            const int row = rows.AddRecord(false);
            W32OnMainThread([&] {
                Q47FillResultRow(rows, row, r,
                                 {m_strUnitSerial, user, protocol, &m_db.Table(TBL_LOCATIONS),
                                  &m_db.Table(TBL_SITES)});
            });
            if (r.m_wKinetic) {
                QList<float> readings;
                if (!ReadKinetic(r.m_nNumber, r.m_wKinetic, readings, last)) return CommsFailure();
                Q47FillKinetic(rows, row, readings, protocol);
            }
        }
        // The next request follows the last number received; a Unit that answers with a number
        // below the one asked for, or with the largest number, ends the reading.
        const qint32 following = After(last);
        if (following <= next || last == kLastNumber) break;
        next = following;
        m_progress.SetPos(1, round);
    }
    m_progress.Fill(1);

    // The database's one owner stores the results of one Unit at a time.
    if (!W32OnMainThread([&] { return StoreResults(rows, worklist); })) return false;
    if (read == 0) return true;
    m_progress.SetLine(1, QStringLiteral("Deleting uploaded Test Results from Unit"));
    m_progress.SetRange(1, 1);
    if (!EraseResults()) return CommsFailure();
    m_progress.Fill(1);
    return true;
}

bool CUnitComms::StoreResults(CW32DatabaseTable& rows, const QList<int>& worklist) {
    bool ok = true;
    if (rows.GetRecordCount() > 0 && MergeResults(rows, ok) < 0) return false;
    // Whatever a skipped duplicate matched must be on disk before the Unit forgets it.
    if (m_db.Table(TBL_RESULTS).m_bChanged) {
        m_progress.SetLine(1, QStringLiteral("Saving Results Database"));
        if (!SaveTable(TBL_RESULTS)) return false;
    }
    return worklist.isEmpty() || RemoveWorkList(worklist);
}

int CUnitComms::MergeResults(CW32DatabaseTable& rows, bool& ok) {
    CQ47DatabaseTable& results = m_db.Table(TBL_RESULTS);
    const int count = rows.GetRecordCount();
    m_progress.SetLine(1, QStringLiteral("Merging %1 Test Results").arg(count));
    m_progress.SetRange(1, count);
    QSet<QString> known;
    for (int i = 0; i < results.GetRecordCount(); ++i)
        known.insert(results.GetValue(i, QStringLiteral("ResultID")).toLower());
    const int first = results.GetRecordCount();
    CConnection connection(m_db);
    QList<int> fresh; // rows not stored yet, each ResultID once
    for (int i = 0; i < count; ++i) {
        const QString id = rows.GetValue(i, QStringLiteral("ResultID")).toLower();
        if (!known.contains(id) && IsStoredResult(id)) known.insert(id);
        if (!known.contains(id)) fresh.append(i);
        known.insert(id);
        m_progress.Step(1);
    }
    // One counter update for the whole batch, not one per result.
    const int firstUid = fresh.isEmpty() ? 0 : m_db.NewUIDs(results, int(fresh.size()));
    ok = fresh.isEmpty() || firstUid > 0;
    for (int k = 0; ok && k < fresh.size(); ++k)
        ok = AppendResult(rows, fresh[k], QString::number(firstUid + k));
    if (ok) {
        if (m_onTableSaved) m_onTableSaved(TBL_RESULTS);
        m_progress.Fill(1);
        const int added = results.GetRecordCount() - first;
        if (added > 0) {
            ReportEvent(QStringLiteral("Added %1 new Test Results.").arg(added));
            m_progress.SetLine(1, QStringLiteral("Saving Results Database"));
            ok = SaveTable(TBL_RESULTS);
        }
        if (ok) return added;
    } else {
        ReportFailure(DatabaseFailure(QStringLiteral("UID Assignment failed.")));
    }
    // Rows that never reached the file must not pass for uploaded at the next attempt.
    while (results.GetRecordCount() > first)
        results.DeleteRecord(results.GetRecordCount() - 1);
    return -1;
}

// The database may hold results this process has not read (another program saved them since).
bool CUnitComms::IsStoredResult(const QString& resultId) {
    return m_db.IsStoredResult(resultId);
}

bool CUnitComms::AppendResult(const CW32DatabaseTable& rows, int i, const QString& uid) {
    CQ47DatabaseTable& results = m_db.Table(TBL_RESULTS);
    const int row = results.AddRecord(false);
    for (int f = 0; f < rows.GetFieldCount(); ++f)
        results.SetValue(row, f, rows.GetValue(i, f));
    return results.SetValue(row, QStringLiteral("UID"), uid);
}

bool CUnitComms::RemoveWorkList(const QList<int>& uids) {
    CQ47DatabaseTable& worklist = m_db.Table(TBL_WORKLIST);
    m_progress.SetLine(1, QStringLiteral("Updating Worklist"));
    // On a server other PCs change the work list meanwhile: the samples come off the rows as they
    // are now, so another PC's change of one does not refuse this save, and a refused deletion
    // does not stay in the table to refuse the next Unit's.
    if (m_db.OnServer()) {
        if (!m_db.ReReadTable(worklist))
            return ReportFailure(
                DatabaseFailure(QStringLiteral("Failed to read the sample work list.")));
        if (m_onTableSaved) m_onTableSaved(TBL_WORKLIST);
    }
    m_progress.SetRange(1, int(uids.size()));
    for (int uid : uids) {
        const int row = worklist.FindRecordByNumber(QStringLiteral("UID"), uid);
        if (row >= 0) worklist.DeleteRecord(row);
        m_progress.Step(1);
    }
    if (!SaveTable(TBL_WORKLIST)) return false;
    m_progress.Fill(1);
    return true;
}
