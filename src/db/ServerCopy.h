#pragma once
// Moving a database file onto a site's server: a merge, never an overwrite. Results are matched
// by ResultID, the other records by their name field; what the server holds is kept, new records
// take new UIDs and the references to them follow. One transaction: a failure or a stop request
// leaves the server as it was.
#include <QList>
#include <QString>

// What the copy did to one table.
struct CQ47CopyCount {
    QString m_strTable;
    int m_nAdded = 0;   // records stored
    int m_nPresent = 0; // records the server already held (kept as they were)
};

struct CQ47CopyReport {
    enum Outcome { Done, Failed, Interrupted } m_outcome = Failed;
    QString m_strError; // why it failed
    QList<CQ47CopyCount> m_counts;
};

// Copies the database file into the server's tables (made by `pq47ctl db init`). Checks the
// quit request between tables and between batches of results.
CQ47CopyReport Q47CopyToServer(const QString& file, const QString& target);
