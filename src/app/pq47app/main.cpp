#include "app/gui/AppStart.h"
#include "platform/W32Wait.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>
#include <memory>

int main(int argc, char** argv) {
    // Help, the version, a usage error and the merge need no display: without one, making the
    // window application aborts, so they run on a plain application.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    std::unique_ptr<QCoreApplication> app;
    if (CPQ47App::NeedsWindow(args))
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    W32CatchQuitSignals();
    return CPQ47App().Run(QCoreApplication::arguments());
}
