// pq47ctl's Unit commands run as a process against the simulator, each run with its own data
// folder, virtual-bridge folder and runtime folder.
#include "app/CtlFixture.h"

#include <QDateTime>
#include <QImage>
#include <QRegularExpression>

// The units command prints one line per Unit: its transport, its name, then the Wi-Fi Unit's
// address or a dash for the USB Unit.
TEST_F(CtlUnitsTest, UnitsListsUsbAndWifiUnits) {
    ASSERT_TRUE(StartUsbAndWifi()) << qPrintable(m_sim.Error());
    EXPECT_EQ(Run({"units"}), 0) << qPrintable(m_strErr);
    // The whole list is compared, so an extra line or the Wi-Fi Unit printed first fails the test.
    EXPECT_EQ(OutLines(),
              QStringList({"usb KA-ROVA/000011 -", "wifi KA-ROVA/000012 " + m_strAddress}));
}

namespace {
// Both Units synchronise; or the USB Unit fails after its upload and the run goes on with the
// Wi-Fi Unit.
struct SSyncCase {
    // The case name, shown by PrintTo and used as the test's name suffix.
    const char* name;
    // The fault given to the USB Unit only; the Complete case passes no fault.
    const char* usbFault;
    // The exit status pq47ctl sync must return for this case.
    int exit;
    const char* lines[4]; // among the printed lines
    const char* last;     // the final status
};

// In both cases the USB Unit holds 3 results and the Wi-Fi Unit holds 2, so the file must end with
// 5 rows even when the USB Unit fails.
const SSyncCase kSyncCases[] = {
    {"Complete",
     "",
     0,
     {"» Unit 000011: Added new Unit to UNIT SETTINGS.", "» Unit 000011: Added 3 new Test Results.",
      "» Unit 000012: Added 2 new Test Results.", "  Synchronisation Complete"},
     "Successfully completed."},
    {"FirstFailsLate",
     "dsum@0x0300*3",
     1,
     {"» Unit 000011: Added 3 new Test Results.", "» Unit 000011: Failed to fully synchronise",
      "» Unit 000012: Added 2 new Test Results.", nullptr},
     "FAILED: Unit communications failure."},
};

// Lets gtest print a parameter as its case name instead of as raw bytes.
void PrintTo(const SSyncCase& c, std::ostream* os) {
    *os << c.name;
}

// Mixes in WithParamInterface so that TEST_P keeps CtlUnitsTest's helpers and gets one SSyncCase
// per run.
class CtlSyncTest : public CtlUnitsTest, public ::testing::WithParamInterface<SSyncCase> {};
} // namespace

TEST_P(CtlSyncTest, ExitStatusEventLinesAndFinalStatus) {
    const SSyncCase& c = GetParam();
    QStringList faults;
    // A fault string is added only when it is non-empty.
    if (*c.usbFault) faults << c.usbFault;
    ASSERT_TRUE(StartUsbAndWifi({}, faults)) << qPrintable(m_sim.Error());
    EXPECT_EQ(Run({"sync"}), c.exit) << qPrintable(m_strOut + m_strErr);
    const QStringList lines = OutLines();
    // Null entries are skipped, so FirstFailsLate checks only three lines. Each line must appear
    // somewhere in the output, in any position.
    for (const char* line : c.lines)
        if (line) {
            EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line;
        }
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), QString::fromUtf8(c.last));
    // Every result reached the file once and left its Unit.
    QVariantList counts;
    // When count(*) equals count(DISTINCT ResultID), no result was stored twice. Rows with UID 0
    // are left out of both counts.
    ASSERT_TRUE(
        Exec("SELECT count(*), count(DISTINCT ResultID) FROM Results WHERE UID <> 0", {}, &counts));
    EXPECT_EQ(counts, QVariantList({5, 5}));
    // An empty results array in the simulator's state means no result was left on the Unit.
    EXPECT_TRUE(UnitState(kUsbSerial)["results"].toArray().isEmpty());
    EXPECT_TRUE(UnitState(kWifiSerial)["results"].toArray().isEmpty());
}

// The lambda names each instance after its case, for example
// Ctl/CtlSyncTest.ExitStatusEventLinesAndFinalStatus/Complete.
INSTANTIATE_TEST_SUITE_P(Ctl, CtlSyncTest, ::testing::ValuesIn(kSyncCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CtlUnitsTest, TimeSyncSetsEveryUnitsClockAndTheSettingsFormats) {
    // The Units start with timeFormat 1 and dateFormat 0, while the Settings table is changed to 0
    // and 2. The checks below can then tell that the formats came from the table.
    ASSERT_TRUE(StartUsbAndWifi({{"timeFormat", 1}, {"dateFormat", 0}}))
        << qPrintable(m_sim.Error());
    ASSERT_TRUE(
        Exec("UPDATE Settings SET TimeFormat = ?, DateFormat = ? WHERE UID <> 0", {"0", "2"}));
    // The fixed-width yyMMddhhmm strings compare as text in time order; for example "2601021359" <
    // "2601021400". So setTo only has to lie between the minute before the run and the minute
    // after it.
    const QString before = QDateTime::currentDateTime().toString("yyMMddhhmm");
    EXPECT_EQ(Run({"time-sync"}), 0) << qPrintable(m_strOut + m_strErr);
    const QString after = QDateTime::currentDateTime().toString("yyMMddhhmm");
    ASSERT_FALSE(OutLines().isEmpty());
    EXPECT_EQ(OutLines().last(), "Complete");
    for (int serial : {kUsbSerial, kWifiSerial}) {
        SCOPED_TRACE(serial);
        const QJsonObject clock = UnitState(serial)["clock"].toObject();
        EXPECT_TRUE(clock["set"].toBool());
        EXPECT_EQ(clock["timeFormat"].toInt(), 0);
        EXPECT_EQ(clock["dateFormat"].toInt(), 2);
        const QString setTo = clock["setTo"].toString();
        EXPECT_TRUE(setTo >= before && setTo <= after) << qPrintable(setTo);
    }
}

// The screenshot comes only from the first Unit, here the USB one, as the counts at the end of
// this test check.
TEST_F(CtlUnitsTest, ScreenshotWritesTheFirstUnitsScreenAsPng) {
    ASSERT_TRUE(StartUsbAndWifi()) << qPrintable(m_sim.Error());
    const QString file = m_dir.Path("screen.png");
    EXPECT_EQ(Run({"screenshot", file}), 0) << qPrintable(m_strOut + m_strErr);
    ASSERT_FALSE(OutLines().isEmpty());
    EXPECT_EQ(OutLines().last(), "Saved to " + file);
    const QImage image(file, "PNG");
    // An ASSERT is used so that a wrong size stops the test before pixel() reads outside the
    // image.
    ASSERT_EQ(image.size(), QSize(320, 232));
    // The simulator's default screen below its 8-row status strip: a blue band with the serial
    // number in seven-segment digits, grey bars filled green and the last one red, a dotted
    // yellow row near the bottom (tools/unitsim/Q47SimScreen.cpp).
    const QRgb blue = 0xFF1F4E9A, white = 0xFFFFFFFF, green = 0xFF2E9A3C, red = 0xFFC62828,
               grey = 0xFF9E9E9E, yellow = 0xFFF9C80E;
    // Each entry gives a position, its expected ARGB colour and a label that is printed on a
    // mismatch.
    const struct {
        int x, y;
        QRgb colour;
        const char* what;
    } pixels[] = {
        {0, 0, blue, "band"},
        {115, 2, blue, "last digit has no top bar: 1, not 2"},
        {122, 20, white, "last digit's lower right bar"},
        {80, 2, white, "fourth digit's top bar: 0"},
        {97, 2, blue, "fifth digit has no top bar: 1"},
        {30, 102, green, "second bar's fill"},
        {100, 100, grey, "second bar past its fill"},
        {30, 182, red, "last bar's fill"},
        {0, 230, yellow, "dotted row"},
        {1, 230, white, "dotted row's gap"},
        {319, 231, white, "bottom right"},
    };
    // EXPECT rather than ASSERT, so every wrong pixel is reported.
    for (const auto& p : pixels)
        EXPECT_EQ(image.pixel(p.x, p.y), p.colour) << p.what;
    // The Wi-Fi Unit's count stays 0, so the command asked the first Unit only.
    EXPECT_EQ(UnitState(kUsbSerial)["screenshots"].toInt(), 1);
    EXPECT_EQ(UnitState(kWifiSerial)["screenshots"].toInt(), 0);
}

TEST_F(CtlUnitsTest, BarcodePrintsTheUnitsOutcome) {
    // Serials 31 to 35 are simulated and 36 is not started. Unit 34 accepts at most 5 characters,
    // and the 8-character "SMP-0042" is longer than that.
    ASSERT_TRUE(
        StartSim({QJsonObject{{"serial", 31}}, QJsonObject{{"serial", 32}, {"barcode", "none"}},
                  QJsonObject{{"serial", 33}, {"barcode", "nomatch"}},
                  QJsonObject{{"serial", 34}, {"barcodeMaxLength", 5}},
                  QJsonObject{{"serial", 35}, {"faults", QJsonArray{"dsum@0x0500*3"}}}}))
        << qPrintable(m_sim.Error());
    const struct {
        int serial;
        const char* text;
        int exit;
        const char* out; // the outcome text; none when the Unit gave no outcome
        const char* err; // the start of the message on stderr
    } cases[] = {
        {31, "SMP-0042", 0, "Successfully processed", nullptr},
        {32, "SMP-0042", 1, "The {unit} Unit was not expecting any barcode input data",
         "NOTE: The {unit} Unit was not expecting any barcode input data.\n\nPlease check"},
        {33, "SMP-0042", 1, "No matching data was found on the {unit} Unit",
         "NOTE: No matching data was found on the {unit} Unit."},
        {34, "SMP-0042", 1, "The barcode data was too long",
         "NOTE: The barcode data was too long."},
        {35, "SMP-0042", 1, nullptr, "Unable to communicate with the selected {unit} Unit."},
        {36, "SMP-0042", 1, nullptr, "Unable to open USB Virtual COM Port."},
    };
    // The cases run one after another against the same simulator.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        // The serial is padded to six digits, so 31 becomes "KA-ROVA/000031".
        const QString name = QString("KA-ROVA/%1").arg(c.serial, 6, 10, QChar('0'));
        EXPECT_EQ(Run({"barcode", name, c.text}), c.exit) << qPrintable(m_strErr);
        // Standard output must hold only the outcome, or be empty for the two Units that gave
        // none.
        EXPECT_EQ(m_strOut.trimmed(), c.out ? Named(c.out) : QString());
        if (c.err) {
            EXPECT_TRUE(m_strErr.contains(Named(c.err))) << qPrintable(m_strErr);
        }
        // Only Units that gave an outcome are queried, and they must have received the text
        // exactly once. Serial 36 has no simulator state.
        if (c.out) {
            const QJsonArray received =
                UnitState(c.serial)["barcode"].toObject()["received"].toArray();
            EXPECT_EQ(received, QJsonArray({QString(c.text)}));
        }
    }
}

// No simulator is started here, so no Unit is present.
TEST_F(CtlUnitsTest, WithoutUnitsEveryCommandExitsTwo) {
    const QString file = m_dir.Path("screen.png");
    const struct {
        QStringList args;
        // units also exits 2, but it is the only command that prints no message about missing
        // Units.
        bool told; // the message about no connected Units
    } cases[] = {
        {{"units"}, false},
        {{"sync"}, true},
        {{"time-sync"}, true},
        {{"screenshot", file}, true},
        {{"barcode", "KA-ROVA/000001", "X"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(' ')));
        EXPECT_EQ(Run(c.args), 2);
        EXPECT_EQ(m_strOut, "");
        EXPECT_EQ(m_strErr.contains(Named("There are no {unit} units connected")), c.told);
    }
    // The failed screenshot command leaves no file behind.
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(CtlUnitsTest, WrongArgumentCountsAreUsageErrors) {
    const struct {
        QStringList args;
        const char* usage;
    } cases[] = {
        {{"units", "x"}, "units"},
        {{"sync", "x"}, "sync [--jobs N]"},
        {{"time-sync", "x"}, "time-sync"},
        {{"screenshot"}, "screenshot FILE"},
        {{"screenshot", "a.png", "b.png"}, "screenshot FILE"},
        {{"barcode", "KA-ROVA/000001"}, "barcode NAME TEXT"},
        {{"barcode", "KA-ROVA/000001", "X", "Y"}, "barcode NAME TEXT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(' ')));
        EXPECT_EQ(Run(c.args), 64);
        // Each command's usage line is compared exactly, with the shared --data-dir prefix
        // included.
        EXPECT_EQ(m_strErr.trimmed(), QString("usage: pq47ctl [--data-dir DIR] ") + c.usage);
    }
}

// --jobs takes 1 to 16 Units at once; anything else is a usage error that touches no Unit.
TEST_F(CtlUnitsTest, SyncJobsLimit) {
    ASSERT_TRUE(StartUsbAndWifi()) << qPrintable(m_sim.Error());
    // The bad forms are a missing value, 0 and 17 on either side of the 1 to 16 range, a
    // non-number, and an extra argument.
    for (const QStringList& bad :
         {QStringList{"--jobs"}, QStringList{"--jobs", "0"}, QStringList{"--jobs", "17"},
          QStringList{"--jobs", "two"}, QStringList{"--jobs", "1", "extra"}}) {
        SCOPED_TRACE(qPrintable(bad.join(' ')));
        EXPECT_EQ(Run(QStringList{"sync"} + bad), 64);
        // Either message passes, so this test does not fix which bad form gives which message.
        EXPECT_TRUE(m_strErr.contains("--jobs takes a number from 1 to 16") ||
                    m_strErr.contains("usage: pq47ctl [--data-dir DIR] sync [--jobs N]"))
            << qPrintable(m_strErr);
        // No results are stored after any bad form, which shows that no Unit was synchronised.
        EXPECT_EQ(StoredResults(), 0);
    }
    // One Unit at a time.
    EXPECT_EQ(Run({"sync", "--jobs", "1"}), 0) << qPrintable(m_strOut + m_strErr);
    // 5 is the USB Unit's 3 results plus the Wi-Fi Unit's 2.
    EXPECT_EQ(StoredResults(), 5);
    EXPECT_TRUE(UnitState(kUsbSerial)["results"].toArray().isEmpty());
    EXPECT_TRUE(UnitState(kWifiSerial)["results"].toArray().isEmpty());
    // Not on a terminal: each stage change a whole line with the time.
    const QRegularExpression stage("^\\d\\d:\\d\\d:\\d\\d 0000(11 USB|12 Wi-Fi): ");
    const QStringList lines = OutLines();
    // At least one such line must report the upload stage.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
        return stage.match(line).hasMatch() && line.endsWith("Uploading Sample Test Results");
    })) << qPrintable(m_strOut);
}
