// Saves changes to one record again and again with the audit trail on: two of these at once on
// one database show that concurrent saves make one unbroken chain.
// audit_worker TARGET UID COUNT (TARGET a file or a server's connection target).
#include "db/W32Database.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) return 64;
    CW32Database db;
    const QString target = QString::fromLocal8Bit(argv[1]);
    if (!(CW32Database::IsServerTarget(target) ? db.ConnectServer(true, target)
                                               : db.ConnectFile(true, target))) {
        std::fprintf(stderr, "connect: %s\n", qPrintable(db.LastError()));
        return 1;
    }
    db.SetSaveTrail(true);
    const int uid = atoi(argv[2]);
    const int count = atoi(argv[3]);
    for (int i = 0; i < count; ++i) {
        CW32DatabaseTable sites(QStringLiteral("Sites"));
        if (!db.ReadTable(sites)) return 2;
        const int at = sites.FindRecordByNumber(QStringLiteral("UID"), uid);
        if (at < 0) return 3;
        sites.SetValue(at, QStringLiteral("Name"),
                       QStringLiteral("Site %1 pass %2").arg(uid).arg(i));
        if (!db.SaveTable(sites)) {
            std::fprintf(stderr, "save: %s\n", qPrintable(db.LastError()));
            return 4;
        }
    }
    return 0;
}
