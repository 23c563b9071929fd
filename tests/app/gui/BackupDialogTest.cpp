// Admin -> Backup / Restore, chosen through the real Admin menu and driven with the mouse and
// keyboard: a backup into a chosen file, a restore from a file picked in the file dialog after
// a confirmation that names where the database in use is kept, and a restore declined.
#include "app/gui/GuiFixture.h"
#include "db/DbFixture.h"
#include "dialogs/GuiHelpers.h"
#include "dialogs/PasswordCode.h"

#include <QDate>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {
class BackupDialogTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        CQ47Database db(m_dir.Path() + "/");
        AddAdministrator(db);
        ASSERT_TRUE(db.SaveAll());
    }
    QString Db() const { return m_dir.Path("Database.mdb"); }
    QStringList Sites() const {
        return QueryColumn(Db(), "SELECT Name FROM Sites WHERE UID > 0 ORDER BY UID");
    }
    void LogIn() {
        LogInAsAdministrator();
        // Whatever the opening left to save is saved, as a person does before a restore.
        if (m_window->Command(ID_SAVE)->isEnabled()) Click(ID_SAVE);
    }
    QString LastQuestion() const {
        return m_prompt.m_asked.isEmpty() ? QString() : m_prompt.m_asked.last().text;
    }
};
} // namespace

TEST_F(BackupDialogTest, BackUpThenRestoreTodaysAutomaticCopy) {
    OpenWindow();
    LogIn();
    const QString saved = m_dir.Path("saved.mdb");
    const QStringList before = Sites();
    QStringList listed;
    CModalScript script;
    script.Then([&](QWidget* dialog) {
        SaveShot(dialog, "dialog-backup");
        auto* list = Child<QTreeWidget>(dialog, "autoBackupList");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            listed << list->topLevelItem(i)->text(3);
        m_prompt.FileName(saved);
        QTest::mouseClick(Child<QPushButton>(dialog, "backupNowButton"), Qt::LeftButton);
        ExecSql(Db(), {"INSERT INTO Sites (UID, Name) VALUES (90, 'After the backup')"});
        // Today's automatic copy, made when the window opened the database.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->topLevelItem(0)).center());
        m_prompt.Answer(W32Answer::Yes);
        QTest::mouseClick(Child<QPushButton>(dialog, "restoreSelectedButton"), Qt::LeftButton);
    });
    Choose(ID_ADMIN, "adminMenu", "backupRestoreItem");
    EXPECT_EQ(script.Left(), 0);
    EXPECT_EQ(script.m_nUnexpected, 0);
    // Today's automatic copy was made when the window opened the database.
    EXPECT_TRUE(listed.contains("Database-" + QDate::currentDate().toString(Qt::ISODate) + ".mdb"))
        << qPrintable(listed.join(' '));
    const QString kept =
        "Database.before-restore-" + QDate::currentDate().toString(Qt::ISODate) + ".mdb";
    bool confirmed = false;
    for (const W32PromptRequest& asked : m_prompt.m_asked)
        if (asked.text.startsWith("Replace the database in use by the backup ")) {
            confirmed = true;
            EXPECT_TRUE(asked.text.contains(kept)) << qPrintable(asked.text);
            EXPECT_EQ(asked.preselected, W32Answer::No);
        }
    EXPECT_TRUE(confirmed);
    EXPECT_TRUE(LastQuestion().startsWith("The database was restored from "))
        << qPrintable(LastQuestion());
    EXPECT_EQ(Sites(), before);
    EXPECT_TRUE(
        QueryColumn(m_dir.Path(kept), "SELECT Name FROM Sites").contains("After the backup"));
    // The window's tables are those of the database replaced: it closes without saving them.
    EXPECT_TRUE(WaitUntil([&] { return !m_window->isVisible(); }));
}

TEST_F(BackupDialogTest, DeclinedOrUnsafeRestoresLeaveTheDatabase) {
    OpenWindow();
    LogIn();
    ExecSql(Db(), {"INSERT INTO Sites (UID, Name) VALUES (91, 'Kept')"});
    const QStringList before = Sites();
    struct Case {
        const char* name;
        bool unsaved;
        W32Answer answer;
        const char* says;
    } cases[] = {
        {"declined", false, W32Answer::No, "Replace the database in use by the backup"},
        {"unsaved changes", true, W32Answer::Yes, "There are changes that are not saved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQ47DatabaseTable& sites = m_db->Table(TBL_SITES);
        if (c.unsaved) sites.SetValue(m_db->AddRecord(sites), "Name", "Not saved");
        m_prompt.m_asked.clear();
        CModalScript script;
        script.Then([&](QWidget* dialog) {
            auto* list = Child<QTreeWidget>(dialog, "autoBackupList");
            ASSERT_GT(list->topLevelItemCount(), 0);
            const QRect row = list->visualItemRect(list->topLevelItem(0));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
            m_prompt.Answer(c.answer);
            QTest::mouseClick(Child<QPushButton>(dialog, "restoreSelectedButton"), Qt::LeftButton);
            QTest::mouseClick(Child<QPushButton>(dialog, "closeButton"), Qt::LeftButton);
        });
        Choose(ID_ADMIN, "adminMenu", "backupRestoreItem");
        EXPECT_EQ(script.Left(), 0);
        ASSERT_FALSE(m_prompt.m_asked.isEmpty());
        EXPECT_TRUE(m_prompt.m_asked.first().text.startsWith(c.says))
            << qPrintable(m_prompt.m_asked.first().text);
        EXPECT_EQ(Sites(), before);
        EXPECT_TRUE(QDir(m_dir.Path()).entryList({"Database.before-restore*"}).isEmpty());
        EXPECT_TRUE(m_window->isVisible());
    }
}
