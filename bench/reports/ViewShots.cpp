// Pictures of the reports window for a person to look at: the Summary tab, and the Trend and
// Failures tabs of a location, over a data folder's database.
//   pq47-view-shots DATA_DIR SITE LOCATION OUT_DIR
#include "reports/view/ReportsView.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <cstdio>

namespace {
bool WaitShown(ReportsView& view, const char* tab) {
    auto* list = view.findChild<QWidget*>(tab)->findChild<QTableView*>();
    for (int i = 0; i < 3000 && list->model()->rowCount() == 0; ++i)
        QTest::qWait(10);
    QTest::qWait(200); // the chart laid out
    return list->model()->rowCount() > 0;
}

void Pick(ReportsView& view, const char* picker, const QString& entry) {
    auto* box = view.findChild<QComboBox*>(picker);
    for (int i = 0; i < 3000 && box->findText(entry) < 0; ++i)
        QTest::qWait(10);
    QTest::keyClick(box, Qt::Key_Home);
    while (box->currentText() != entry && box->currentIndex() < box->count() - 1)
        QTest::keyClick(box, Qt::Key_Down);
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: pq47-view-shots DATA_DIR SITE LOCATION OUT_DIR\n");
        return 64;
    }
    ReportDatabase database;
    database.m_strFile = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/Database.mdb");
    const QString out = QString::fromLocal8Bit(argv[4]);
    ReportsView view(database);
    view.resize(1100, 720);
    view.show();
    if (!WaitShown(view, "summaryTab")) return 1;
    view.grab().save(out + QStringLiteral("/reports-summary.png"));
    view.findChild<QTabWidget*>("reportTabs")->setCurrentIndex(1);
    Pick(view, "sitePicker", QString::fromLocal8Bit(argv[2]));
    Pick(view, "locationPicker", QString::fromLocal8Bit(argv[3]));
    if (!WaitShown(view, "trendTab")) return 1;
    view.grab().save(out + QStringLiteral("/reports-trend.png"));
    view.findChild<QTabWidget*>("reportTabs")->setCurrentIndex(3);
    if (!WaitShown(view, "failuresTab")) return 1;
    // Scrolled to the follow-up and the corrective actions, as a person scrolls to them.
    auto* failures = view.findChild<QWidget*>("failuresTab")->findChild<QTableView*>();
    failures->horizontalScrollBar()->setValue(failures->horizontalScrollBar()->maximum());
    QTest::qWait(50);
    view.grab().save(out + QStringLiteral("/reports-failures.png"));
    return 0;
}
