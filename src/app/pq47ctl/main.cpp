#include "app/CtlCommand.h"
#include "platform/W32Wait.h"

#include <QApplication>
#include <QCoreApplication>
#include <memory>

namespace {
// Whether the command draws pages: a report, or the audit trail exported to a PDF file.
bool DrawsPages(int argc, char** argv) {
    bool report = false, audit = false, pdf = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        report = report || arg == "report";
        audit = audit || arg == "audit";
        pdf = pdf || arg.toLower().endsWith(".pdf");
    }
    return report || (audit && pdf);
}

// Pages are drawn with fonts, and the reports' charts with widgets, always offscreen: pq47ctl
// opens no window and runs without a display. Other commands keep the lighter core application.
std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv) {
    if (!DrawsPages(argc, argv)) return std::make_unique<QCoreApplication>(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QApplication>(argc, argv);
}
} // namespace

int main(int argc, char** argv) {
    const std::unique_ptr<QCoreApplication> app = MakeApplication(argc, argv);
    W32CatchQuitSignals();
    return CtlMain(QCoreApplication::arguments());
}
