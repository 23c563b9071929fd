// Ten simulated Units synchronised at once under the window program's progress dialog: how long
// the window's thread goes at most without running its event loop (a repeating 1 ms timer notes
// the gaps between its ticks), the wall time, and what landed; first the same loop idle for 3 s
// as the yardstick of the machine's own scheduling. Five Units on pseudo-terminals
// paced at 38400 baud, five over HTTP on loopback; R results each.
// Usage: window_gap_bench BUILD_DIR [R]   (needs QT_QPA_PLATFORM=offscreen without a display)
#include "common/UnitSim.h"
#include "db/Q47Database.h"
#include "dialogs/ProgressDlg.h"
#include "platform/W32Prompt.h"
#include "unit/ops/UnitComms.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {
constexpr int kUsb = 5;
constexpr int kHttp = 5;

QJsonArray Scenario(int results, QList<QPair<int, QString>>& http) {
    QJsonArray units;
    const quint16 port = PickFreeTcpPort();
    for (int i = 1; i <= kUsb + kHttp; ++i) {
        QJsonObject unit{{"serial", i}, {"results", results}, {"kinetic", 0}};
        if (i <= kUsb) {
            unit["pace"] = 38400;
        } else {
            const QString address = QStringLiteral("127.0.0.%1:%2").arg(100 + i).arg(port);
            unit["usb"] = false;
            unit["http"] = address;
            http << qMakePair(i, address);
        }
        units << unit;
    }
    return units;
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) return 64;
    const QString build = QString::fromLocal8Bit(argv[1]);
    const int results = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 200;
    QTemporaryDir dir;
    QFile::copy(build + "/resources/Default.mdb", dir.filePath("Default.mdb"));
    QFile(dir.filePath("Default.mdb")).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
    qputenv("PQ47_TEST_BIN", build.toLocal8Bit());

    QList<QPair<int, QString>> http;
    CUnitSim sim;
    if (!sim.StartScenario({{"units", Scenario(results, http)}}, {}, 20000)) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(sim.Error()));
        return 2;
    }
    qputenv("PQ47_VIRTUAL_USB_DIR", sim.UsbDir().toLocal8Bit());
    CW32ScriptedPrompt prompt;
    CQ47Database db(dir.path() + "/");
    CQ47DatabaseTable& units = db.Table(TBL_UNITS);
    for (const auto& [serial, address] : http) {
        const int row = units.AddRecord(true, serial);
        units.SetValue(row, QStringLiteral("SerialNumber"), QString::asprintf("%06d", serial));
        units.SetValue(row, QStringLiteral("Connectivity"), QStringLiteral("1"));
        units.SetValue(row, QStringLiteral("Address"), address);
    }
    if (!db.SaveTable(units)) return 3;

    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = qMax(longest, now - last);
        last = now;
    });
    // The yardstick of the machine's own scheduling: the same loop with nothing to do for 3 s.
    clock.start();
    ticks.start(1);
    QEventLoop idle;
    QTimer::singleShot(3000, &idle, &QEventLoop::quit);
    idle.exec();
    ticks.stop();
    const qint64 idleLongest = longest;
    longest = 0;
    last = 0;
    bool ok = false;
    {
        CProgressDlg dialog(nullptr, true);
        CUnitComms comms(db, dialog);
        clock.restart();
        ticks.start(1);
        ok = comms.Run(&CUnitComms::SynchroniseUnits); // the window's event loop meanwhile
        ticks.stop();
    }
    const qint64 wall = clock.elapsed();
    int stored = 0;
    for (int i = 0; i < db.Table(TBL_RESULTS).GetRecordCount(); ++i)
        stored += db.Table(TBL_RESULTS).GetNumber(i, QStringLiteral("UID")) != 0 ? 1 : 0;
    std::printf("idle for 3 s: longest gap of the event loop %lld ms\n",
                static_cast<long long>(idleLongest));
    std::printf("%d paced USB + %d HTTP Units, %d results each: %s; wall %.2f s; longest gap "
                "of the window's event loop %lld ms; %d results stored\n",
                kUsb, kHttp, results, ok ? "completed" : "FAILED", wall / 1000.0,
                static_cast<long long>(longest), stored);
    return ok ? 0 : 1;
}
