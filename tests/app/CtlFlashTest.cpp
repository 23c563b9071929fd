// pq47ctl flash runs as a process against a boot-loader stand-in.
#include "app/CtlProcess.h"
#include "common/BootSim.h"
#include "common/HexText.h"
#include "common/TempDir.h"
#include "db/DbFixture.h"
#include "firmware/W32Download.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

namespace {
// Each test has its own folder holding two images, runs pq47ctl flash as a process against a
// CBootSim, and checks the exit status, the output and what the simulator recorded.
class CtlFlashTest : public ::testing::Test {
protected:
    void SetUp() override {
        QFile file(m_dir.Path("image.hex"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // image.hex holds two blocks with a gap between them: 5000 bytes at 0 and 300 bytes at
        // 0x20000. small.hex holds a single block of 1000 bytes at 0.
        file.write(HexText({{0, PatternBytes(5000, 1)}, {0x20000, PatternBytes(300, 2)}}));
        QFile small(m_dir.Path("small.hex"));
        ASSERT_TRUE(small.open(QIODevice::WriteOnly));
        small.write(HexText({{0, PatternBytes(1000, 3)}}));
    }

    // The process is a member rather than a local, so a test can read its output while it runs and
    // then call Finish.
    void StartProcess(const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", m_dir.Path());
        env.insert("XDG_CONFIG_HOME", m_dir.Path());
        m_process.setProcessEnvironment(env);
        // "flash" follows --data-dir here, so args carry only the flash options.
        m_process.start(CtlProgram(),
                        QStringList{"--data-dir", m_dir.Path("data"), "flash"} + args);
    }

    int Finish() {
        QString out;
        const int code = FinishCtl(m_process, &out, &m_strErr);
        // FinishCtl's output is appended, not assigned, so stdout read during the run stays in
        // front. m_strOut therefore grows across runs until a test clears it.
        m_strOut += out; // after what the test read while it ran
        return code;
    }

    int Run(const QStringList& args) {
        StartProcess(args);
        return Finish();
    }

    QString Image() const { return m_dir.Path("image.hex"); }
    QString Small() const { return m_dir.Path("small.hex"); }

    CTestDir m_dir;
    QProcess m_process;
    QString m_strOut, m_strErr;
};

TEST_F(CtlFlashTest, ProgramsThePartAndStartsIt) {
    CBootSim sim;
    ASSERT_TRUE(sim.Start("LPC1788")) << qPrintable(sim.Error());
    // The part name is given in lower case and must still be recognised.
    EXPECT_EQ(Run({"--device", "lpc1788", "--port", sim.Port(), Image(), "--no-reset-lines"}), 0)
        << qPrintable(m_strOut + m_strErr);
    EXPECT_TRUE(m_strOut.contains("Downloading successful.")) << qPrintable(m_strOut);
    EXPECT_TRUE(m_strOut.contains("] 100%")) << qPrintable(m_strOut);
    CW32Download expected;
    expected.SelectDeviceByName("LPC1788");
    ASSERT_TRUE(expected.LoadFirmwareFile(Image()));
    ASSERT_TRUE(sim.Dump());
    // The expected contents come from loading the same file through CW32Download for the same
    // part, and the whole flash must match them byte for byte.
    EXPECT_TRUE(sim.Flash() == QByteArray(reinterpret_cast<const char*>(expected.Image().data()),
                                          qsizetype(expected.Image().size())));
    // "RUN" in the simulator log shows the part was started after programming.
    EXPECT_TRUE(sim.Log().contains("RUN"));
}

TEST_F(CtlFlashTest, ExitStatusTellsWhatWentWrong) {
    CBootSim sim;
    // With the simulator's "erase@2" fault, the run must fail with status 1 and give the reason
    // after "FAILED:".
    ASSERT_TRUE(sim.Start("EFM8B31", {"--fault", "erase@2"})) << qPrintable(sim.Error());
    EXPECT_EQ(Run({"--device", "EFM8B31", "--port", sim.Port(), Small()}), 1);
    EXPECT_TRUE(m_strOut.contains("FAILED: Failed to erase program memory"))
        << qPrintable(m_strOut);

    const QString missing = m_dir.Path("no-such-port");
    // Status 2 is expected when the port or the image cannot be opened. 64 is expected for a
    // missing --device, an unknown part, or --baud, --crystal or --fast given for EFM8B31.
    const struct {
        QStringList args;
        int status;
    } cases[] = {
        {{"--device", "EFM8B31", "--port", missing, Small()}, 2},
        {{"--device", "EFM8B31", "--port", sim.Port(), m_dir.Path("none.hex")}, 2},
        {{"--port", sim.Port(), Small()}, 64},
        {{"--device", "Z80", "--port", sim.Port(), Small()}, 64},
        {{"--device", "EFM8B31", "--port", sim.Port(), Small(), "--baud", "9600"}, 64},
        {{"--device", "EFM8B31", "--port", sim.Port(), Small(), "--crystal"}, 64},
        {{"--device", "EFM8B31", "--port", sim.Port(), Small(), "--fast"}, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(' ')));
        EXPECT_EQ(Run(c.args), c.status) << qPrintable(m_strErr);
    }
}
// An image whose records disagree is refused before the part is touched, naming both records.
TEST_F(CtlFlashTest, OverlappingRecordsWithDifferentDataAreRefused) {
    QFile file(m_dir.Path("overlap.hex"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 4096 bytes of 0x55 from address 0 and 256 bytes of 0xAA at 0x800 cover the same addresses
    // with different values.
    file.write(HexText({{0, QByteArray(4096, 0x55)}, {0x800, QByteArray(256, char(0xAA))}}));
    file.close();
    CBootSim sim;
    ASSERT_TRUE(sim.Start("LPC1788")) << qPrintable(sim.Error());
    EXPECT_EQ(
        Run({"--device", "LPC1788", "--port", sim.Port(), file.fileName(), "--no-reset-lines"}), 2);
    EXPECT_TRUE(m_strErr.contains("IntelHex records at [0x00000800] (line 129) and "
                                  "[0x00000800] (line 257) overlap with different data"))
        << qPrintable(m_strOut + m_strErr);
    ASSERT_TRUE(sim.Dump());
    // The flash must still read as all 0xFF.
    EXPECT_EQ(sim.Flash(), QByteArray(sim.Flash().size(), char(0xFF)));
    EXPECT_EQ(sim.Log(), QStringList{"BYTES 0 0"}); // not a byte either way
}

// A port that cannot be one says why.
TEST_F(CtlFlashTest, PortThatCannotOpenSaysWhy) {
    QFile regular(m_dir.Path("regular"));
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.close();
    QDir().mkpath(m_dir.Path("folder"));
    // Each path must fail with status 2. A missing path gives the system's reason, while a regular
    // file, a directory and a device that is not a serial port each get the program's own wording.
    const struct {
        QString port;
        const char* reason;
    } cases[] = {
        {m_dir.Path("no-such-port"), "No such file or directory"},
        {regular.fileName(), "it is a regular file, not a serial port"},
        {m_dir.Path("folder"), "it is a directory, not a serial port"},
        {"/dev/null", "it is not a serial port"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.port));
        EXPECT_EQ(Run({"--device", "EFM8B31", "--port", c.port, Small()}), 2);
        EXPECT_TRUE(m_strErr.contains("pq47ctl flash: unable to open " + c.port + ": " + c.reason))
            << qPrintable(m_strErr);
    }
    // The regular file passed as a port must stay empty.
    EXPECT_EQ(QFile(regular.fileName()).size(), 0); // nothing written into it
}

// Ctrl+C (or SIGTERM) stops the download after the block in progress: block 0 is never
// written, the run ends saying who stopped it and in which stage, and the exit status says it
// failed.
TEST_F(CtlFlashTest, CtrlCAbortsTheDownload) {
    struct Case {
        const char* stage;
        QStringList sim;
    };
    // While the part is written, and while a part that never answers is still being reached.
    const Case cases[] = {{"Downloading new firmware...", {"--pace", "57600"}},
                          {"Initiating download...", {"--fault", "silent"}}};
    for (const Case& c : cases)
        for (const int signal : {SIGINT, SIGTERM}) {
            SCOPED_TRACE(std::string(c.stage) + " " + std::to_string(signal));
            // Finish appends to m_strOut, so it is cleared first; otherwise the previous round's
            // stage text would end the wait at once.
            m_strOut.clear();
            CBootSim sim;
            ASSERT_TRUE(sim.Start("LPC1788", c.sim)) << qPrintable(sim.Error());
            StartProcess(
                {"--device", "LPC1788", "--port", sim.Port(), Image(), "--no-reset-lines"});
            ASSERT_TRUE(m_process.waitForStarted());
            // Reads stdout until the stage's text appears, waiting up to 20 s for each chunk, and
            // stops if the process ends first.
            while (!m_strOut.contains(c.stage) && m_process.state() == QProcess::Running &&
                   m_process.waitForReadyRead(20000))
                m_strOut += QString::fromUtf8(m_process.readAllStandardOutput());
            ASSERT_TRUE(m_strOut.contains(c.stage)) << qPrintable(m_strOut);
            ::kill(pid_t(m_process.processId()), signal);
            EXPECT_EQ(Finish(), 1) << qPrintable(m_strOut + m_strErr);
            EXPECT_TRUE(m_strOut.contains(
                QStringLiteral("FAILED: Download aborted by user at \"%1\"").arg(c.stage)))
                << qPrintable(m_strOut);
            ASSERT_TRUE(sim.Dump());
            // The check that block 0 was never written is the absence of this entry from the
            // simulator's log.
            EXPECT_FALSE(sim.Log().contains("C 0 4096")) << qPrintable(sim.Log().join('\n'));
        }
}

// Each download, programmed or not, is in the audit trail of the data folder's database with
// the part, the port, the image's name and SHA-256, and the outcome.
TEST_F(CtlFlashTest, EachDownloadIsInTheAuditTrail) {
    // A failed open only marks the test failed and hashes empty data, so the comparison below then
    // fails as well.
    const auto sha = [](const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QString::fromLatin1(
            QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
    };
    CBootSim good, bad;
    ASSERT_TRUE(good.Start("LPC1788")) << qPrintable(good.Error());
    // One part programs and the other fails its erase, so both outcomes reach the trail.
    ASSERT_TRUE(bad.Start("EFM8B31", {"--fault", "erase@2"})) << qPrintable(bad.Error());
    EXPECT_EQ(Run({"--device", "LPC1788", "--port", good.Port(), Image(), "--no-reset-lines"}), 0)
        << qPrintable(m_strErr);
    EXPECT_EQ(Run({"--device", "EFM8B31", "--port", bad.Port(), Small()}), 1);
    // Rows come in Seq order and must be exactly these two. RecordKey holds the part and port.
    // NewValue holds the outcome, the image's file name without its folder, its SHA-256 in hex
    // and, for a failure, the reason.
    EXPECT_EQ(QueryColumn(m_dir.Path("data/Database.mdb"),
                          "SELECT RecordKey || '|' || NewValue FROM AuditTrail WHERE Action = "
                          "'firmware download' ORDER BY Seq"),
              QStringList({"LPC1788 on " + good.Port() + "|programmed with image.hex (SHA-256 " +
                               sha(Image()) + ")",
                           "EFM8B31 on " + bad.Port() + "|not programmed with small.hex (SHA-256 " +
                               sha(Small()) + "): Failed to erase program memory"}));
}

} // namespace
