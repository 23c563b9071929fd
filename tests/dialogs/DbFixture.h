#pragma once
// A real SQLite copy of the template in a private folder, opened as the application database.
#include "common/TempDir.h"
#include "db/Q47Database.h"

#include <gtest/gtest.h>
#include <memory>

class CDbFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir.Copy(CTestDir::TemplatePath(), "Default.mdb");
        Reopen();
    }
    // Opens the file afresh: what a later run of the program would see.
    void Reopen() {
        m_db.reset();
        m_db = std::make_unique<CQ47Database>(m_dir.Path() + "/");
        ASSERT_FALSE(m_db->QuitRequested());
    }
    CQ47DatabaseTable& Table(Q47Table table) { return m_db->Table(table); }
    int AddRow(Q47Table table, const QList<QPair<QString, QString>>& values) {
        CQ47DatabaseTable& t = Table(table);
        const int row = m_db->AddRecord(t);
        for (const auto& [field, value] : values)
            t.SetValue(row, field, value);
        return row;
    }

    CTestDir m_dir;
    std::unique_ptr<CQ47Database> m_db;
};
