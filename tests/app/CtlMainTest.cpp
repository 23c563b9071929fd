// pq47ctl's own options as a process: --version, and a --help that fits a terminal.
#include "app/CtlProcess.h"
#include "common/TempDir.h"
#include "platform/W32Version.h"

#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
// Each test gets its own temporary folder in m_dir, and every run started through Run() sees it as
// both XDG_RUNTIME_DIR and XDG_CONFIG_HOME.
class CtlMainTest : public ::testing::Test {
protected:
    // Returns FinishCtl's result: the exit code, or -1 when the process crashed or was killed.
    // Both output strings are overwritten, so they always hold the latest run only.
    int Run(const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", m_dir.Path());
        env.insert("XDG_CONFIG_HOME", m_dir.Path("config"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(CtlProgram(), args);
        return FinishCtl(p, &m_strOut, &m_strErr);
    }
    CTestDir m_dir;
    QString m_strOut, m_strErr;
};
} // namespace

TEST_F(CtlMainTest, VersionNamesTheProgram) {
    // The second argument list checks that --version still answers, with nothing on stderr, when
    // another option comes before it.
    for (const QStringList& args : {QStringList{"--version"}, {"--yes", "--version"}}) {
        SCOPED_TRACE(qPrintable(args.join(' ')));
        EXPECT_EQ(Run(args), 0) << qPrintable(m_strErr);
        EXPECT_EQ(m_strOut, "pq47ctl " + W32ProductVersion() + "\n");
        EXPECT_EQ(m_strErr, "");
    }
    // A misspelt option is a usage error with status 64, and the message quotes the option exactly
    // as it was typed.
    EXPECT_EQ(Run({"--versions"}), 64);
    EXPECT_TRUE(m_strErr.startsWith("pq47ctl: unknown option --versions")) << qPrintable(m_strErr);
}

TEST_F(CtlMainTest, HelpFitsEightyColumnsAndExplainsEveryOption) {
    ASSERT_EQ(Run({"--help"}), 0) << qPrintable(m_strErr);
    // Splitting on '\n' leaves an empty last element after the final newline; it passes both
    // checks, so no special case is needed.
    const QStringList lines = m_strOut.split('\n');
    for (const QString& line : lines) {
        EXPECT_LE(line.size(), 80) << qPrintable(line);
        EXPECT_FALSE(line.endsWith(' ') || line.endsWith('\t')) << '"' << qPrintable(line) << '"';
    }
    // Each option on a line of its own with its explanation beside it.
    for (const char* option :
         {"--data-dir DIR", "--database TARGET", "--yes", "--help", "--version"}) {
        // Matches a line of two spaces, the option text with its regex characters escaped, at
        // least one space, then a word character. The explanation must therefore sit on the
        // option's own line, not on the line below.
        const QRegularExpression explained("^  " + QRegularExpression::escape(option) + " +\\w+");
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
            return explained.match(line).hasMatch();
        })) << option;
    }
    // The data folder option says what it replaces.
    const QString joined = m_strOut.simplified();
    // joined is simplified, so runs of spaces and newlines are single spaces. A phrase that --help
    // wraps over two lines still matches.
    EXPECT_TRUE(joined.contains("--data-dir DIR the data folder to work in")) << qPrintable(joined);
    EXPECT_TRUE(joined.contains("instead of the one the settings name")) << qPrintable(joined);
    // Every command, its whole usage kept when wrapped; the one rule of exit statuses.
    for (const char* command : {"info", "dbmerge", "units", "sync", "time-sync", "screenshot",
                                "barcode", "flash", "export", "db"})
        EXPECT_TRUE(lines.contains(QString("  ") + command) ||
                    std::any_of(lines.begin(), lines.end(),
                                [&](const QString& line) {
                                    // A command passes if it stands alone on its line, with its
                                    // usage wrapped below, or if it is followed by a space. The
                                    // space stops "  db" from matching the "  dbmerge" line.
                                    return line.startsWith(QString("  ") + command + ' ');
                                }))
            << command;
    // Checked on the simplified text, so these four bracketed options must stay in this order even
    // when the usage line wraps.
    EXPECT_TRUE(joined.contains("[--no-reset-lines] [--swap-lines] [--invert-reset] "
                                "[--invert-boot]"))
        << qPrintable(joined);
    // Status 2 is the one exit status whose reasons --help must spell out.
    EXPECT_TRUE(joined.contains("2 could not start (the database cannot be used, no Unit "
                                "connected)"))
        << qPrintable(joined);
}
