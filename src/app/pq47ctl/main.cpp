#include "app/CtlCommand.h"
#include "platform/W32Wait.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    W32CatchQuitSignals();
    return CtlMain(QCoreApplication::arguments());
}
