// Reports window benchmark: opens the reports window over a data folder's database, as the
// toolbar's Reports button does, and prints "view SECONDS ROWS" once the Summary tab shows its
// counted rows: SECONDS from the window's making (the click) to the rows shown, ROWS the rows,
// CPU the CPU seconds (every thread, user and system) spent meanwhile: "view SECONDS ROWS CPU".
//   pq47-view-bench DATA_DIR
#include "BenchCpu.h"
#include "reports/view/ReportsView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: pq47-view-bench DATA_DIR\n");
        return 64;
    }
    ReportDatabase database;
    database.m_strFile = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/Database.mdb");
    QElapsedTimer clock;
    clock.start();
    const double cpu = CpuSeconds();
    ReportsView view(database);
    view.show();
    int status = 1;
    QObject::connect(&view, &ReportsView::ReportShown, &app, [&](ReportKind kind) {
        if (kind != ReportKind::Summary) return;
        auto* list = view.findChild<QWidget*>("summaryTab")->findChild<QTableView*>();
        list->viewport()->repaint(); // the rows drawn, not only counted
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        const int rows = list->model()->rowCount();
        std::printf("view %.3f %d %.3f\n", seconds, rows, CpuSeconds() - cpu);
        status = rows > 0 ? 0 : 1;
        QTimer::singleShot(0, &app, &QApplication::quit);
    });
    app.exec();
    return status;
}
