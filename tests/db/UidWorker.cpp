// Allocates identifiers from a database file and prints them, one a line: two of these run at
// once to show that allocation is atomic across processes. uid_worker FILE COUNT [BLOCK]
// takes them BLOCK at a time; FILE may be a server's connection target.
#include "db/W32Database.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3 && argc != 4) return 64;
    CW32Database db;
    const QString target = QString::fromLocal8Bit(argv[1]);
    if (!(CW32Database::IsServerTarget(target) ? db.ConnectServer(true, target)
                                               : db.ConnectFile(true, target))) {
        std::fprintf(stderr, "connect: %s\n", qPrintable(db.LastError()));
        return 1;
    }
    const int count = atoi(argv[2]);
    const int block = argc == 4 ? atoi(argv[3]) : 1;
    for (int i = 0; i < count; i += block) {
        const int first = block == 1 ? db.GetNextUID(QStringLiteral("People"))
                                     : db.ReserveUIDs(QStringLiteral("People"), block);
        if (first <= 0) {
            std::fprintf(stderr, "reserve: %s\n", qPrintable(db.LastError()));
            return 2;
        }
        for (int k = 0; k < block; ++k)
            std::printf("%d\n", first + k);
    }
    return 0;
}
