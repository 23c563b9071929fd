#pragma once
// What the synchronisation and update tests share: a private data folder holding a copy of the
// template, private bridge and runtime roots, a scripted person at the screen, and a look at the
// saved database file.
#include "common/TempDir.h"
#include "common/UnitSim.h"
#include "db/DbFixture.h"
#include "db/Q47Database.h"
#include "platform/W32Prompt.h"
#include "unit/link/W32CP2102.h"

#include <QDir>
#include <gtest/gtest.h>
#include <memory>

class UnitOpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir.Copy(CTestDir::TemplatePath(), "Default.mdb");
        QDir().mkpath(m_dir.Path("sys"));
        CW32CP2102::SetRoots(m_dir.Path("sys"), m_dir.Path("dev"));
        // The run lock lives in the runtime folder: a private one lets test programs run side
        // by side.
        qputenv("XDG_RUNTIME_DIR", m_dir.Path().toLocal8Bit());
    }
    void TearDown() override { CW32CP2102::SetRoots({}, {}); }

    void OpenDb() {
        m_db = std::make_unique<CQ47Database>(m_dir.Path() + "/");
        ASSERT_FALSE(m_db->QuitRequested());
    }
    // Starts a simulator and points the program's bridge folder at its Units.
    static bool StartSim(CUnitSim& sim, const QStringList& args) {
        const bool ok = sim.Start(args);
        qputenv("PQ47_VIRTUAL_USB_DIR", sim.UsbDir().toLocal8Bit());
        return ok;
    }
    // The first column of a query on the file as saved, not on the tables in memory.
    QStringList Stored(const QString& sql) const {
        return QueryColumn(m_dir.Path("Database.mdb"), sql);
    }
    bool Asked(const QString& start) const {
        for (const W32PromptRequest& r : m_prompt.m_asked)
            if (r.text.startsWith(start)) return true;
        return false;
    }

    CTestDir m_dir;
    CW32ScriptedPrompt m_prompt;
    std::unique_ptr<CQ47Database> m_db;
};
