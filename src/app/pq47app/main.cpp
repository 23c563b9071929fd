#include "app/gui/AppStart.h"
#include "platform/W32Wait.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    W32CatchQuitSignals();
    return CPQ47App().Run(QApplication::arguments());
}
