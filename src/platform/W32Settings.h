#pragma once
// The per-user settings store: QSettings with organisation = company name, application =
// application name, group "Settings".
#include <QByteArray>
#include <QString>

class CW32Settings {
public:
    // Data folder left by the installer; empty when absent.
    static QString AppData();
    // Product version whose disclaimer was last accepted; "*" when absent.
    static QString Version();
    static void SetVersion(const QString& version);
    // The main window's last placement; empty when absent.
    static QByteArray WindowPos();
    static void SetWindowPos(const QByteArray& placement);
};
