// The audit trail's chain: the fixed serialisation and SHA-256 of each entry, appending
// entries under the writers' lock, and walking the stored chain to verify it.
#include "db/AuditTrail.h"

#include "db/Sha256.h"
#include "db/W32Database.h"

#include <charconv>
#include <cstring>
#include <string>

namespace {
constexpr int kChained = 13; // the fields from Seq to Reason; Hash follows them

// The texts after Seq, in the chain's order.
QString AuditEntry::*const kTexts[kChained - 1] = {
    &AuditEntry::m_strTime,     &AuditEntry::m_strOsUser,    &AuditEntry::m_strAppUser,
    &AuditEntry::m_strHost,     &AuditEntry::m_strProgram,   &AuditEntry::m_strAction,
    &AuditEntry::m_strTable,    &AuditEntry::m_strRecordKey, &AuditEntry::m_strField,
    &AuditEntry::m_strOldValue, &AuditEntry::m_strNewValue,  &AuditEntry::m_strReason};

std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), size_t(bytes.size())};
}

// The bytes an entry's hash covers, written into `out` (grown when short, never shrunk): the
// previous entry's hash, then each field as its byte length in decimal, ':', the bytes and
// ','. Returns how many bytes of `out` it used.
size_t ChainText(std::string& out, std::string_view previous, const std::string_view* fields) {
    size_t need = previous.size();
    for (int i = 0; i < kChained; ++i)
        need += fields[i].size() + 22;
    if (out.size() < need) out.resize(need);
    char* at = out.data();
    std::memcpy(at, previous.data(), previous.size());
    at += previous.size();
    for (int i = 0; i < kChained; ++i) {
        at = std::to_chars(at, at + 20, fields[i].size()).ptr;
        *at++ = ':';
        std::memcpy(at, fields[i].data(), fields[i].size());
        at += fields[i].size();
        *at++ = ',';
    }
    return size_t(at - out.data());
}

// Entries' fields in UTF-8, kept here while views of them are in use. The texts a batch's
// entries share (who, when, which table and field) are converted once.
class Utf8Fields {
public:
    // Appends the entry's fields from Seq to Reason to `values`.
    void Append(const AuditEntry& entry, std::vector<std::string_view>& values) {
        Keep(QByteArray::number(entry.m_nSeq), values);
        for (int i = 0; i < kChained - 1; ++i) {
            const QString& text = entry.*kTexts[i];
            if (text != m_last[i]) {
                m_last[i] = text;
                m_lastUtf8[i] = text.toUtf8();
            }
            Keep(m_lastUtf8[i], values);
        }
    }
    void Keep(const QByteArray& bytes, std::vector<std::string_view>& values) {
        m_kept.push_back(bytes); // moving a QByteArray leaves its bytes where they are
        values.push_back(View(bytes));
    }

private:
    QString m_last[kChained - 1];
    QByteArray m_lastUtf8[kChained - 1];
    std::vector<QByteArray> m_kept;
};

QByteArray EntryHash(const QByteArray& previous, const AuditEntry& entry) {
    Utf8Fields bytes;
    std::vector<std::string_view> fields;
    bytes.Append(entry, fields);
    std::string text;
    const size_t size = ChainText(text, View(previous), fields.data());
    return Sha256().HexDigest({text.data(), qsizetype(size)});
}

bool LastEntry(CW32Database& db, qint64& seq, QByteArray& hash) {
    std::vector<CW32DatabaseRecord> rows;
    if (!db.QueryData(rows, QStringLiteral("SELECT \"Seq\", \"Hash\" FROM \"AuditTrail\" ORDER BY "
                                           "\"Seq\" DESC LIMIT 1")))
        return false;
    seq = rows.empty() ? 0 : rows[0].GetValue(0).toLongLong();
    hash = rows.empty()
               ? QByteArray()
               : QByteArray(rows[0].GetUtf8(1).data(), qsizetype(rows[0].GetUtf8(1).size()));
    return true;
}

// Numbers, stamps, chains and inserts the entries with one prepared statement.
bool Insert(CW32Database& db, std::vector<AuditEntry>& entries) {
    qint64 seq = 0;
    QByteArray previous;
    if (!LockAuditTrail(db) || !LastEntry(db, seq, previous)) return false;
    const AuditOrigin origin = CurrentAuditOrigin();
    Utf8Fields bytes;
    std::vector<std::string_view> values;
    values.reserve(entries.size() * (kChained + 1));
    Sha256 sha;
    std::string text;
    for (AuditEntry& entry : entries) {
        AuditStamp(entry, origin);
        entry.m_nSeq = ++seq;
        const size_t first = values.size();
        bytes.Append(entry, values);
        const size_t size = ChainText(text, View(previous), values.data() + first);
        previous = sha.HexDigest({text.data(), qsizetype(size)});
        if (previous.isEmpty()) return false;
        entry.m_strHash = QString::fromLatin1(previous);
        bytes.Keep(previous, values);
    }
    return db.InsertRows(
        QStringLiteral("INSERT INTO \"AuditTrail\" (%1) VALUES (%2)")
            .arg(AuditColumnList(), QStringLiteral("?, ").repeated(kChained) + '?'),
        kChained + 1, values);
}

QString Because(CW32Database& db, const QString& fallback) {
    return db.LastError().isEmpty() ? fallback : db.LastError();
}
} // namespace

QByteArray AuditSerialise(const AuditEntry& entry) {
    Utf8Fields bytes;
    std::vector<std::string_view> fields;
    bytes.Append(entry, fields);
    std::string text;
    const size_t size = ChainText(text, {}, fields.data());
    return QByteArray(text.data(), qsizetype(size));
}

QString AuditHash(const QString& previousHash, const AuditEntry& entry) {
    return QString::fromLatin1(EntryHash(previousHash.toLatin1(), entry));
}

// The trail's writers take turns: on a file the write transaction holds the file, on a server
// an advisory lock held until the transaction ends.
bool LockAuditTrail(CW32Database& db) {
    if (!db.IsServer()) return true;
    std::vector<CW32DatabaseRecord> rows;
    return db.QueryData(rows, QStringLiteral("SELECT 1 FROM pg_advisory_xact_lock(hashtext(?))"),
                        {QStringLiteral("pq47:audit")});
}

bool AppendAuditEntries(CW32Database& db, std::vector<AuditEntry>& entries, QString* error) {
    if (entries.empty()) return true;
    const bool own = !db.InTransaction();
    if (own && !db.BeginTransaction()) {
        if (error) *error = Because(db, QStringLiteral("the database is busy"));
        return false;
    }
    bool ok = Insert(db, entries);
    if (!ok && error) *error = Because(db, QStringLiteral("the entry could not be written"));
    if (own) {
        ok = db.EndTransaction(ok) && ok;
        if (!ok && error && error->isEmpty()) *error = db.LastError();
    }
    return ok;
}

bool AppendAuditEntriesInTransaction(CW32Database& db, std::vector<AuditEntry>& entries,
                                     QString* error) {
    if (entries.empty() || Insert(db, entries)) return true;
    if (error) *error = Because(db, QStringLiteral("the entry could not be written"));
    return false;
}

bool AppendAuditEntry(CW32Database& db, const AuditEntry& entry, QString* error) {
    std::vector<AuditEntry> entries{entry};
    return AppendAuditEntries(db, entries, error);
}

namespace {
// Walks the chain row by row in the order of Seq, straight from the stored UTF-8.
class ChainWalk {
public:
    AuditCheck m_check;
    qint64 m_nLast = 0;
    bool m_bStopped = false;

    bool Visit(const std::string_view* row, int count) {
        qint64 seq = 0;
        std::from_chars(row[0].data(), row[0].data() + row[0].size(), seq);
        const qint64 expected = m_check.m_nEntries + 1;
        if (count < 14 || seq != expected)
            return Stop(seq, QStringLiteral("entry %1 follows entry %2; entry %3 is missing")
                                 .arg(seq)
                                 .arg(m_nLast)
                                 .arg(expected));
        const std::string_view previous(m_previous, m_check.m_nEntries > 0 ? sizeof m_previous : 0);
        const size_t size = ChainText(m_text, previous, row);
        if (!m_sha.HexDigest({m_text.data(), qsizetype(size)}, m_previous))
            return Stop(0, QStringLiteral("SHA-256 is not available to check the hashes"));
        if (row[13] != std::string_view(m_previous, sizeof m_previous))
            return Stop(seq, QStringLiteral("entry %1 does not match its hash: it or an entry "
                                            "before it was changed")
                                 .arg(seq));
        m_nLast = seq;
        ++m_check.m_nEntries;
        return true;
    }

private:
    bool Stop(qint64 seq, const QString& why) {
        m_check.m_nBrokenSeq = seq;
        m_check.m_strWhy = why;
        m_bStopped = true;
        return false;
    }

    Sha256 m_sha;
    std::string m_text; // reused between entries
    char m_previous[64] = {};
};
} // namespace

AuditCheck VerifyAuditTrail(CW32Database& db) {
    // In parts, so that a server's rows are never all in memory at once.
    const QString sql = QStringLiteral("SELECT %1 FROM \"AuditTrail\" WHERE \"Seq\" > ? ORDER BY "
                                       "\"Seq\" LIMIT 100000")
                            .arg(AuditColumnList());
    ChainWalk walk;
    const auto visit = [&walk](const std::string_view* row, int count) {
        return walk.Visit(row, count);
    };
    for (;;) {
        const qint64 before = walk.m_check.m_nEntries;
        if (!db.VisitRows(sql, {walk.m_nLast}, visit)) {
            walk.m_check.m_strWhy = Because(db, QStringLiteral("the audit trail cannot be read"));
            return walk.m_check;
        }
        if (walk.m_bStopped) return walk.m_check;
        if (walk.m_check.m_nEntries == before) break;
    }
    walk.m_check.m_bIntact = true;
    return walk.m_check;
}
