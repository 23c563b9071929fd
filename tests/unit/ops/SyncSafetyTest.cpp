// Two programs on one database: a window whose tables were read before a timer's synchronisation
// saved new results, and two synchronisations started at once.
#include "OpsFixture.h"
#include "common/RecordingProgress.h"
#include "platform/W32Instance.h"
#include "unit/ops/UnitComms.h"

#include <QJsonArray>

namespace {
class SyncSafetyTest : public UnitOpsTest {
protected:
    bool StartUnit(int serial) {
        m_sims.push_back(std::make_unique<CUnitSim>());
        return StartSim(*m_sims.back(),
                        {"--serial", QString::number(serial), "--results", "6", "--kinetic", "1"});
    }
    QString DataDir() const { return m_dir.Path() + "/"; }
    // -1 when any ResultID is there twice.
    int StoredCount(const QString& where = "UID <> 0") const {
        const QStringList n = Stored("SELECT CASE WHEN count(*) = count(DISTINCT lower(ResultID)) "
                                     "THEN count(*) ELSE -1 END FROM Results WHERE " +
                                     where);
        return n.isEmpty() ? -1 : n[0].toInt();
    }

    std::vector<std::unique_ptr<CUnitSim>> m_sims;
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
        ASSERT_TRUE(comms.Run(&CUnitComms::SynchroniseUnits));
    }
    ASSERT_EQ(StoredCount(), 6);
    // The same Unit again (its results back, as after a lost erase reply), synchronised by the
    // window whose Results in memory are empty.
    m_sims.clear();
    ASSERT_TRUE(StartUnit(515));
    CRecordingProgress progress;
    CUnitComms comms(window, progress);
    EXPECT_TRUE(comms.Run(&CUnitComms::SynchroniseUnits));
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
    EXPECT_FALSE(comms.Run(&CUnitComms::SynchroniseUnits));
    ASSERT_FALSE(m_prompt.m_asked.isEmpty());
    EXPECT_TRUE(
        m_prompt.m_asked.last().text.contains("Another synchronisation is already running."));
    EXPECT_EQ(StoredCount(), 0);
    EXPECT_EQ(m_sims.back()->UnitState()["results"].toArray().size(), held); // nothing erased
}
