#pragma once
// A real database for page tests: a copy of the built template opened as the application
// opens it, with helpers to add rows in memory.
#include "common/TempDir.h"
#include "db/Q47Database.h"
#include "pages/core/PageCore.h"
#include "platform/W32Prompt.h"

#include <QFile>
#include <gtest/gtest.h>
#include <map>
#include <memory>

class PageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir.Copy(CTestDir::TemplatePath(), "Default.mdb");
        m_dir.Copy(CTestDir::TemplatePath(), "Database.mdb");
        m_db = std::make_unique<CQ47Database>(m_dir.Path());
        ASSERT_FALSE(m_db->QuitRequested());
    }

    CQ47DatabaseTable& Table(Q47Table table) { return m_db->Table(table); }

    // Adds a record with the given values by field name (others from the default record).
    int AddRow(Q47Table which, const std::map<QString, QString>& values) {
        CQ47DatabaseTable& table = Table(which);
        const int record = table.AddRecord(true, m_nextUid++);
        for (const auto& [field, value] : values) {
            EXPECT_GE(table.GetFieldIndex(field), 0) << qPrintable(field);
            table.SetValue(record, field, value);
        }
        return record;
    }

    // A page of the catalogue by caption.
    std::unique_ptr<PageCore> Page(const QString& caption) {
        const PageInfo* info = FindPage(caption);
        EXPECT_NE(info, nullptr);
        return std::make_unique<PageCore>(*m_db, *info);
    }

    // Sets the formats of dates and times in the Settings row.
    void SetFormats(int timeFormat, int dateFormat) {
        CQ47DatabaseTable& settings = Table(TBL_SETTINGS);
        settings.SetValue(0, "TimeFormat", QString::number(timeFormat));
        settings.SetValue(0, "DateFormat", QString::number(dateFormat));
    }

    CTestDir m_dir;
    CW32ScriptedPrompt m_prompt;
    std::unique_ptr<CQ47Database> m_db;
    int m_nextUid = 1000;
};
