// The audit trail's cost: saving 10,000 changed results and merging 1,000 new ones with the
// trail off and on, side by side in one run (seven rounds each, median and best), and
// verifying a trail of 1,000,000 entries.
// audit_bench TEMPLATE.mdb WORKDIR [ENTRIES]; prints "name seconds" lines (wall time; the
// verify's CPU time too).
#include "BenchCpu.h"
#include "db/AuditTrail.h"
#include "db/W32Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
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

// The median and the best of the wall times taken, and the median of the CPU times.
void Report(const char* name, std::vector<double> seconds, std::vector<double> cpu, bool ok) {
    std::sort(seconds.begin(), seconds.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("%s %.3f (best %.3f of %zu; CPU %.3f)%s\n", name, seconds[seconds.size() / 2],
                seconds[0], seconds.size(), cpu[cpu.size() / 2], ok ? "" : " FAILED");
}

struct Times {
    std::vector<double> wall, cpu;
};

struct Side {
    CW32Database db;
    CW32DatabaseTable results{"Results"};
    Times save, merge;
    bool ok = true;

    void TimedSave(Times& into) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = CpuSeconds();
        const bool saved = db.SaveTable(results);
        into.cpu.push_back(CpuSeconds() - cpu);
        into.wall.push_back(Seconds(timer));
        ok = ok && saved;
    }
};

// Saves 10,000 results to a file with the trail off and one with it on, then times saving all
// of them changed, and merging 1,000 new ones, in rounds that alternate between the two so
// that both see the same load on the machine.
void SaveAndMerge(const QString& templatePath, const QString& dir, int rounds) {
    Side sides[2];
    for (int trail = 0; trail < 2; ++trail) {
        Side& side = sides[trail];
        side.db.ConnectFile(true, Fresh(templatePath, dir, trail ? "on.mdb" : "off.mdb"));
        side.db.ReadTable(side.results);
        AddResults(side.results, 1, 10000);
        side.db.SaveTable(side.results);
        side.db.SetSaveTrail(trail == 1);
    }
    for (int round = 0; round < rounds; ++round)
        for (Side& side : sides) {
            for (int i = 0; i < 10000; ++i)
                side.results.SetValue(i, "Notes",
                                      QStringLiteral("checked %1, %2").arg(i).arg(round));
            side.TimedSave(side.save);
        }
    for (int round = 0; round < rounds; ++round)
        for (Side& side : sides) {
            AddResults(side.results, 10001 + round * 1000, 1000);
            side.TimedSave(side.merge);
        }
    const char* names[] = {"save-10000-changed-trail-off", "save-10000-changed-trail-on",
                           "merge-1000-results-trail-off", "merge-1000-results-trail-on"};
    for (int trail = 0; trail < 2; ++trail) {
        Report(names[trail], sides[trail].save.wall, sides[trail].save.cpu, sides[trail].ok);
        Report(names[2 + trail], sides[trail].merge.wall, sides[trail].merge.cpu, sides[trail].ok);
    }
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
    SaveAndMerge(templatePath, dir, 7);
    VerifyMany(templatePath, dir, argc > 3 ? atoi(argv[3]) : 1000000);
    return 0;
}
