// The audit trail's cost: saving 10,000 changed results and merging 1,000 new ones with the
// trail off and on, side by side in one run, and verifying a trail of 1,000,000 entries.
// audit_bench TEMPLATE.mdb WORKDIR [ENTRIES]; prints "name seconds" lines (wall time; the
// verify's CPU time too).
#include "BenchCpu.h"
#include "db/AuditTrail.h"
#include "db/W32Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

namespace {
QString Fresh(const QString& templatePath, const QString& dir, const QString& name) {
    const QString path = QDir(dir).filePath(name);
    QFile::remove(path);
    QFile::copy(templatePath, path);
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

// `count` results from `first` on, added to the table as a Unit's upload adds them.
void AddResults(CW32DatabaseTable& results, int first, int count) {
    for (int i = 0; i < count; ++i) {
        const int at = results.AddRecord(false, first + i);
        results.SetValue(at, "ResultID", QString::asprintf("KA-1/000001-%06d", first + i));
        results.SetValue(at, "UnitID", "KA-1/000001");
        results.SetValue(at, "Status", QString::number(1 + i % 3));
        results.SetValue(at, "Location", "Slicer 2");
        results.SetValue(at, "Result", QString::number(i * 7 % 20000));
    }
}

double Seconds(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e9;
}

// Saves 10,000 results, then times saving all of them changed, and merging 1,000 new ones.
void SaveAndMerge(const QString& templatePath, const QString& dir, bool trail) {
    CW32Database db;
    db.ConnectFile(true, Fresh(templatePath, dir, trail ? "on.mdb" : "off.mdb"));
    CW32DatabaseTable results("Results");
    db.ReadTable(results);
    AddResults(results, 1, 10000);
    db.SaveTable(results);
    db.SetSaveTrail(trail);
    for (int i = 0; i < results.GetRecordCount(); ++i)
        results.SetValue(i, "Notes", QStringLiteral("checked %1").arg(i));
    QElapsedTimer timer;
    timer.start();
    const bool saved = db.SaveTable(results);
    std::printf("save-10000-changed-trail-%s %.3f%s\n", trail ? "on" : "off", Seconds(timer),
                saved ? "" : " FAILED");
    AddResults(results, 10001, 1000);
    timer.start();
    const bool merged = db.SaveTable(results);
    std::printf("merge-1000-results-trail-%s %.3f%s\n", trail ? "on" : "off", Seconds(timer),
                merged ? "" : " FAILED");
}

void VerifyMany(const QString& templatePath, const QString& dir, int count) {
    CW32Database db;
    db.ConnectFile(true, Fresh(templatePath, dir, "trail.mdb"));
    std::vector<AuditEntry> entries(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        AuditEntry& e = entries[size_t(i)];
        e.m_strAction = "change";
        e.m_strTable = "Results";
        e.m_strRecordKey = QString::number(i % 10000 + 1);
        e.m_strField = "Notes";
        e.m_strOldValue = QStringLiteral("checked %1").arg(i);
        e.m_strNewValue = QStringLiteral("checked %1").arg(i + 1);
    }
    QElapsedTimer timer;
    timer.start();
    QString error;
    const bool appended = AppendAuditEntries(db, entries, &error);
    std::printf("append-%d-entries %.3f%s\n", count, Seconds(timer), appended ? "" : " FAILED");
    db.Disconnect();
    db.ConnectFile(false, QDir(dir).filePath("trail.mdb"));
    timer.start();
    const double cpu = CpuSeconds();
    const AuditCheck check = VerifyAuditTrail(db);
    std::printf("verify-%lld-entries %.3f%s\n", check.m_nEntries, Seconds(timer),
                check.m_bIntact ? "" : " BROKEN");
    std::printf("verify-%lld-entries-cpu %.3f\n", check.m_nEntries, CpuSeconds() - cpu);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: audit_bench TEMPLATE.mdb WORKDIR [ENTRIES]\n");
        return 64;
    }
    const QString templatePath = QString::fromLocal8Bit(argv[1]);
    const QString dir = QString::fromLocal8Bit(argv[2]);
    for (bool trail : {false, true})
        SaveAndMerge(templatePath, dir, trail);
    VerifyMany(templatePath, dir, argc > 3 ? atoi(argv[3]) : 1000000);
    return 0;
}
