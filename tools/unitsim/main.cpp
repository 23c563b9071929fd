#include "Q47SimApp.h"

#include <QCoreApplication>
#include <cstdio>

// Parses the arguments, then either prints help or starts the simulator and runs the Qt event
// loop.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    SQ47SimConfig config;
    bool bHelp = false;
    QString strError;
    // Exit code 2 means bad arguments and 0 means help was shown. Code 1 means the start failed,
    // and the simulator is shut down with false before exiting. Otherwise the event loop's result
    // is returned after Shutdown().
    if (!Q47Sim::ParseCommandLine(app.arguments(), &config, &bHelp, &strError)) {
        std::fprintf(stderr, "pq47-unitsim: %s\nTry --help.\n", qPrintable(strError));
        return 2;
    }
    if (bHelp) {
        std::fputs(qPrintable(Q47Sim::HelpText()), stdout);
        return 0;
    }
    CQ47SimApp sim(std::move(config));
    if (!sim.Start(&strError)) {
        std::fprintf(stderr, "pq47-unitsim: %s\n", qPrintable(strError));
        sim.Shutdown(false);
        return 1;
    }
    const int nResult = app.exec();
    sim.Shutdown();
    return nResult;
}
