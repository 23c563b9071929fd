#pragma once
// The per-user settings store: QSettings with organisation = company name, application =
// application name, group "Settings".
#include <QByteArray>
#include <QString>

class CW32Settings {
public:
    // Data folder left by the installer; empty when absent.
    static QString AppData();
    // The database in use: empty for the data folder's file, else a PostgreSQL connection
    // target (a libpq URI or "service=NAME"; never a password).
    static QString Database();
    // Product version whose disclaimer was last accepted; "*" when absent.
    static QString Version();
    static void SetVersion(const QString& version);
    // The main window's last placement; empty when absent.
    static QByteArray WindowPos();
    static void SetWindowPos(const QByteArray& placement);
    // The folder of the file last chosen in a Save As; empty when absent.
    static QString SaveFolder();
    static void SetSaveFolder(const QString& folder);
};
