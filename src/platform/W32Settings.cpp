/*
 * Reads and writes single values under the "Settings/" group of a QSettings store named after the
 * company and application names held in CAppValues. A fresh QSettings is opened for each call.
 */
#include "platform/W32Settings.h"

#include "platform/AppValues.h"

#include <QSettings>

namespace {
QVariant Read(const char* key, const QVariant& fallback) {
    const CAppValues& app = CAppValues::Get();
    // The names are read again at each call, so LoadOemNames has to run before the first access
    // for an OEM build to use its own store.
    QSettings settings(app.m_strCompanyName, app.m_strAppName);
    return settings.value(QStringLiteral("Settings/") + key, fallback);
}

void Write(const char* key, const QVariant& value) {
    const CAppValues& app = CAppValues::Get();
    QSettings settings(app.m_strCompanyName, app.m_strAppName);
    settings.setValue(QStringLiteral("Settings/") + key, value);
}
} // namespace

QString CW32Settings::AppData() {
    return Read("AppData", QString()).toString();
}
QString CW32Settings::Database() {
    return Read("Database", QString()).toString();
}
QString CW32Settings::Version() {
    // A missing key gives "*", not an empty string.
    return Read("Version", QStringLiteral("*")).toString();
}
void CW32Settings::SetVersion(const QString& version) {
    Write("Version", version);
}
QByteArray CW32Settings::WindowPos() {
    return Read("WindowPos", QByteArray()).toByteArray();
}
void CW32Settings::SetWindowPos(const QByteArray& placement) {
    Write("WindowPos", placement);
}
QString CW32Settings::SaveFolder() {
    return Read("SaveFolder", QString()).toString();
}
void CW32Settings::SetSaveFolder(const QString& folder) {
    Write("SaveFolder", folder);
}
