#pragma once
// The audit trail read a page at a time for a list on the screen: the entries that match a
// filter, in a chosen order, counted and read by offset, each entry as its texts in the order of
// AuditColumns(). Values are bound; column names come from the fixed list only.
#include <QDateTime>
#include <QStringList>
#include <vector>

class CW32Database;

struct AuditQuery {
    QString m_strText;      // found in any text of the entry, without regard to case; empty: all
    QString m_strTable;     // empty: all
    QString m_strRecordKey; // empty: all (with a table: that record's history)
    QString m_strAction;    // empty: all
    QDateTime m_from, m_to; // UTC; invalid: open
    int m_nSortColumn = 0;  // an index of AuditColumns(); the sequence breaks ties
    bool m_bDescending = false;
};

// The number of entries that match; -1 when the trail cannot be read.
qint64 CountAuditEntries(CW32Database& db, const AuditQuery& query);
// The matching entries from `offset` on, at most `limit` of them (all when negative). Given the
// number that match (`total`), a page near the end is read from the end, as fast as the first.
bool ReadAuditRows(CW32Database& db, const AuditQuery& query, qint64 offset, int limit,
                   std::vector<QStringList>& rows, qint64 total = -1);
