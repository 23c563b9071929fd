// pq47ctl export run as a process on a data folder of its own.
#include "app/CtlProcess.h"
#include "common/TempDir.h"
#include "db/DbFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
// Each test gets its own folder from CTestDir and runs pq47ctl as a separate process with that
// folder as its working directory. The helpers put rows into the database directly with ExecSql
// before a run and read the written files after it.
class CtlExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The database path is set only after this first run has made the file, so every helper
        // that writes rows through m_strDb depends on SetUp having succeeded.
        ASSERT_EQ(Run({"info"}), 0) << qPrintable(m_strErr); // creates Database.mdb
        m_strDb = m_dir.Path("data/Database.mdb");
    }

    // Starts pq47ctl; with a `shell` line, through sh, which runs the program as "$0" "$@";
    // `prefix` comes before sh (a command that runs the rest).
    void Launch(QProcess& p, const QStringList& args, const QString& dataDir = {},
                const QString& shell = {}, const QStringList& prefix = {}) {
        // Both XDG variables point into the test folder, so whatever the program keeps under them
        // stays inside this run's folder.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", m_dir.Path());
        env.insert("XDG_CONFIG_HOME", m_dir.Path());
        p.setProcessEnvironment(env);
        // Relative FILE arguments such as "out.csv" resolve against this folder, which is where
        // Read, WriteFile and Beside look.
        p.setWorkingDirectory(m_dir.Path());
        // --data-dir always comes before the command's own arguments, and an empty dataDir means
        // the folder's "data" subfolder.
        const QStringList all =
            QStringList{"--data-dir", dataDir.isEmpty() ? m_dir.Path("data") : dataDir} + args;
        if (shell.isEmpty()) {
            p.start(CtlProgram(), all);
            return;
        }
        // With prefix {"unshare", "-m"}, this starts unshare with the arguments -m, /bin/sh, -c,
        // the shell text, the program path and then every argument. sh -c takes the program path
        // as $0 and the rest as $@, so the shell text reaches the program only through "$0" "$@".
        const QStringList command = prefix + QStringList{"/bin/sh", "-c", shell, CtlProgram()};
        p.start(command[0], command.mid(1) + all);
    }

    int Run(const QStringList& args, const QString& dataDir = {}, const QString& shell = {},
            const QStringList& prefix = {}) {
        QProcess p;
        Launch(p, args, dataDir, shell, prefix);
        return FinishCtl(p, &m_strOut, &m_strErr);
    }

    void WriteFile(const QString& name, const QByteArray& bytes) {
        QFile file(m_dir.Path(name));
        // A failed ASSERT in a void helper ends only this helper; the test goes on but is already
        // marked failed.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Files of the test's folder whose names begin with `name`, the file itself aside: what a
    // write left beside it.
    QStringList Beside(const QString& name) {
        // The pattern matches any file whose name merely begins with `name`, such as a partial
        // write left behind. QDir::Files leaves out folders, and an empty list means the write
        // left nothing beside the file.
        QStringList found = QDir(m_dir.Path()).entryList({name + "*"}, QDir::Files);
        found.removeAll(name);
        return found;
    }

    // `count` Results rows with generated values, made by the database itself.
    void AddManyResults(int count) {
        // The recursive CTE counts i from 1 up to count and inserts one row per i in a single
        // statement, so even 300000 rows take one call. For count 3 the rows are R1 to R3 at "Sink
        // 1" to "Sink 3". The anchor SELECT 1 always runs, so a count of 0 still inserts one row.
        ExecSql(m_strDb, {QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                         "FROM n WHERE i < %1) INSERT INTO Results (UID, ResultID, "
                                         "Location, TimeDate, Status) SELECT i, 'R' || i, "
                                         "'Sink ' || (i % 97), '2503150800', '1' FROM n")
                              .arg(count)});
    }

    QByteArray Read(const QString& name) {
        QFile file(m_dir.Path(name));
        // A file that cannot be opened reads as "<missing>", so an expected empty file is not
        // mistaken for an absent one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Results rows: (UID, ResultID, Location, TimeDate, Status).
    void AddResults(const QList<QStringList>& rows) {
        QStringList sql;
        // Values go into the SQL text without escaping, so none may contain a single quote.
        // r.value(5) yields an empty KineticData for rows of five values.
        for (const QStringList& r : rows)
            sql << QStringLiteral("INSERT INTO Results (UID, ResultID, Location, TimeDate, Status, "
                                  "KineticData) VALUES (%1, '%2', '%3', '%4', '%5', '%6')")
                       .arg(r[0], r[1], r[2], r[3], r[4], r.value(5));
        ExecSql(m_strDb, sql);
    }

    void AddFilter(const QString& page, const QString& name, const QString& fields,
                   const QString& filtering, const QString& sorting) {
        // The first arg fills %1 with the next filter UID, starting at 1. The second fills %2 to
        // %6 in order, and since %4 appears twice, Titles equals Fields.
        ExecSql(m_strDb, {QStringLiteral("INSERT INTO Filters (UID, Page, Name, Fields, Titles, "
                                         "Filtering, Sorting) VALUES (%1, '%2', '%3', '%4', '%4', "
                                         "'%5', '%6')")
                              .arg(++m_nFilter)
                              .arg(page, name, fields, filtering, sorting)});
    }

    CTestDir m_dir;
    QString m_strDb, m_strOut, m_strErr;
    // Counts the filters added so far; each AddFilter takes the next value as its UID.
    int m_nFilter = 0;
};

TEST_F(CtlExportTest, DefaultViewWritesWhatExportAllDataWrites) {
    ExecSql(m_strDb, {"INSERT INTO Sites (UID, Name, Description, Locked) VALUES (5, 'North', "
                      "'=1+1', '0')"});
    EXPECT_EQ(Run({"export", "sites", "sites.txt"}), 0) << qPrintable(m_strErr);
    // Asking for sites.txt writes sites.csv. A "sep=," line comes first, every field is quoted,
    // lines end in CRLF, and the description "=1+1" is written with a leading apostrophe. The "All
    // Sites" row is present without being inserted here.
    EXPECT_EQ(Read("sites.csv"), "sep=,\r\n"
                                 "\"Site\",\"Description\",\"Notes\"\r\n"
                                 "\"All Sites\",\"Every operational site\",\"\"\r\n"
                                 "\"North\",\"'=1+1\",\"\"\r\n");
    // Stdout must name the full path of the file actually written, not the name given.
    EXPECT_TRUE(m_strOut.contains(m_dir.Path("sites.csv")));
}

TEST_F(CtlExportTest, SavedFilterIsAppliedAsThePageAppliesIt) {
    AddResults({{"1", "R1", "Sink", "2503150800", "1"},
                {"2", "R2", "Door", "2503160900", "3"},
                {"3", "R3", "Sink 2", "2503170000", "2"},
                {"4", "R4", "Sink", "2504010000", "1"}});
    // Filtering and Sorting hold one entry per field of Fields, separated by ';'. "sink" matches
    // R1, R3 and R4 whatever the case. The one-month range from 2503010000 then drops R4 at
    // 2504010000, and Location A-Z puts "Sink" before "Sink 2".
    AddFilter("Results", "March Sinks", "ResultID;Location;TimeDate;Status",
              ";Text_Contains_sink_;Date_Range_2503010000_+1 M;", ";A-Z;;Z-A");
    // The page and filter names differ in case from the stored ones and must still match.
    EXPECT_EQ(Run({"export", "RESULTS", "out.csv", "--filter", "march sinks"}), 0)
        << qPrintable(m_strErr);
    // TimeDate 2503150800 must read 15/03/2025 08:00, and Status values 1 and 2 must read Good and
    // Uncertain.
    EXPECT_EQ(Read("out.csv"), "sep=,\r\n"
                               "\"ResultID\",\"Location\",\"TimeDate\",\"Status\"\r\n"
                               "\"R1\",\"Sink\",\"15/03/2025 08:00\",\"Good\"\r\n"
                               "\"R3\",\"Sink 2\",\"17/03/2025 00:00\",\"Uncertain\"\r\n");
}

TEST_F(CtlExportTest, KineticLayoutKeepsTheFirst250Lines) {
    // There are 251 results, one more than the export keeps, and only R1 holds two kinetic values.
    QList<QStringList> rows;
    for (int i = 1; i <= 251; ++i)
        rows << QStringList{
            QString::number(i),    QStringLiteral("R%1").arg(i), "Sink", "2503150800", "1",
            i == 1 ? "1.5;2" : "7"};
    AddResults(rows);
    AddFilter("Results", "Short", "ResultID;KineticData", ";", ";");
    // "k" has no extension, so the output goes to k.csv; stderr must mention the limit of 250.
    EXPECT_EQ(Run({"export", "Results", "k", "--kinetic", "--filter", "Short"}), 0)
        << qPrintable(m_strErr);
    EXPECT_TRUE(m_strErr.contains("250")) << qPrintable(m_strErr);
    // Splitting on '\n' leaves each CRLF's '\r' at the end of a line and an empty last entry after
    // the final line break.
    const QList<QByteArray> lines = Read("k.csv").split('\n');
    ASSERT_EQ(lines.size(), 6); // sep, ResultID, Kinetic Data, 0, 1, and the end
    // The kinetic layout has one column per result, so "ResultID" plus 250 IDs make 251 cells and
    // 250 commas, and R251 is left out.
    EXPECT_EQ(lines[1].count(','), 250);
    EXPECT_TRUE(lines[1].startsWith("\"ResultID\",\"R1\",\"R2\","));
    EXPECT_TRUE(lines[1].endsWith(",\"R250\"\r"));
    // The "Kinetic Data" line gives each result's value count, 2 for R1 and 1 for the rest. The
    // lines below are indexed from 0, and index 1 is empty for every result with a single value.
    EXPECT_TRUE(lines[2].startsWith("\"Kinetic Data\",2,1,1,"));
    EXPECT_TRUE(lines[3].startsWith("0,1.5,7,7,"));
    EXPECT_TRUE(lines[4].startsWith("1,2,,,"));
}

TEST_F(CtlExportTest, FailuresAndUsage) {
    // "Ask" belongs to Results, but its Location condition holds "?". "Elsewhere" is saved for the
    // Users page, so looking it up on Results finds no filter of that name.
    AddFilter("Results", "Ask", "ResultID;Location", ";Text_Equals_?_", ";");
    AddFilter("Users", "Elsewhere", "ID", "", "");
    // Status 1 is a failure during the export and 64 a command line the program refuses; each
    // message only has to appear somewhere in stderr.
    struct Case {
        QStringList args;
        int status;
        const char* message;
    } cases[] = {
        {{"export", "Results", "a.csv", "--filter", "Ask"}, 1, "\"Location\""},
        {{"export", "Results", "a.csv", "--filter", "Elsewhere"}, 1, "no filter named"},
        {{"export", "Sites", "a.csv", "--kinetic"}, 1, "no kinetic data"},
        {{"export", "Sites", "missing/dir/a.csv"}, 1, "No such file or directory"},
        {{"export", "Nowhere", "a.csv"}, 64, "no page \"Nowhere\""},
        {{"export", "Sites"}, 64, "usage: pq47ctl [--data-dir DIR] export PAGE FILE"},
        {{"export", "Sites", "a.csv", "--bogus"}, 64, "usage:"},
        {{"export", "Sites", "a.csv", "--filter"}, 64, "usage:"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.args), c.status) << qPrintable(c.args.join(' '));
        EXPECT_TRUE(m_strErr.contains(c.message)) << qPrintable(m_strErr);
    }
    // No failing case, whatever its status, may leave a.csv in the folder.
    EXPECT_FALSE(QFile::exists(m_dir.Path("a.csv")));

    // A data folder that cannot exist: no database.
    QFile blocker(m_dir.Path("plain-file"));
    // "plain-file" is a regular file, so a data folder beneath it can never be created and no
    // database can be opened; that must exit with 2.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(Run({"export", "Sites", "a.csv"}, m_dir.Path("plain-file/data")), 2);
}
// link.csv and template.csv are symbolic links, and hard.csv is a second name for the database
// file itself. Each must be refused because of what it refers to, not because of its name.
TEST_F(CtlExportTest, NeverWritesOverTheDatabaseOrTheTemplate) {
    const QByteArray database = Read("data/Database.mdb"), tmpl = Read("data/Default.mdb");
    ASSERT_TRUE(QFile::link(m_strDb, m_dir.Path("link.csv")));
    ASSERT_TRUE(QFile::link(m_dir.Path("data/Default.mdb"), m_dir.Path("template.csv")));
    // ::link returns 0 on success.
    ASSERT_EQ(::link(QFile::encodeName(m_strDb).constData(),
                     QFile::encodeName(m_dir.Path("hard.csv")).constData()),
              0);
    const struct {
        const char* file;
        const char* what;
    } cases[] = {
        {"link.csv", "it is the database "},
        {"hard.csv", "it is the database "},
        {"template.csv", "it is the template database "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run({"export", "Results", c.file}), 1) << c.file;
        EXPECT_TRUE(m_strErr.contains(QString("Will not write over %1: %2").arg(c.file, c.what)))
            << qPrintable(m_strErr);
        // A refused export must leave no other file whose name starts with the target's name.
        EXPECT_EQ(Beside(c.file), QStringList());
    }
    // Byte-for-byte equality shows that neither database was written. link.csv must still be a
    // link, not replaced by a regular file.
    EXPECT_EQ(Read("data/Database.mdb"), database);
    EXPECT_EQ(Read("data/Default.mdb"), tmpl);
    EXPECT_TRUE(QFileInfo(m_dir.Path("link.csv")).isSymLink());
    // An ordinary export right after the refusals must still succeed.
    EXPECT_EQ(Run({"export", "Sites", "elsewhere.csv"}), 0) << qPrintable(m_strErr);
}

TEST_F(CtlExportTest, FailuresGiveTheSystemsReasonAndKeepTheOldFile) {
    // 500 rows make the output larger than the ulimit below allows.
    AddManyResults(500); // more than the size limit below
    WriteFile("old.csv", "old");
    // Exporting to "folder" gains the .csv extension and so meets this directory.
    ASSERT_TRUE(QDir(m_dir.Path()).mkdir("folder.csv"));
    // trap '' XFSZ makes the shell ignore SIGXFSZ, and exec passes that on to the program. Going
    // past ulimit -f 8 then makes the write fail with "File too large" instead of ending the
    // process by signal.
    const struct {
        const char* file;
        const char* shell;
        const char* reason;
    } cases[] = {
        {"folder", "", "Is a directory"},
        {"old.csv", "trap '' XFSZ; ulimit -f 8; exec \"$0\" \"$@\"", "File too large"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run({"export", "Results", c.file}, {}, c.shell), 1) << c.file;
        // The system's reason must be the last line, after a blank line, and the hint about the
        // file being open must not appear for these causes.
        EXPECT_TRUE(m_strErr.endsWith(QString("\n\n%1\n").arg(c.reason))) << qPrintable(m_strErr);
        EXPECT_FALSE(m_strErr.contains("might already be open")) << qPrintable(m_strErr);
    }
    // The old content must survive, and no partial file may remain beside it.
    EXPECT_EQ(Read("old.csv"), "old");
    EXPECT_EQ(Beside("old.csv"), QStringList());

    // A folder that cannot be written.
    ASSERT_TRUE(QDir(m_dir.Path()).mkdir("locked"));
    WriteFile("locked/old.csv", "old");
    // Only the folder loses write permission; locked/old.csv itself stays writable.
    QFile::setPermissions(m_dir.Path("locked"), QFile::ReadOwner | QFile::ExeOwner);
    const int status = Run({"export", "Results", "locked/old.csv"});
    // Permissions are restored before the skip and before any check, so the test folder can still
    // be removed afterwards.
    QFile::setPermissions(m_dir.Path("locked"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A process with effective user 0 is not bound by permission bits, so the write would succeed
    // and the checks below would not hold.
    if (::geteuid() == 0) GTEST_SKIP() << "running with rights over every folder";
    EXPECT_EQ(status, 1);
    EXPECT_EQ(Read("locked/old.csv"), "old");
    EXPECT_TRUE(m_strErr.endsWith("\n\nPermission denied\n")) << qPrintable(m_strErr);
}

// A full disk: a small file system of its own, mounted where only this run sees it.
TEST_F(CtlExportTest, AFullDiskIsSaidAndTheOldFileKept) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    AddManyResults(5000); // far more than the file system holds
    ASSERT_TRUE(QDir(m_dir.Path()).mkdir("small"));
    // The shell mounts a 64k tmpfs on "small", or exits with 99 if it cannot. It then puts "old"
    // in small/out.csv, runs the program, prints the file and the folder listing to stdout, and
    // exits with the program's status.
    const QString shell = "mount -t tmpfs -o size=64k tmpfs small || exit 99; echo old > "
                          "small/out.csv; \"$0\" \"$@\"; status=$?; cat small/out.csv; ls -a "
                          "small; exit $status";
    // unshare -m gives the run its own mount namespace, so the mount is seen only by this process
    // tree.
    const int status = Run({"export", "Results", "small/out.csv"}, {}, shell, {"unshare", "-m"});
    // 99 means the mount failed, and -1 is taken the same way, as no mount being possible here.
    if (status == 99 || status == -1) GTEST_SKIP() << "no mount: " << qPrintable(m_strErr);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(m_strErr.endsWith("\n\nNo space left on device\n")) << qPrintable(m_strErr);
    // cat prints "old" and ls -a lists only ".", ".." and out.csv, so the old file is intact and
    // nothing stays beside it. The program itself must print nothing to stdout.
    EXPECT_EQ(m_strOut, "old\n.\n..\nout.csv\n"); // the old file, and nothing beside it
}

TEST_F(CtlExportTest, LongTextsLeaveTheDatabaseWhole) {
    // A single field of 40000 characters.
    const QString notes = QString(40000, QLatin1Char('n'));
    ExecSql(m_strDb, {QStringLiteral("INSERT INTO Sites (UID, Name, Description, Notes, Locked) "
                                     "VALUES (5, 'North', '', '%1', '0')")
                          .arg(notes)});
    ASSERT_EQ(Run({"export", "Sites", "sites.csv"}), 0) << qPrintable(m_strErr);
    // The whole field must come through in the exported line.
    EXPECT_TRUE(Read("sites.csv").contains("\"North\",\"\",\"" + notes.toLatin1() + "\"\r\n"));
}

TEST_F(CtlExportTest, CountsLinesInWords) {
    // Zero and two take "lines" while one takes "line"; a fresh Sites page holds the single "All
    // Sites" row.
    const struct {
        const char* page;
        const char* said;
    } cases[] = {{"Results", "Exported 0 lines to "}, {"Sites", "Exported 1 line to "}};
    for (const auto& c : cases) {
        EXPECT_EQ(Run({"export", c.page, "out.csv"}), 0) << qPrintable(m_strErr);
        EXPECT_TRUE(m_strOut.startsWith(c.said)) << qPrintable(m_strOut);
    }
    AddResults({{"1", "R1", "Sink", "2503150800", "1"}, {"2", "R2", "Door", "2503160900", "3"}});
    EXPECT_EQ(Run({"export", "Results", "out.csv"}), 0) << qPrintable(m_strErr);
    EXPECT_TRUE(m_strOut.startsWith("Exported 2 lines to ")) << qPrintable(m_strOut);
}

TEST_F(CtlExportTest, AStopRequestLeavesTheOldFile) {
    // 300000 rows keep the export running long enough to be stopped part way.
    AddManyResults(300000);
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        // Each signal starts from the same old content.
        WriteFile("out.csv", "old");
        QProcess p;
        Launch(p, {"export", "Results", "out.csv"});
        ASSERT_TRUE(p.waitForStarted());
        // Once the new file has taken its first rows, most of them are still to come.
        bool writing = false;
        // Polls every 25 ms for up to 1200 rounds, about 30 seconds, until some file beside
        // out.csv holds data or the process ends.
        for (int i = 0; i < 1200 && !writing && p.state() == QProcess::Running; ++i) {
            for (const QString& name : Beside("out.csv"))
                writing = writing || QFileInfo(m_dir.Path(name)).size() > 0;
            if (!writing) QThread::msleep(25);
        }
        ASSERT_TRUE(writing);
        ::kill(pid_t(p.processId()), signal);
        // A stopped export must exit with 1, say only "Interrupted." on stderr, print nothing on
        // stdout, keep the old file and leave no partial one.
        EXPECT_EQ(FinishCtl(p, &m_strOut, &m_strErr), 1);
        EXPECT_EQ(m_strErr, "Interrupted.\n");
        EXPECT_EQ(m_strOut, "");
        EXPECT_EQ(Read("out.csv"), "old");
        EXPECT_EQ(Beside("out.csv"), QStringList());
    }
}
} // namespace
