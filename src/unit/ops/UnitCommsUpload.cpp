// Test result upload: read every result the Unit holds, merge the new ones into Results, save,
// drop the measured samples from the work list, and only then let the Unit erase its results.
#include "db/DatabaseOwner.h"
#include "platform/W32MainThread.h"
#include "platform/W32Progress.h"
#include "platform/W32Trace.h"
#include "unit/ops/UnitComms.h"
#include "unit/ops/UnitRecords.h"

#include <QSet>
#include <limits>

namespace {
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
        if (!(user ? m_protocol.ReadUserById(uid, buffer)
                   : m_protocol.ReadProtocolById(uid, buffer)))
            return false;
        if (CQ47Comms::RecordId(buffer) == 0) return true; // the Unit has no such record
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
        if (!m_protocol.ReadResult(quint32(at + 1), buffer)) return false;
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
        if (!m_protocol.ReadResult(quint32(next), buffer)) return CommsFailure();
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

    if (!StoreResults(rows, worklist)) return false;
    if (read == 0) return true;
    m_progress.SetLine(1, QStringLiteral("Deleting uploaded Test Results from Unit"));
    m_progress.SetRange(1, 1);
    if (!m_protocol.EraseResults()) return CommsFailure();
    m_progress.Fill(1);
    return true;
}

bool CUnitComms::StoreResults(CW32DatabaseTable& rows, const QList<int>& worklist) {
    if (rows.GetRecordCount() > 0 && MergeResults(rows) < 0) return false;
    return worklist.isEmpty() || RemoveWorkList(worklist);
}

// The database's owner keeps the results that are not stored yet (each ResultID once, also
// when another program saved it since this one read the table), numbers and saves them; only
// then does the window's table take them in.
int CUnitComms::MergeResults(const CW32DatabaseTable& rows) {
    const int count = rows.GetRecordCount();
    m_progress.SetLine(1, QStringLiteral("Merging %1 Test Results").arg(count));
    m_progress.SetRange(1, count);
    CW32DatabaseTable fresh = W32OnMainThread([&] { return m_db.Table(TBL_RESULTS).Shape(); });
    const bool numbered = Owner().Run([&](CQ47Database& db) {
        const CQ47Database::Scope connection(db, true);
        if (!connection.Ok()) return false;
        QSet<QString> known;
        for (int i = 0; i < count; ++i) {
            const QString id = rows.GetValue(i, QStringLiteral("ResultID")).toLower();
            if (known.contains(id)) continue;
            known.insert(id);
            if (!db.IsStoredResult(id))
                fresh.SetValues(fresh.AddRecord(false), rows.GetRecord(i).GetValues());
        }
        // One counter update for the whole batch, not one per result.
        const int added = fresh.GetRecordCount();
        const int firstUid = added > 0 ? db.NewUIDs(db.Table(TBL_RESULTS), added) : 0;
        for (int k = 0; firstUid > 0 && k < added; ++k)
            fresh.SetValue(k, QStringLiteral("UID"), QString::number(firstUid + k));
        return added == 0 || firstUid > 0;
    });
    m_progress.Fill(1);
    if (!numbered) {
        ReportFailure(DatabaseFailure(QStringLiteral("UID Assignment failed.")));
        return -1;
    }
    const int added = fresh.GetRecordCount();
    if (added == 0) return 0;
    ReportEvent(QStringLiteral("Added %1 new Test Results.").arg(added));
    m_progress.SetLine(1, QStringLiteral("Saving Results Database"));
    if (!SaveRows(fresh)) return -1;
    W32OnMainThread([&] {
        CQ47DatabaseTable& results = m_db.Table(TBL_RESULTS);
        for (int k = 0; k < added; ++k)
            results.AddStored(fresh.GetRecord(k));
    });
    TableSaved(TBL_RESULTS);
    return added;
}

bool CUnitComms::RemoveWorkList(const QList<int>& uids) {
    m_progress.SetLine(1, QStringLiteral("Updating Worklist"));
    m_progress.SetRange(1, int(uids.size()));
    const auto find = [](const CW32DatabaseTable& worklist, int uid) {
        return worklist.FindRecordByNumber(QStringLiteral("UID"), uid);
    };
    CW32DatabaseTable tested = W32OnMainThread([&] {
        const CQ47DatabaseTable& worklist = m_db.Table(TBL_WORKLIST);
        CW32DatabaseTable rows = worklist.Shape();
        for (int uid : uids)
            if (const int row = find(worklist, uid); row >= 0)
                rows.AddStored(worklist.GetRecord(row));
        return rows;
    });
    while (tested.GetRecordCount() > 0)
        tested.DeleteRecord(0);
    if (!SaveRows(tested)) return false;
    W32OnMainThread([&] {
        CQ47DatabaseTable& worklist = m_db.Table(TBL_WORKLIST);
        for (int uid : uids)
            worklist.RemoveStored(find(worklist, uid));
    });
    TableSaved(TBL_WORKLIST);
    m_progress.Fill(1);
    return true;
}
