#include "app/CtlCommand.h"
#include "platform/W32Wait.h"

#include <QApplication>
#include <QCoreApplication>
#include <cstring>
#include <memory>

namespace {
// The reports draw their charts with widgets, always offscreen: pq47ctl opens no window and
// runs without a display. Other commands keep the lighter core application.
std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv) {
    bool report = false;
    for (int i = 1; i < argc; ++i)
        report = report || std::strcmp(argv[i], "report") == 0;
    if (!report) return std::make_unique<QCoreApplication>(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QApplication>(argc, argv);
}
} // namespace

int main(int argc, char** argv) {
    const std::unique_ptr<QCoreApplication> app = MakeApplication(argc, argv);
    W32CatchQuitSignals();
    return CtlMain(QCoreApplication::arguments());
}
