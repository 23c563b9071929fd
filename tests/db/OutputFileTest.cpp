// Files the program writes for the person: never over its own files, whole or not at all, and
// a failure says the system's reason.
#include "db/OutputFile.h"
#include "common/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QByteArray Read(const QString& path) {
    // A missing file reads as "<missing>", so it never equals content a test expects.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Writes `bytes` through an OutputFile; the reason of the refusal or failure, empty when done.
QString WriteOutput(const QString& target, const QByteArray& bytes) {
    // A target refused at construction shows as Ok() false. The bytes then go through Device(),
    // and only Commit puts them in place.
    OutputFile out(target);
    if (!out.Ok()) return out.ErrorString();
    if (out.Device()->write(bytes) != bytes.size()) return out.Device()->errorString();
    return out.Commit() ? QString() : out.ErrorString();
}

// Files in the folder, links aside, other than the given ones: staged files left behind.
QStringList Others(const CTestDir& dir, const QStringList& known) {
    QStringList others =
        QDir(dir.Path()).entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : known)
        others.removeAll(name);
    return others;
}

mode_t Mode(const QString& path) {
    struct stat info {};
    // A failed stat gives 0.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The database is reached by its own name, a link, a chain of links and a hard link; the template
// through a link; and a file this process holds open, directly and through a link. Every refusal
// begins "Will not write over <target>: ".
TEST(OutputFile, NeverWritesOverTheProgramsOwnOrOpenFiles) {
    CTestDir dir;
    const QString db = dir.Path("Database.mdb"), tmpl = dir.Path("Default.mdb");
    WriteFile(db, "database bytes");
    WriteFile(tmpl, "template bytes");
    WriteFile(dir.Path("held.txt"), "held bytes");
    GuardFile(db, "the database");
    GuardFile(tmpl, "the template database");
    ASSERT_TRUE(QFile::link(db, dir.Path("link.csv")));
    ASSERT_TRUE(QFile::link(dir.Path("link.csv"), dir.Path("link-to-link.csv")));
    ASSERT_TRUE(QFile::link(tmpl, dir.Path("template.png")));
    ASSERT_EQ(::link(QFile::encodeName(db).constData(), QFile::encodeName(dir.Path("hard.csv"))),
              0);
    QFile held(dir.Path("held.txt"));
    // An open QFile in this same process is enough for the refusal "this program has it open".
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    ASSERT_TRUE(QFile::link(dir.Path("held.txt"), dir.Path("held-link.csv")));

    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"Database.mdb", "it is the database "},          {"link.csv", "it is the database "},
        {"link-to-link.csv", "it is the database "},      {"hard.csv", "it is the database "},
        {"template.png", "it is the template database "}, {"held.txt", "this program has it open"},
        {"held-link.csv", "this program has it open"},
    };
    for (const auto& c : cases) {
        const QString target = dir.Path(c.name);
        const QString reason = WriteOutput(target, "new bytes");
        EXPECT_TRUE(reason.startsWith("Will not write over " + target + ": " + c.reason))
            << qPrintable(reason);
    }
    EXPECT_EQ(Read(db), "database bytes");
    EXPECT_EQ(Read(tmpl), "template bytes");
    EXPECT_EQ(Read(dir.Path("held.txt")), "held bytes");
    EXPECT_TRUE(QFileInfo(dir.Path("link.csv")).isSymLink());
    EXPECT_EQ(Others(dir, {"Database.mdb", "Default.mdb", "held.txt", "hard.csv"}), QStringList());

    // Once closed, the file is the person's to replace.
    held.close();
    // Once held.txt is closed, writing through the link replaces held.txt itself.
    EXPECT_EQ(WriteOutput(dir.Path("held-link.csv"), "new bytes"), QString());
    EXPECT_EQ(Read(dir.Path("held.txt")), "new bytes");
}

TEST(OutputFile, ReplacesWholeAtCommitAndKeepsLinksAndModes) {
    CTestDir dir;
    const QString target = dir.Path("out.csv");
    WriteFile(target, "old");
    // Owner read/write plus group read is mode 0640, the mode the commit must keep.
    ASSERT_TRUE(
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    {
        OutputFile out(target);
        ASSERT_TRUE(out.Ok()) << qPrintable(out.ErrorString());
        ASSERT_EQ(out.Device()->write("new content"), 11);
        EXPECT_EQ(Read(target), "old"); // nothing seen before the commit
        EXPECT_EQ(Others(dir, {"out.csv"}).size(), 1);
    } // dropped: the old file stays, the staged one goes
    EXPECT_EQ(Read(target), "old");
    EXPECT_EQ(Others(dir, {"out.csv"}), QStringList());

    EXPECT_EQ(WriteOutput(target, "new content"), QString());
    EXPECT_EQ(Read(target), "new content");
    EXPECT_EQ(Mode(target), mode_t(0640));

    // A new file is made as any program makes one; through a link, the linked file is written.
    const mode_t mask = ::umask(022);
    EXPECT_EQ(WriteOutput(dir.Path("fresh.csv"), "fresh"), QString());
    ::umask(mask);
    EXPECT_EQ(Mode(dir.Path("fresh.csv")), mode_t(0644));
    ASSERT_TRUE(QFile::link(target, dir.Path("link.csv")));
    EXPECT_EQ(WriteOutput(dir.Path("link.csv"), "through the link"), QString());
    EXPECT_TRUE(QFileInfo(dir.Path("link.csv")).isSymLink());
    EXPECT_EQ(Read(target), "through the link");
    EXPECT_EQ(Others(dir, {"out.csv", "fresh.csv"}), QStringList());
}

TEST(OutputFile, FailuresGiveTheSystemsReason) {
    CTestDir dir;
    ASSERT_TRUE(QDir(dir.Path()).mkdir("folder.csv"));
    EXPECT_EQ(WriteOutput(dir.Path("folder.csv"), "x"), "Is a directory");
    EXPECT_EQ(WriteOutput(dir.Path("missing/x.csv"), "x"), "No such file or directory");

    // A write that the system refuses part-way ("File too large" under a file size limit).
    const QString target = dir.Path("limited.csv");
    WriteFile(target, "old");
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // SIGXFSZ is ignored so that passing the 4096-byte limit makes the 10000-byte write fail with
    // "File too large" instead of ending the process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const QString reason = WriteOutput(target, QByteArray(10000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(reason, "File too large");
    EXPECT_EQ(Read(target), "old");
    EXPECT_EQ(Others(dir, {"limited.csv"}), QStringList());

    // A folder that cannot be written.
    ASSERT_TRUE(QFile::setPermissions(dir.Path(), QFile::ReadOwner | QFile::ExeOwner));
    const bool rights = QFileInfo(dir.Path()).isWritable() || ::geteuid() == 0;
    const QString denied = WriteOutput(target, "x");
    // Write permission is restored before any skip so the folder can still be cleaned up; root, or
    // a folder still writable, cannot show the refusal.
    QFile::setPermissions(dir.Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (rights) GTEST_SKIP() << "running with rights over every folder";
    EXPECT_EQ(denied, "Permission denied");
    EXPECT_EQ(Read(target), "old");
}
} // namespace
