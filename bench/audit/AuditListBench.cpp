// What the Audit Trail list costs over a big trail: opening it (the count and the first page),
// the last page, a text search, a table's entries and a sort by another column, each as the
// list reads them (a page of 200 by offset, and a count), beside reading the whole trail.
// audit_list_bench TEMPLATE.mdb WORKDIR [ENTRIES]; prints "name seconds" lines.
#include "db/AuditQuery.h"
#include "db/AuditTrail.h"
#include "db/W32Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

namespace {
constexpr int kPage = 200;

QString MakeTrail(const QString& templatePath, const QString& dir, int count) {
    const QString path = QDir(dir).filePath("list.mdb");
    QFile::remove(path);
    QFile::copy(templatePath, path);
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    CW32Database db;
    db.ConnectFile(true, path);
    std::vector<AuditEntry> entries(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        AuditEntry& e = entries[size_t(i)];
        e.m_strAction = i % 10 == 0 ? "add" : "change";
        e.m_strTable = i % 4 == 0 ? "Sites" : "Results";
        e.m_strRecordKey = QString::number(i % 10000 + 1);
        e.m_strField = "Notes";
        e.m_strOldValue = QStringLiteral("checked %1").arg(i);
        e.m_strNewValue = QStringLiteral("checked %1").arg(i + 1);
    }
    QString error;
    if (!AppendAuditEntries(db, entries, &error))
        std::fprintf(stderr, "the trail was not made: %s\n", qPrintable(error));
    return path;
}

// Opening as the list opens: the first page, and the count when that page is full; then the
// last page and the middle one.
void Time(CW32Database& db, const char* name, const AuditQuery& query) {
    QElapsedTimer timer;
    timer.start();
    std::vector<QStringList> rows;
    const bool first = ReadAuditRows(db, query, 0, kPage, rows);
    const qint64 count =
        rows.size() < size_t(kPage) ? qint64(rows.size()) : CountAuditEntries(db, query);
    std::printf("%s-open %.3f (%lld entries)%s\n", name, double(timer.nsecsElapsed()) / 1e9, count,
                first ? "" : " FAILED");
    timer.start();
    const bool last = ReadAuditRows(db, query, qMax<qint64>(0, count - kPage), kPage, rows, count);
    std::printf("%s-last-page %.3f%s\n", name, double(timer.nsecsElapsed()) / 1e9,
                last ? "" : " FAILED");
    timer.start();
    const bool middle = ReadAuditRows(db, query, count / 2, kPage, rows, count);
    std::printf("%s-middle-page %.3f%s\n", name, double(timer.nsecsElapsed()) / 1e9,
                middle ? "" : " FAILED");
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: audit_list_bench TEMPLATE.mdb WORKDIR [ENTRIES]\n");
        return 64;
    }
    // ENTRIES 0 takes the trail made by the last run again.
    const int entries = argc > 3 ? atoi(argv[3]) : 1000000;
    const QString dir = QString::fromLocal8Bit(argv[2]);
    const QString path = entries > 0 ? MakeTrail(QString::fromLocal8Bit(argv[1]), dir, entries)
                                     : QDir(dir).filePath("list.mdb");
    CW32Database db;
    db.ConnectFile(false, path);
    AuditQuery all;
    // The yardstick: a list that read every entry before showing one.
    QElapsedTimer timer;
    timer.start();
    std::vector<QStringList> every;
    const bool whole = ReadAuditRows(db, all, 0, -1, every);
    std::printf("whole-trail-read %.3f (%zu entries)%s\n", double(timer.nsecsElapsed()) / 1e9,
                every.size(), whole ? "" : " FAILED");
    every.clear();
    Time(db, "all", all);
    AuditQuery text;
    text.m_strText = QStringLiteral("checked 99999");
    Time(db, "text", text);
    AuditQuery table;
    table.m_strTable = QStringLiteral("Sites");
    table.m_strAction = QStringLiteral("add");
    Time(db, "table-action", table);
    AuditQuery record;
    record.m_strTable = QStringLiteral("Results");
    record.m_strRecordKey = QStringLiteral("4242");
    Time(db, "record-history", record);
    AuditQuery sorted;
    sorted.m_nSortColumn = 8; // RecordKey
    sorted.m_bDescending = true;
    Time(db, "sorted-by-record", sorted);
    return 0;
}
