/*
 * Prints help and exits 0 for --help; exits 2 for bad options and 1 when the terminal cannot
 * start; otherwise runs the event loop.
 */
#include "BootSimApp.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // --help is honoured anywhere in the arguments, before any parsing.
    if (args.contains("--help")) {
        std::fputs(qPrintable(BootSimHelp()), stdout);
        return 0;
    }
    CBootSimApp::SConfig config;
    QString strError;
    if (!BootSimParse(args, &config, &strError)) {
        std::fprintf(stderr, "pq47-bootsim: %s\nTry --help.\n", qPrintable(strError));
        return 2;
    }
    CBootSimApp sim(std::move(config));
    if (!sim.Start(&strError)) {
        std::fprintf(stderr, "pq47-bootsim: %s\n", qPrintable(strError));
        return 1;
    }
    return app.exec();
}
