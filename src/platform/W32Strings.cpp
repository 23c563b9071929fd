/*
 * Loads the "id=text" table lazily on the first lookup, and again after W32SetStringTable points
 * it elsewhere.
 */
#include "platform/W32Strings.h"

#include <QFile>
#include <QHash>

namespace {
QString g_path = ":/strings/strings.txt";
QHash<int, QString> g_table;
bool g_loaded = false;

void Load() {
    g_table.clear();
    g_loaded = true;
    QFile file(g_path);
    // A missing file leaves an empty table that is still marked as loaded, so every lookup fails
    // without retrying.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const qsizetype equals = line.indexOf('=');
        // The text keeps everything after the first '=', so "7=a=b" gives "a=b".
        if (line.startsWith('#') || equals <= 0) continue;
        bool ok = false;
        const int id = line.left(equals).trimmed().toInt(&ok);
        if (ok) g_table.insert(id, line.mid(equals + 1));
    }
}
} // namespace

void W32SetStringTable(const QString& path) {
    g_path = path.isEmpty() ? ":/strings/strings.txt" : path;
    g_loaded = false;
}

bool W32LoadString(int id, QString& text) {
    if (!g_loaded) Load();
    const auto found = g_table.constFind(id);
    if (found == g_table.constEnd()) return false;
    text = *found;
    return true;
}
