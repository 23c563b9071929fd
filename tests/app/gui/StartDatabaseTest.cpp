// The window's start on a database it must not use as it is, answered through the real message
// boxes: a newer database is refused and the program ends; an incompatible one is reset only when
// the person clicks Yes, and the old file is kept beside first.
#include "app/gui/AppStart.h"
#include "app/gui/GuiCommandLine.h"
#include "app/gui/GuiFixture.h"
#include "db/DbFixture.h"
#include "dialogs/GuiHelpers.h"

#include <QDate>
#include <QMessageBox>
#include <QPushButton>

namespace {
class StartDatabaseTest : public GuiTest {
protected:
    QString Db() const { return m_dir.Path("Database.mdb"); }
    void MakeDatabase(const QString& version) {
        m_dir.Copy(CTestDir::TemplatePath(), "Database.mdb");
        ExecSql(Db(),
                {QStringLiteral("UPDATE Settings SET DBVersion='%1' WHERE UID=1").arg(version),
                 "INSERT INTO Results (UID, ResultID) VALUES (5, 'KA-ROVA/000001-000005')"});
    }
    static QByteArray Bytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A step that records the box's text and clicks one of its buttons.
    CModalScript::Step Click(W32Answer answer) {
        return [this, answer](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_TRUE(box);
            m_texts << box->text();
            auto* button = Child<QPushButton>(
                box, QStringLiteral("promptButton%1").arg(int(answer)).toLatin1());
            ASSERT_TRUE(button);
            QTest::mouseClick(button, Qt::LeftButton);
        };
    }
    int Start() {
        StartRunsOnTheTestFolder();
        CPQ47App app; // with its own message-box prompt: a person at the screen
        app.m_onWindow = [](CPQ47APPDlg& window) {
            QTimer::singleShot(0, &window, [&window] { window.done(QDialog::Accepted); });
        };
        return app.Run({"pq47app"});
    }

    QStringList m_texts;
};
} // namespace

TEST_F(StartDatabaseTest, NewerDatabaseIsRefusedAndTheWindowEnds) {
    MakeDatabase("106007");
    const QByteArray before = Bytes(Db());
    CModalScript script;
    script.Then(Click(W32Answer::Ok));
    EXPECT_EQ(Start(), GUI_NOT_STARTED);
    EXPECT_EQ(m_texts, QStringList{"This database was made by a newer version (106007) of the "
                                   "program; install that version or newer."});
    EXPECT_EQ(script.m_nUnexpected, 0);
    EXPECT_EQ(Bytes(Db()), before);
}

TEST_F(StartDatabaseTest, ResetOnYesKeepsTheOldFileBesideFirst) {
    MakeDatabase("50");
    const QByteArray before = Bytes(Db());
    {
        CModalScript script;
        script.Then(Click(W32Answer::No));
        EXPECT_EQ(Start(), GUI_NOT_STARTED);
        EXPECT_EQ(Bytes(Db()), before);
    }
    CModalScript script;
    script.Then(Click(W32Answer::Yes)).Then(Click(W32Answer::Ok)).Then(Click(W32Answer::Ok));
    EXPECT_EQ(Start(), GUI_NOT_STARTED); // started again after the reset
    EXPECT_EQ(script.Left(), 0);
    const QString kept =
        m_dir.Path("Database.before-reset-" + QDate::currentDate().toString(Qt::ISODate) + ".mdb");
    EXPECT_EQ(Bytes(kept), before);
    ASSERT_EQ(m_texts.size(), 4) << qPrintable(m_texts.join('|'));
    EXPECT_EQ(m_texts[2], "The old database was kept as " + kept + '.');
    EXPECT_EQ(QueryColumn(Db(), "SELECT DBVersion FROM Settings WHERE UID=1"),
              QStringList{"106001"});
    EXPECT_EQ(QueryColumn(Db(), "SELECT count(*) FROM Results WHERE UID=5"), QStringList{"0"});
}
