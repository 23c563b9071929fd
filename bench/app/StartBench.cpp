// Start-up benchmark: runs the window program's start-up as pq47app does and, once the
// Results page's list has been painted, prints "start SECONDS PEAK-kB LINES MAIN SHOWN" and
// closes the window. The times count from the process's start as the kernel recorded it
// (/proc/self/stat), so loading the shared libraries is part of them: SECONDS up to the page
// drawn, MAIN up to the top of main, SHOWN up to the window shown (database read, pages built).
#include "app/gui/AppStart.h"
#include "app/gui/MainWindow.h"
#include "pages/PageView.h"
#include "platform/W32Wait.h"
#include "ui/list/Q47ListCtrl.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

namespace {
// Seconds since boot at which this process started.
double ProcessStart() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = stat.readAll();
    // The command name may hold spaces: the fields are counted after its closing bracket.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    constexpr int kStartTime = 22 - 3; // field 22 of the whole line, counted from field 3
    return fields.size() > kStartTime
               ? fields[kStartTime].toDouble() / static_cast<double>(sysconf(_SC_CLK_TCK))
               : -1;
}

double SinceBoot() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

long PeakKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Waits for the first paint of the list's viewport, then reports once the paint is over.
class PaintWatch : public QObject {
public:
    PaintWatch(CPQ47APPDlg& window, double mainAt)
        : m_window(window), m_mainAt(mainAt), m_shownAt(SinceBoot()) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_bSeen) {
            m_bSeen = true;
            QTimer::singleShot(0, &m_window, [this] { Report(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Report() {
        const double start = ProcessStart();
        const double elapsed = SinceBoot() - start;
        CPageView* results = m_window.Page(1014);
        std::printf("start %.3f %ld %d %.3f %.3f\n", elapsed, PeakKb(),
                    results->List().GetLineCount(), m_mainAt - start, m_shownAt - start);
        std::fflush(stdout);
        m_window.done(QDialog::Accepted);
    }

    CPQ47APPDlg& m_window;
    double m_mainAt;
    double m_shownAt;
    bool m_bSeen = false;
};
} // namespace

int main(int argc, char** argv) {
    const double mainAt = SinceBoot();
    QApplication app(argc, argv);
    W32CatchQuitSignals();
    CPQ47App start;
    std::unique_ptr<PaintWatch> watch;
    start.m_onWindow = [&watch, mainAt](CPQ47APPDlg& window) {
        watch = std::make_unique<PaintWatch>(window, mainAt);
        window.Page(1014)->List().viewport()->installEventFilter(watch.get());
    };
    return start.Run(QApplication::arguments());
}
