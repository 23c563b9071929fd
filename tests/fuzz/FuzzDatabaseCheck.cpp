// Bytes of any kind as a database file offered as a template or as a source to merge from: the
// checks never crash, never change the file, refuse with a sentence that names it, and a source
// they pass is refused for another program's code or an older database.
#include "db/Q47Database.h"
#include "db/SourceCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) std::abort();
    return file.readAll();
}

void CheckSource(const QString& path, int version, const QString& code, bool readable) {
    const QString problem = Q47SourceProblem(path, version, code);
    if (!readable && problem.isEmpty()) std::abort(); // not even a database, yet passed
    if (!problem.isEmpty() && !problem.contains(QDir::toNativeSeparators(path))) std::abort();
    if (!problem.isEmpty()) return;
    if (Q47SourceProblem(path, version, code + QLatin1Char('x')).isEmpty()) std::abort();
    if (Q47SourceProblem(path, 0, code).isEmpty()) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_database_check";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv); // the SQL driver is a plug-in
    static QTemporaryDir dir;
    if (!dir.isValid()) std::abort();
    const QString path = dir.filePath(QStringLiteral("offered.db"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        if (file.write(bytes) != bytes.size()) std::abort();
    }
    const CQ47TemplateInfo info = CQ47Database::InspectTemplate(path);
    if (info.m_bReadable && !info.Sound() && info.m_strProblem.trimmed().isEmpty()) std::abort();
    // Asked as the template itself knows it, and as a late version of a program with code "PQ".
    CheckSource(path, info.m_nVersion, info.m_strCode, info.m_bReadable);
    CheckSource(path, 9999999, QStringLiteral("PQ"), info.m_bReadable);
    if (ReadAll(path) != bytes) std::abort(); // a check only reads
    return 0;
}
