#include "firmware/W32Download.h"

#include "common/BootSim.h"
#include "common/HexText.h"
#include "common/RecordingProgress.h"
#include "common/TempDir.h"
#include "platform/W32Prompt.h"
#include "unit/link/W32Comms.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
// Stops the download once the bar has reached a position.
class CAbortingProgress : public CRecordingProgress {
public:
    void SetPos(int bar, int pos) override {
        CRecordingProgress::SetPos(bar, pos);
        if (bar == 0 && m_pLoader && m_nAbortAt > 0 && pos >= m_nAbortAt) m_pLoader->Abort();
    }
    CW32Download* m_pLoader = nullptr;
    int m_nAbortAt = 0;
};

using Chunks = QMap<int, QByteArray>;

// One download: a stand-in, the loader, its port and its report.
struct CDownloadRun {
    // Starts the stand-in, loads the image and runs the download; the loader's result.
    QString Program(const QString& device, const Chunks& chunks, const QStringList& simArgs = {},
                    bool bResetLines = false, bool bSecure = false) {
        if (!m_sim.Start(device, simArgs)) {
            ADD_FAILURE() << qPrintable(m_sim.Error());
            return QStringLiteral("no stand-in");
        }
        EXPECT_TRUE(Load(device, chunks)) << qPrintable(m_loader.ErrorText());
        m_loader.SetOptions(0, bResetLines, false, false, false, false);
        m_loader.SetProgress(&m_progress, 0);
        m_loader.SetStatus(&m_progress, 1);
        m_progress.m_pLoader = &m_loader;
        EXPECT_TRUE(m_port.SetupComm(m_sim.Port(), m_loader.Device().m_rates.last(), 4096, 32768));
        return m_loader.Download(m_port, 0, bSecure);
    }

    bool Load(const QString& device, const Chunks& chunks) {
        if (!m_loader.SelectDeviceByName(device)) return false;
        QFile file(m_dir.Path("image.hex"));
        if (!file.open(QIODevice::WriteOnly)) return false;
        file.write(HexText(chunks));
        file.close();
        return m_loader.LoadFirmwareFile(file.fileName());
    }

    // The loader's image as the flash must hold it.
    QByteArray Expected() const {
        const QByteArray image(reinterpret_cast<const char*>(m_loader.Image().data()),
                               qsizetype(m_loader.Image().size()));
        return image.leftJustified(m_loader.Device().m_nFlash, char(0xFF));
    }

    QStringList LogLines(const QString& prefix) const {
        QStringList lines;
        for (const QString& line : m_sim.Log())
            if (line.startsWith(prefix)) lines << line;
        return lines;
    }

    CTestDir m_dir;
    CBootSim m_sim;
    CW32Download m_loader;
    CW32Comms m_port;
    CAbortingProgress m_progress;
};

// Every row programs its stand-in: the flash equals the image byte for byte, blank stretches
// included, and the program is started. Some rows run the reset sequence: a pseudo-terminal has
// no modem lines, and that is no failure.
class EveryDevice : public ::testing::TestWithParam<int> {};

TEST_P(EveryDevice, FlashEqualsTheImage) {
    const SW32Device& device = W32Devices()[GetParam()];
    const int flash = device.m_nFlash;
    CDownloadRun run;
    const QString result = run.Program(device.m_strName,
                                       {{0, PatternBytes(300, GetParam())},
                                        {flash / 2 - 10, PatternBytes(200, 7)},
                                        {flash - 64, PatternBytes(64, 3)}},
                                       {}, GetParam() % 4 == 0);
    EXPECT_TRUE(result.isNull()) << qPrintable(result);
    if (device.IsLpc()) {
        EXPECT_TRUE(run.m_loader.SendText(run.m_port, "G 0 T\n", "", 500));
    }
    ASSERT_TRUE(run.m_sim.Dump()) << qPrintable(run.m_sim.Error());
    EXPECT_TRUE(run.m_sim.Flash() == run.Expected());
    EXPECT_TRUE(run.m_sim.Log().contains("RUN")) << qPrintable(run.m_sim.Log().join('\n'));
    EXPECT_EQ(run.m_progress.m_lines[1].value(run.m_progress.m_lines[1].size() - 1),
              "Downloading successful.");
}

INSTANTIATE_TEST_SUITE_P(Rows, EveryDevice, ::testing::Range(0, 16),
                         [](const ::testing::TestParamInfo<int>& info) {
                             QString name = W32Devices()[info.param].m_strName;
                             name.remove(QRegularExpression("[^A-Za-z0-9]"));
                             return name.toStdString();
                         });

// The "W" command names whole lines (a multiple of four), the checksum follows every twentieth
// and the last line, blank blocks are not sent, and block 0 is copied last.
TEST(LpcDownload, BlocksLinesAndChecksums) {
    struct {
        const char* device;
        int block;
        const char* write;
        QStringList sums;
    } cases[] = {
        {"LPC1788", 4096, "W 268435968 4140", {"SUM 20", "SUM 40", "SUM 60", "SUM 80", "SUM 92"}},
        {"LPC1224", 1024, "W 268436224 1080", {"SUM 20", "SUM 24"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        CDownloadRun run;
        const int block = c.block;
        const QString result =
            run.Program(c.device, {{0, PatternBytes(16, 1)}, {5 * block, PatternBytes(block, 2)}});
        ASSERT_TRUE(result.isNull()) << qPrintable(result);
        ASSERT_TRUE(run.m_sim.Dump());
        EXPECT_EQ(run.LogLines("W "), QStringList({c.write, c.write}));
        EXPECT_EQ(run.LogLines("SUM ").mid(0, c.sums.size()), c.sums);
        EXPECT_EQ(run.LogLines("C "),
                  QStringList({QStringLiteral("C %1 %2").arg(5 * block).arg(block),
                               QStringLiteral("C 0 %1").arg(block)}));
        EXPECT_TRUE(run.m_sim.Flash() == run.Expected());
    }
}

// Each refusal of the loader ends with its own text; nothing is retried.
TEST(DownloadFailures, EachFaultGivesItsText) {
    const QString initiate = CW32Download::InitiateFailure();
    const QString mismatch = CW32Download::DeviceMismatch();
    const QString failed = CW32Download::DownloadFailure();
    const QString unlock = QStringLiteral("Failed to unlock program memory");
    const QString erase = QStringLiteral("Failed to erase program memory");
    const QString restart = QStringLiteral("Failed to restart microcontroller");
    const struct {
        const char* device;
        QStringList args;
        QString text;
    } cases[] = {
        {"LPC1313", {"--fault", "silent"}, initiate},
        {"LPC1313", {"--fault", "identity"}, mismatch},
        {"LPC1313", {"--fault", "unlock"}, initiate},
        {"LPC1313", {"--fault", "erase"}, failed},
        // The chip answers "10" here: an answer that merely contains "0" is no success.
        {"LPC1313", {"--fault", "block@2"}, failed},
        {"LPC1313", {"--fault", "checksum@3"}, failed},
        {"LPC1313", {"--drop-byte", "300"}, failed},
        {"ADuC814", {"--fault", "silent"}, initiate},
        {"ADuC814", {"--fault", "identity"}, mismatch},
        {"ADuC814", {"--fault", "erase"}, erase},
        {"ADuC814", {"--fault", "block@2"}, failed},
        {"ADuC814", {"--drop-byte", "60"}, failed},
        {"ADuC814", {"--fault", "restart"}, restart},
        {"ADuC7061", {"--fault", "identity"}, mismatch},
        {"ADuC7061", {"--fault", "restart"}, restart},
        {"EFM8B31", {"--fault", "identity"}, mismatch},
        {"EFM8B31", {"--fault", "unlock"}, unlock},
        {"EFM8B31", {"--fault", "erase@3"}, erase},
        {"EFM8B31", {"--fault", "block@4"}, failed},
        {"EFM8B31", {"--fault", "verify"}, failed},
        {"EFM8B31", {"--fault", "restart"}, restart},
        {"C8051F396 (C2BUS)",
         {"--fault", "silent"},
         QStringLiteral("Failed to detect C2BUS programming interface")},
        {"C8051F396 (C2BUS)", {"--fault", "identity"}, mismatch},
        {"C8051F396 (C2BUS)", {"--fault", "unlock"}, unlock},
        {"C8051F396 (C2BUS)", {"--fault", "erase"}, erase},
        {"C8051F531 (C2BUS)", {"--fault", "block@5"}, failed},
        {"C8051F531 (C2BUS)", {"--fault", "verify@2"}, failed},
        {"C8051F531 (C2BUS)", {"--drop-byte", "200"}, failed},
        {"EFM8B31 (C2BUS)", {"--fault", "restart"}, restart},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(QString(c.device) + " " + c.args.join(' ')));
        CDownloadRun run;
        const QString result = run.Program(
            c.device, {{0, PatternBytes(600, 5)}, {0x1000, PatternBytes(4096, 6)}}, c.args);
        EXPECT_EQ(result, c.text);
        EXPECT_EQ(run.m_progress.m_lines[1].value(run.m_progress.m_lines[1].size() - 1),
                  "Downloading failed!");
    }
}

// The secure flag locks the flash after programming; without it nothing is locked.
TEST(DownloadSecure, LocksOnlyWhenAsked) {
    for (const char* device : {"C8051F531 (C2BUS)", "ADuC848"}) {
        for (bool bSecure : {false, true}) {
            SCOPED_TRACE(qPrintable(QString(device) + (bSecure ? " secure" : "")));
            CDownloadRun run;
            const QString result =
                run.Program(device, {{0, PatternBytes(100, 1)}}, {}, false, bSecure);
            ASSERT_TRUE(result.isNull()) << qPrintable(result);
            ASSERT_TRUE(run.m_sim.Dump());
            const bool bLocked = !run.LogLines("SECURE").isEmpty() || !run.LogLines("S ").isEmpty();
            EXPECT_EQ(bLocked, bSecure);
        }
    }
}

// An abort request is honoured after the block in progress: what was written stays, block 0
// of an LPC image is never written, and the result says who stopped it and in which stage.
TEST(DownloadAbort, StopsAfterTheBlock) {
    const struct {
        const char* device;
        int abortAt;
        const char* written;
    } cases[] = {{"LPC1313", 2, "C "}, {"EFM8B31", 256, "W "}, {"ADuC845", 32, "W "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        CDownloadRun run;
        run.m_progress.m_nAbortAt = c.abortAt;
        const QString result = run.Program(c.device, {{0, PatternBytes(0x3000, 9)}});
        const QStringList& lines = run.m_progress.m_lines[1];
        const qsizetype aborting = lines.indexOf("Aborting...");
        ASSERT_GT(aborting, 0);
        EXPECT_EQ(result.section('\n', 0, 0),
                  QString("Download aborted by user at \"%1\"").arg(lines[aborting - 1]));
        ASSERT_TRUE(run.m_sim.Dump());
        EXPECT_EQ(run.LogLines(c.written).size(), 2) << qPrintable(run.m_sim.Log().join('\n'));
        EXPECT_FALSE(run.m_sim.Log().contains("C 0 4096"));
        EXPECT_FALSE(run.m_sim.Log().contains("RUN"));
    }
}

TEST(DownloadPort, ClosedPortIsRefused) {
    CW32Download loader;
    CW32Comms port;
    EXPECT_EQ(loader.Download(port, 0, false), "Port not open");
}

// The LPC boot loader runs a program only when its eight vector words add up to 0; the loader
// makes them so (word 7 on Cortex-M parts, word 5 on ARM7 parts), and other families keep the
// image as it is.
TEST(DownloadImage, VectorChecksumByFamily) {
    const struct {
        const char* device;
        int offset;
    } cases[] = {{"LPC1788", 28}, {"LPC2148", 20}, {"ADuC7061", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        CDownloadRun run;
        const QByteArray vectors = PatternBytes(32, 4);
        ASSERT_TRUE(run.Load(c.device, {{0, vectors}}));
        const auto& image = run.m_loader.Image();
        quint32 sum = 0;
        for (int i = 0; i < 32; i += 4)
            sum += quint32(image[i]) | quint32(image[i + 1]) << 8 | quint32(image[i + 2]) << 16 |
                   quint32(image[i + 3]) << 24;
        for (int i = 0; i < 32; ++i)
            if (c.offset < 0 || i / 4 != c.offset / 4) {
                EXPECT_EQ(image[i], quint8(vectors[i])) << i;
            }
        if (c.offset >= 0) {
            EXPECT_EQ(sum, 0u);
        }
        EXPECT_EQ(image.size(), size_t(run.m_loader.Device().m_nFlash));
    }
}

// A damaged image is refused, and the person at the screen is told why.
TEST(DownloadImage, DamagedFileIsShownAndRefused) {
    CW32ScriptedPrompt prompt;
    CTestDir dir;
    QFile file(dir.Path("bad.hex"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(":020000000102FA\n:00000001FF\n"); // checksum byte off by one
    file.close();
    CW32Download loader;
    ASSERT_TRUE(loader.SelectDeviceByName("lpc1788"));
    EXPECT_FALSE(loader.LoadFirmwareFile(file.fileName()));
    ASSERT_EQ(prompt.m_asked.size(), 1);
    EXPECT_EQ(prompt.m_asked[0].text, loader.ErrorText());
    EXPECT_FALSE(loader.SelectDeviceByName("LPC9999"));
}
} // namespace
