// The audit trail read a page at a time, on a file and on a PostgreSQL server: each filter and
// sort against the same entries chosen and ordered here, every page read from either end.
#include "db/AuditQuery.h"
#include "common/SharedPgServer.h"
#include "db/AuditTrail.h"
#include "db/DbFixture.h"
#include "db/Q47Database.h"

#include <algorithm>
#include <functional>

namespace {
// All expected counts in Cases were worked out for exactly this many entries.
constexpr int kEntries = 430;
// Positions in the row AuditRow makes: the sequence, the record key and the old value.
constexpr int kSeqColumn = 0, kRecordColumn = 8, kOldColumn = 10;

// Entries over 20 days, two tables, three actions, values that hold LIKE's wildcards.
std::vector<AuditEntry> MakeEntries() {
    std::vector<AuditEntry> entries;
    for (int i = 0; i < kEntries; ++i) {
        AuditEntry e;
        // Day 1 + i % 20 spreads the entries over January 1 to 20, with a two-digit day.
        e.m_strTime = QString("2026-01-%1T10:00:00Z").arg(1 + i % 20, 2, 10, QChar('0'));
        e.m_strAction = i % 3 == 0 ? "add" : i % 3 == 1 ? "change" : "delete";
        e.m_strTable = i % 2 ? "Users" : "Sites";
        // Keys k00 to k36 repeat, so several entries share a record.
        e.m_strRecordKey = QString("k%1").arg(i % 37, 2, 10, QChar('0'));
        e.m_strField = "Name";
        e.m_strOldValue = QString("old %1").arg(i);
        // Entries 100 to 104 hold what the text cases look for: "5000 done" would match 50% if %
        // were a wildcard, and "axb" would match a_b if _ were one.
        e.m_strNewValue = i == 100   ? "50% done"
                          : i == 101 ? "5000 done"
                          : i == 102 ? "a_b"
                          : i == 103 ? "axb"
                          : i == 104 ? "MiXeD Case"
                                     : QString("new %1").arg(i);
        // The backslash case searches for k\s, which occurs only in this reason.
        e.m_strReason = i == 105 ? "back\\slash" : QString();
        entries.push_back(e);
    }
    return entries;
}

struct Case {
    const char* name;
    std::function<void(AuditQuery&)> set;
    std::function<bool(const AuditEntry&)> match;
    int expected; // matching entries, counted by hand from MakeEntries
};

// Each count is checked against CountAuditEntries, and each match against Ordered, which applies
// it to the stored entries.
const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"all", [](AuditQuery&) {}, [](const AuditEntry&) { return true; }, kEntries},
        {"percent is a character", [](AuditQuery& q) { q.m_strText = "50%"; },
         [](const AuditEntry& e) { return e.m_strNewValue == "50% done"; }, 1},
        {"underscore is a character", [](AuditQuery& q) { q.m_strText = "a_b"; },
         [](const AuditEntry& e) { return e.m_strNewValue == "a_b"; }, 1},
        {"backslash is a character", [](AuditQuery& q) { q.m_strText = "k\\s"; },
         [](const AuditEntry& e) { return e.m_strReason.contains("k\\s"); }, 1},
        {"letter case does not matter", [](AuditQuery& q) { q.m_strText = "mixed case"; },
         [](const AuditEntry& e) { return e.m_strNewValue == "MiXeD Case"; }, 1},
        {"table and action",
         [](AuditQuery& q) {
             // Users are the odd entries and change is i % 3 == 1, so i is 1 mod 6: 1, 7, and so
             // on up to 427, which makes 72 entries.
             q.m_strTable = "Users";
             q.m_strAction = "change";
         },
         [](const AuditEntry& e) { return e.m_strTable == "Users" && e.m_strAction == "change"; },
         72},
        {"a record's history",
         [](AuditQuery& q) {
             // k04 falls on i = 4, 41, 78 and so on up to 411, twelve entries; the six even ones
             // are Sites.
             q.m_strTable = "Sites";
             q.m_strRecordKey = "k04";
         },
         [](const AuditEntry& e) { return e.m_strTable == "Sites" && e.m_strRecordKey == "k04"; },
         6},
        {"days from and to",
         [](AuditQuery& q) {
             // Days 5 and 6 are i % 20 of 4 and 5. Each residue below 10 occurs 22 times among 430
             // entries, giving 44.
             q.m_from = QDateTime(QDate(2026, 1, 5), QTime(0, 0), Qt::UTC);
             q.m_to = QDateTime(QDate(2026, 1, 6), QTime(23, 59, 59), Qt::UTC);
         },
         [](const AuditEntry& e) {
             return e.m_strTime.startsWith("2026-01-05") || e.m_strTime.startsWith("2026-01-06");
         },
         44},
    };
    return cases;
}

// The entries in the list's order: by the column, the sequence breaking ties.
QStringList Ordered(const std::vector<AuditEntry>& stored, const Case& c, int column,
                    bool descending) {
    std::vector<QStringList> rows;
    for (const AuditEntry& e : stored)
        if (c.match(e)) rows.push_back(AuditRow(e));
    std::stable_sort(rows.begin(), rows.end(), [&](const QStringList& a, const QStringList& b) {
        const auto key = [&](const QStringList& r) {
            // For the sequence column the text part of the key is empty, so only the number
            // orders. Other columns compare as text, so "old 10" sorts before "old 2".
            return std::make_pair(column == kSeqColumn ? QString() : r[column],
                                  r[kSeqColumn].toLongLong());
        };
        // Swapping the arguments reverses the tie-break by sequence too, so ties run in the same
        // direction as the column.
        return descending ? key(b) < key(a) : key(a) < key(b);
    });
    QStringList seqs;
    for (const QStringList& row : rows)
        seqs << row[kSeqColumn];
    return seqs;
}

class AuditQueryTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // One cluster serves every instance, so a shared counter gives each test its own new
        // database.
        if (GetParam()) {
            static int next = 0;
            const QString target =
                SharedPgServer().CreateDatabase(QStringLiteral("auditquery%1").arg(++next));
            QString error;
            ASSERT_TRUE(CQ47Database::InitServer(target, &error)) << qPrintable(error);
            ASSERT_TRUE(m_db.ConnectServer(true, target)) << qPrintable(m_db.LastError());
        } else {
            // The file side works on a fresh copy of the template in this test's folder.
            m_dir.Copy(CTestDir::TemplatePath(), "Database.mdb");
            ASSERT_TRUE(m_db.ConnectFile(true, m_dir.Path("Database.mdb")));
        }
        m_entries = MakeEntries();
        QString error;
        ASSERT_TRUE(AppendAuditEntries(m_db, m_entries, &error)) << qPrintable(error);
    }
    // Every page in turn, as the list reads them when scrolled from top to bottom.
    QStringList ReadPaged(const AuditQuery& query, qint64 total) {
        QStringList seqs;
        // Example: 430 entries are read as nine pages at offsets 0 to 400, the last page holding
        // 30 rows.
        for (qint64 at = 0; at < total; at += 50) {
            std::vector<QStringList> rows;
            EXPECT_TRUE(ReadAuditRows(m_db, query, at, 50, rows, total))
                << qPrintable(m_db.LastError());
            for (const QStringList& row : rows)
                seqs << row[kSeqColumn];
        }
        return seqs;
    }

    CTestDir m_dir;
    CW32Database m_db;
    std::vector<AuditEntry> m_entries;
};

TEST_P(AuditQueryTest, EachFilterAndOrderReadsTheSameEntriesPageByPage) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        AuditQuery query;
        c.set(query);
        const qint64 total = CountAuditEntries(m_db, query);
        EXPECT_EQ(total, c.expected) << qPrintable(m_db.LastError());
        for (const auto& [column, descending] :
             {std::pair{kSeqColumn, false}, std::pair{kSeqColumn, true},
              std::pair{kRecordColumn, false}, std::pair{kRecordColumn, true},
              std::pair{kOldColumn, true}}) {
            SCOPED_TRACE(
                QString("column %1%2").arg(column).arg(descending ? " desc" : "").toStdString());
            query.m_nSortColumn = column;
            query.m_bDescending = descending;
            const QStringList expected = Ordered(m_entries, c, column, descending);
            EXPECT_EQ(ReadPaged(query, total), expected);
            std::vector<QStringList> all;
            // A count of -1 reads every matching row in one call, which must agree with the paged
            // reading.
            ASSERT_TRUE(ReadAuditRows(m_db, query, 0, -1, all));
            ASSERT_EQ(all.size(), size_t(expected.size()));
            for (size_t i = 0; i < all.size(); ++i) {
                EXPECT_EQ(all[i][kSeqColumn], expected[int(i)]) << i;
                // Finds the stored entry by its sequence, so every field read back is checked, not
                // only the order.
                const auto stored =
                    std::find_if(m_entries.begin(), m_entries.end(), [&](const AuditEntry& e) {
                        return QString::number(e.m_nSeq) == expected[int(i)];
                    });
                ASSERT_NE(stored, m_entries.end());
                EXPECT_EQ(all[i], AuditRow(*stored)); // every field as written
            }
        }
    }
}

// The parameter picks a database file (false) or the shared server (true), and the test names say
// which.
INSTANTIATE_TEST_SUITE_P(FileAndServer, AuditQueryTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Server") : std::string("File");
                         });
} // namespace
