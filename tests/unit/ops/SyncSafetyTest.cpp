// Two programs on one database: a window whose tables were read before a timer's synchronisation
// saved new results, and two synchronisations started at once.
#include "common/RecordingProgress.h"
#include "common/TempDir.h"
#include "common/UnitSim.h"
#include "db/Q47Database.h"
#include "platform/W32Instance.h"
#include "platform/W32Prompt.h"
#include "unit/link/W32CP2102.h"
#include "unit/ops/UnitComms.h"

#include <QDir>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {
class SyncSafetyTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir.Copy(CTestDir::TemplatePath(), "Default.mdb");
        QDir().mkpath(m_dir.Path("sys"));
        CW32CP2102::SetRoots(m_dir.Path("sys"), m_dir.Path("dev"));
        qputenv("XDG_RUNTIME_DIR", m_dir.Path().toLocal8Bit());
    }
    void TearDown() override { CW32CP2102::SetRoots({}, {}); }

    bool StartUnit(int serial) {
        m_sims.push_back(std::make_unique<CUnitSim>());
        const bool ok = m_sims.back()->Start(
            {"--serial", QString::number(serial), "--results", "6", "--kinetic", "1"});
        qputenv("PQ47_VIRTUAL_USB_DIR", m_sims.back()->UsbDir().toLocal8Bit());
        return ok;
    }
    QString DataDir() const { return m_dir.Path() + "/"; }
    int StoredCount(const QString& where = "UID <> 0") {
        int count = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "probe");
            db.setDatabaseName(m_dir.Path("Database.mdb"));
            db.open();
            QSqlQuery q(
                "SELECT count(*), count(DISTINCT lower(ResultID)) FROM Results WHERE " + where, db);
            if (q.next() && q.value(0) == q.value(1)) count = q.value(0).toInt();
        }
        QSqlDatabase::removeDatabase("probe");
        return count; // -1 when any ResultID is there twice
    }

    CTestDir m_dir;
    std::vector<std::unique_ptr<CUnitSim>> m_sims;
    CW32ScriptedPrompt m_prompt;
};
} // namespace

TEST_F(SyncSafetyTest, ResultsSavedByAnotherProgramAreNotAddedAgain) {
    CQ47Database window(DataDir()); // read before the timer's run saves anything
    ASSERT_FALSE(window.QuitRequested());
    ASSERT_TRUE(StartUnit(515));
    {
        CQ47Database timer(DataDir());
        CRecordingProgress progress;
        CUnitComms comms(timer, progress);
        ASSERT_TRUE(comms.SynchroniseUnits());
    }
    ASSERT_EQ(StoredCount(), 6);
    // The same Unit again (its results back, as after a lost erase reply), synchronised by the
    // window whose Results in memory are empty.
    m_sims.clear();
    ASSERT_TRUE(StartUnit(515));
    CRecordingProgress progress;
    CUnitComms comms(window, progress);
    EXPECT_TRUE(comms.SynchroniseUnits());
    EXPECT_EQ(StoredCount(), 6);
    EXPECT_TRUE(m_sims.back()->UnitState()["results"].toArray().isEmpty()); // erased on the Unit
}

TEST_F(SyncSafetyTest, ASecondSynchronisationWaitsForTheFirst) {
    ASSERT_TRUE(StartUnit(516));
    const qsizetype held = m_sims.back()->UnitState()["results"].toArray().size();
    ASSERT_GT(held, 6);
    CW32Instance running;
    ASSERT_FALSE(running.IsAlreadyRunning("pq47-sync")); // another program holds the run
    CQ47Database db(DataDir());
    CRecordingProgress progress;
    CUnitComms comms(db, progress);
    EXPECT_FALSE(comms.SynchroniseUnits());
    ASSERT_FALSE(m_prompt.m_asked.isEmpty());
    EXPECT_TRUE(
        m_prompt.m_asked.last().text.contains("Another synchronisation is already running."));
    EXPECT_EQ(StoredCount(), 0);
    EXPECT_EQ(m_sims.back()->UnitState()["results"].toArray().size(), held); // nothing erased
}
