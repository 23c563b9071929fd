// Allocates identifiers from a database file and prints them, one a line: two of these run at
// once to show that allocation is atomic across processes.
#include "db/W32Database.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) return 64;
    CW32Database db;
    if (!db.ConnectFile(true, QString::fromLocal8Bit(argv[1]))) return 1;
    const int count = atoi(argv[2]);
    for (int i = 0; i < count; ++i) {
        const int uid = db.GetNextUID(QStringLiteral("People"));
        if (uid <= 0) return 2;
        std::printf("%d\n", uid);
    }
    return 0;
}
