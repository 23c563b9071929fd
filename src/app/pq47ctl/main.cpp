#include "app/CtlCommand.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return CtlMain(QCoreApplication::arguments());
}
