// The software update of an out-of-date USB Unit, end to end: the simulator plays the Unit, its
// main processor's boot loader after ENTER_LOADER and the Unit again after "G 0 T"; the update
// images lie in the program's firmware folder; a scripted person answers the warning.
#include "OpsFixture.h"
#include "common/HexText.h"
#include "common/RecordingProgress.h"
#include "firmware/W32Download.h"
#include "platform/AppValues.h"
#include "unit/ops/UnitComms.h"

#include <QJsonArray>

namespace {
constexpr int kResults = 4;
const QString kInstalled = QStringLiteral("Unit 000321: New software installed.");

// Pulls the Unit's cable, or presses Cancel, when the update reaches a stage.
class CUnpluggingProgress : public CRecordingProgress {
public:
    void SetLine(int line, const QString& text) override {
        CRecordingProgress::SetLine(line, text);
        if (m_pSim && line == 1 && text == m_strUnplugAt) m_pSim->Unplug(true);
        if (m_pComms && line == 1 && text == m_strCancelAt) m_pComms->Cancel();
    }
    CUnitSim* m_pSim = nullptr;
    CUnitComms* m_pComms = nullptr;
    QString m_strUnplugAt;
    QString m_strCancelAt;
};

QByteArray Le32(quint32 value) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(value >> (8 * i));
    return bytes;
}

class UpdateTest : public UnitOpsTest {
protected:
    void SetUp() override {
        UnitOpsTest::SetUp();
        m_strInstallDir = CAppValues::Get().m_strInstallDir;
        CAppValues::Get().m_strInstallDir = m_dir.Path() + "/";
        OpenDb();
    }
    void TearDown() override {
        UnitOpsTest::TearDown();
        CAppValues::Get().m_strInstallDir = m_strInstallDir;
    }

    // The three update images: a main image over several sectors, a full reader image and a
    // Wi-Fi package of two regions, one of them with a blank block.
    void InstallImages() {
        QDir().mkpath(m_dir.Path("firmware"));
        WriteFile("firmware/PQ47ROM.hex",
                  HexText({{0, PatternBytes(9000, 1)}, {0x12340, PatternBytes(5000, 2)}}));
        WriteFile("firmware/PQ47RDR.hex", HexText({{0, PatternBytes(15360, 3)}}));
        QByteArray package = "!PSE" + Le32(2);
        package += Le32(0x1000) + Le32(1536) + QByteArray(32, 'c') + PatternBytes(512, 4) +
                   QByteArray(512, char(0xFF)) + PatternBytes(512, 5);
        package += Le32(0x8000) + Le32(512) + QByteArray(32, 'd') + PatternBytes(512, 6);
        WriteFile("firmware/PQ47WIFI.bin", package);
    }
    void WriteFile(const QString& name, const QByteArray& bytes) {
        QFile file(m_dir.Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // An out-of-date Unit: old main and reader software, a Wi-Fi module that wants new firmware.
    bool StartOutOfDate(const QStringList& more = {}) {
        return StartSim(m_sim,
                        QStringList{"--serial", "321", "--results", QString::number(kResults),
                                    "--kinetic", "0", "--firmware", "105", "--reader", "102",
                                    "--wifi-update"} +
                            more);
    }

    bool Sync() {
        m_progress.m_pSim = &m_sim;
        CUnitComms comms(*m_db, m_progress);
        m_progress.m_pComms = &comms;
        m_dwMainReference = comms.m_dwMainChecksum;
        m_dwReaderReference = comms.m_dwReaderChecksum;
        const bool ok = comms.Run(&CUnitComms::SynchroniseUnits);
        m_progress.m_pComms = nullptr;
        return ok;
    }

    int StoredResults() const {
        const QStringList n = Stored("SELECT COUNT(*) FROM Results WHERE UID <> 0");
        return n.isEmpty() ? -1 : n[0].toInt();
    }

    // The Unit carries the new software and its own reader configuration; no result was lost.
    void ExpectUpdated(const QJsonArray& configBefore) {
        const QJsonObject software = m_sim.UnitState()["software"].toObject();
        EXPECT_EQ(software["firmware"].toInt(), 106);
        EXPECT_EQ(software["reader"].toInt(), 103);
        EXPECT_EQ(software["readerConfig"].toArray(), configBefore);
        EXPECT_EQ(StoredResults(), kResults);
    }

    QStringList StageLines() const {
        QStringList lines;
        for (const QString& line : m_progress.m_lines[1])
            if (line.startsWith("Updating Unit Software")) lines << line;
        return lines;
    }

    CUnitSim m_sim;
    CUnpluggingProgress m_progress;
    QString m_strInstallDir;
    quint32 m_dwMainReference = 0;
    quint32 m_dwReaderReference = 0;
};

TEST_F(UpdateTest, OutOfDateUnitIsProgrammedInFiveStages) {
    InstallImages();
    ASSERT_TRUE(StartOutOfDate()) << qPrintable(m_sim.Error());
    const QJsonArray configBefore =
        m_sim.UnitState()["software"].toObject()["readerConfig"].toArray();
    m_prompt.Answer(W32Answer::Ok);
    EXPECT_TRUE(Sync()) << qPrintable(m_progress.m_strStatus);
    EXPECT_TRUE(Asked("PLEASE NOTE: During the first stage of the software update process, the "
                      "Ka-rova display will go blank"));
    EXPECT_TRUE(m_progress.m_events.contains(kInstalled))
        << qPrintable(m_progress.m_events.join('\n'));
    EXPECT_EQ(StageLines(),
              QStringList(
                  {"Updating Unit Software (Stage 1 of 5)", "Updating Unit Software (Stage 2 of 5)",
                   "Updating Unit Software (Stage 3 of 5)", "Updating Unit Software (Stage 4 of 5)",
                   "Updating Unit Software (Stage 5 of 5)"}));
    const QJsonObject software = m_sim.UnitState()["software"].toObject();
    EXPECT_EQ(software["firmware"].toInt(), 106);
    EXPECT_EQ(software["reader"].toInt(), 103);
    EXPECT_EQ(quint32(software["firmwareChecksum"].toInteger()), m_dwMainReference);
    EXPECT_EQ(quint32(software["readerChecksum"].toInteger()), m_dwReaderReference);
    EXPECT_EQ(software["mainPrograms"].toInt(), 1);
    EXPECT_EQ(software["readerPrograms"].toInt(), 1);
    EXPECT_EQ(software["wifiPrograms"].toInt(), 1);
    EXPECT_EQ(software["wifiImageBlocks"].toInt(), 3); // the blank block is not sent
    EXPECT_EQ(software["wifiRegions"].toInt(), 2);
    EXPECT_EQ(software["readerConfig"].toArray(), configBefore);
    EXPECT_EQ(StoredResults(), kResults);
    // A second synchronisation finds the Unit current and leaves it alone.
    m_progress = CUnpluggingProgress();
    EXPECT_TRUE(Sync());
    EXPECT_FALSE(m_progress.m_events.contains(kInstalled));
    EXPECT_EQ(m_sim.UnitState()["software"].toObject()["mainPrograms"].toInt(), 1);
}

// Without the images, or when the person does not agree, nothing is programmed and nothing
// claims an install; an unattended run (the preselected answer) never starts an update.
TEST_F(UpdateTest, NoImagesOrNoConsentLeavesTheUnitAsItWas) {
    const struct {
        bool images;
        bool protectedFeature;
        const char* reason;
    } cases[] = {
        {false, false, "The software update files are not installed"},
        {true, false, "The update was cancelled"},
        {true, true, "Software Updates is an Administrator Protected Feature"},
    };
    ASSERT_TRUE(StartOutOfDate()) << qPrintable(m_sim.Error());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        if (c.images) InstallImages();
        CQ47DatabaseTable& settings = m_db->Table(TBL_SETTINGS);
        settings.SetValue(0, "AppProtection", c.protectedFeature ? "16" : "0");
        ASSERT_TRUE(m_db->SaveTable(settings));
        m_progress = CUnpluggingProgress();
        m_prompt.m_asked.clear();
        EXPECT_FALSE(Sync());
        EXPECT_FALSE(m_progress.m_events.contains(kInstalled));
        bool told = false;
        for (const W32PromptRequest& r : m_prompt.m_asked)
            told = told || r.text.contains(c.reason);
        EXPECT_TRUE(told);
        const QJsonObject software = m_sim.UnitState()["software"].toObject();
        EXPECT_EQ(software["loaderEntries"].toInt(), 0);
        EXPECT_EQ(software["firmware"].toInt(), 105);
        EXPECT_EQ(StoredResults(), kResults);
    }
}

// The Unit gone at any stage: a clear message naming the stage, no stored result lost, and the
// next synchronisation runs the update again to the end.
class UpdateInterrupted : public UpdateTest, public ::testing::WithParamInterface<int> {};

TEST_P(UpdateInterrupted, NextSynchronisationFinishesTheUpdate) {
    InstallImages();
    ASSERT_TRUE(StartOutOfDate()) << qPrintable(m_sim.Error());
    const QJsonArray configBefore =
        m_sim.UnitState()["software"].toObject()["readerConfig"].toArray();
    m_progress.m_strUnplugAt =
        QStringLiteral("Updating Unit Software (Stage %1 of 5)").arg(GetParam());
    m_prompt.Answer(W32Answer::Ok);
    EXPECT_FALSE(Sync());
    EXPECT_FALSE(m_progress.m_events.contains(kInstalled));
    bool told = false;
    for (const W32PromptRequest& r : m_prompt.m_asked)
        told =
            told || r.text.contains(
                        QStringLiteral("Software update failed at stage %1 of 5").arg(GetParam()));
    EXPECT_TRUE(told) << qPrintable(m_prompt.m_asked.isEmpty() ? QString()
                                                               : m_prompt.m_asked.last().text);
    EXPECT_EQ(StoredResults(), kResults);

    ASSERT_TRUE(m_sim.Unplug(false));
    m_progress = CUnpluggingProgress();
    m_prompt.Answer(W32Answer::Ok);
    EXPECT_TRUE(Sync()) << qPrintable(m_progress.m_strStatus);
    EXPECT_TRUE(m_progress.m_events.contains(kInstalled));
    ExpectUpdated(configBefore);
}

INSTANTIATE_TEST_SUITE_P(Stages, UpdateInterrupted, ::testing::Range(1, 6));

// The update is in the audit trail with the Unit, its software before and after, and how it
// ended: failed at a stage the first time, installed the next.
TEST_F(UpdateTest, EachUpdateIsInTheAuditTrailWithVersionsAndOutcome) {
    InstallImages();
    ASSERT_TRUE(StartOutOfDate()) << qPrintable(m_sim.Error());
    const auto hex = [](quint32 checksum) {
        return QString::number(checksum, 16).rightJustified(8, '0').toUpper();
    };
    const QJsonObject old = m_sim.UnitState()["software"].toObject();
    const QString before = QString("main 1.05 (checksum %1), reader 1.02 (checksum %2)")
                               .arg(hex(quint32(old["firmwareChecksum"].toInteger())),
                                    hex(quint32(old["readerChecksum"].toInteger())));
    const QString entries = "SELECT RecordKey || '|' || OldValue || '|' || NewValue FROM "
                            "AuditTrail WHERE Action = 'software update' ORDER BY Seq";
    m_progress.m_strUnplugAt = "Updating Unit Software (Stage 3 of 5)";
    m_prompt.Answer(W32Answer::Ok);
    EXPECT_FALSE(Sync());
    QStringList trail = Stored(entries);
    ASSERT_EQ(trail.size(), 1);
    EXPECT_EQ(trail[0].toStdString(), ("000321|" + before +
                                       "|failed at stage 3 of 5: the reader processor could not "
                                       "be programmed.")
                                          .toStdString());

    ASSERT_TRUE(m_sim.Unplug(false));
    m_progress = CUnpluggingProgress();
    m_prompt.Answer(W32Answer::Ok);
    EXPECT_TRUE(Sync()) << qPrintable(m_progress.m_strStatus);
    trail = Stored(entries);
    ASSERT_EQ(trail.size(), 2);
    // The second run starts from the main software the first one left.
    EXPECT_EQ(trail[1].section('|', 0, 0).toStdString(), "000321");
    EXPECT_EQ(trail[1].section('|', 2).toStdString(),
              QString("installed: main 1.06 (checksum %1), reader 1.03 (checksum %2)")
                  .arg(hex(m_dwMainReference), hex(m_dwReaderReference))
                  .toStdString());
}

// Cancel pressed at any stage: the run says it was interrupted and in which stage, no stored
// result is lost, and the update is whole after the next synchronisation (a stage that is never
// cut short, the restoring of the configuration, may finish it in the first).
class UpdateCancelled : public UpdateTest, public ::testing::WithParamInterface<int> {};

TEST_P(UpdateCancelled, SaysTheStageAndTheNextSynchronisationFinishesTheUpdate) {
    InstallImages();
    ASSERT_TRUE(StartOutOfDate()) << qPrintable(m_sim.Error());
    const QJsonArray configBefore =
        m_sim.UnitState()["software"].toObject()["readerConfig"].toArray();
    const QString stage = QStringLiteral("Updating Unit Software (Stage %1 of 5)").arg(GetParam());
    m_progress.m_strCancelAt = stage;
    m_prompt.Answer(W32Answer::Ok);
    EXPECT_FALSE(Sync());
    EXPECT_EQ(m_progress.m_strStatus, "Synchronisation interrupted.");
    EXPECT_TRUE(m_progress.m_events.contains(
        QStringLiteral(
            "Unit 000321 USB: interrupted at \"%1\"; what was not saved stays on the Unit")
            .arg(stage)))
        << qPrintable(m_progress.m_events.join('\n'));
    QStringList events = m_progress.m_events;
    EXPECT_EQ(StoredResults(), kResults);

    m_progress = CUnpluggingProgress();
    m_prompt.Answer(W32Answer::Ok);
    EXPECT_TRUE(Sync()) << qPrintable(m_progress.m_strStatus);
    events += m_progress.m_events;
    EXPECT_EQ(events.count(kInstalled), 1) << qPrintable(events.join('\n'));
    ExpectUpdated(configBefore);
}

INSTANTIATE_TEST_SUITE_P(Stages, UpdateCancelled, ::testing::Range(1, 6));
} // namespace
