// Scheduled synchronisation through the window's Admin menu, with the mouse and keyboard: the
// times typed become the timer and the crontab line, Enable writes the units, Disable removes
// them, and the last run's exit status is shown. The units go to a private XDG_CONFIG_HOME and
// no user manager is reachable, so nothing is really started.
#include "app/gui/GuiFixture.h"
#include "dialogs/GuiHelpers.h"
#include "dialogs/PasswordCode.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QTimer>

namespace {
// Returns an empty string when the file cannot be opened, so a missing unit file fails the
// contains() checks below instead of stopping the test.
QString Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class ScheduleDlgTest : public GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        qunsetenv("DBUS_SESSION_BUS_ADDRESS"); // systemctl --user reaches no real session
        // Kept with its trailing slash so that unit file names can be appended directly.
        m_units = m_dir.Path("config/systemd/user/");
        // The program path that both the crontab words and the service's ExecStart line are
        // expected to name.
        m_ctl = QCoreApplication::applicationDirPath() + "/pq47ctl";
        // Stores one ADMIN user whose password is PasswordCode("KEY1"), which is what InDialog
        // types whenever the password dialog asks.
        CQ47Database db(m_dir.Path() + "/");
        CQ47DatabaseTable& users = db.Table(TBL_USERS);
        const int admin = db.AddRecord(users);
        users.SetValue(admin, "ID", "ADMIN");
        users.SetValue(admin, "Password", QString::number(PasswordCode("KEY1")));
        ASSERT_TRUE(db.SaveAll());
    }
    // Chooses the Admin menu's item with the mouse and runs `work` on the dialog it opens; the
    // dialog is closed with its Close button afterwards.
    void InDialog(const std::function<void(QDialog&)>& work) {
        // The timer runs in whichever event loop is active, so it can act on the modal dialogs
        // that the menu item opens while Choose is still waiting for them.
        bool ran = false;
        auto* poll = new QTimer;
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // The password dialog is answered each time it appears, and the timer keeps polling
            // for the schedule dialog that follows.
            if (dialog && dialog->objectName() == "passwordDlg") { // the administrator's
                QTest::keyClicks(Child<QLineEdit>(dialog, "password"), "KEY1");
                QTest::mouseClick(Child<QPushButton>(dialog, "okButton"), Qt::LeftButton);
                return;
            }
            // No modal window yet, or some other one: wait for the next tick.
            if (!dialog || dialog->objectName() != "scheduleDlg") return;
            // Stopped before work runs, so that events processed by work's clicks cannot start a
            // second pass.
            poll->stop();
            poll->deleteLater();
            work(*dialog);
            ran = true;
            QTest::mouseClick(Child<QPushButton>(dialog, "closeButton"), Qt::LeftButton);
        });
        poll->start();
        m_prompt.Answer(W32Answer::Yes); // an administrator's feature: log in
        Choose(ID_ADMIN, "adminMenu", "scheduleItem");
        // ran proves that the schedule dialog appeared, and no modal window left proves that its
        // Close button closed it.
        EXPECT_TRUE(ran);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    // A name that matches no QLabel is looked up as a QLineEdit.
    static QString Text(QDialog& dialog, const char* name) {
        if (auto* label = dialog.findChild<QLabel*>(name)) return label->text();
        return Child<QLineEdit>(&dialog, name)->text();
    }
    // Ctrl+A selects the old text so the typed text replaces it; each case in the loop types over
    // the previous one.
    static void Type(QWidget* edit, const QString& text) {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
    }

    QString m_units;
    QString m_ctl;
};
} // namespace

TEST_F(ScheduleDlgTest, AdminMenuEnablesAndDisablesTheTimerAndShowsTheCrontabLine) {
    // The log's last line reports exit status 2, which the state label is expected to show before
    // anything is enabled.
    ASSERT_TRUE(QDir().mkpath(m_dir.Path()));
    QFile log(m_dir.Path("Sync.log"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("2026-12-12T06:00:01 Scheduled synchronisation started\n"
              "2026-12-12T06:00:09 Scheduled synchronisation ended with exit status 2\n");
    log.close();
    OpenWindow();
    // The command as the crontab line must hold it, with every argument in single quotes,
    // following the five time fields.
    const QString words = "'" + m_ctl + "' '--data-dir' '" + m_dir.Path() + "' 'schedule' 'run'";
    InDialog([&](QDialog& dialog) {
        // Nothing is enabled yet, and the default time of 06:00 gives the line "0 6 * * *", so
        // Disable has nothing to remove.
        EXPECT_TRUE(Text(dialog, "stateLabel").contains("Schedule: none"));
        EXPECT_TRUE(Text(dialog, "stateLabel").contains("ended with exit status 2"));
        EXPECT_TRUE(Child<QLineEdit>(&dialog, "cronLine")->isVisible());
        EXPECT_EQ(Text(dialog, "cronLine"), "0 6 * * * " + words);
        EXPECT_FALSE(Child<QPushButton>(&dialog, "disableButton")->isEnabled());

        // What the person types: the line follows, a repeat neither can say is refused.
        auto* enable = Child<QPushButton>(&dialog, "enableButton");
        auto* at = Child<QTimeEdit>(&dialog, "atEdit");
        at->setFocus();
        QTest::keyClick(at, Qt::Key_Home); // the hours
        QTest::keyClick(at, Qt::Key_Up);   // 06 to 07
        // Typing ':30' is expected to leave the hours and set the minutes, as the check below
        // requires.
        QTest::keyClicks(at, ":30");
        EXPECT_EQ(at->time(), QTime(7, 30));
        QTest::mouseClick(Child<QRadioButton>(&dialog, "repeatRadio"), Qt::LeftButton);
        // 90min, 0h and 1w must be refused; 15min ignores 07:30 and fires at minutes 0, 15, 30 and
        // 45; 2h keeps minute 30 and gives the hours 7, 9, … 23.
        const struct {
            const char* every;
            const char* cron; // empty: refused
        } cases[] = {{"90min", ""},
                     {"0h", ""},
                     {"1w", ""},
                     {"15min", "0-59/15 * * * *"},
                     {"2h", "30 7-23/2 * * *"}};
        for (const auto& c : cases) {
            Type(Child<QLineEdit>(&dialog, "everyEdit"), c.every);
            // An empty cron string marks a case that must be refused.
            const bool refused = *c.cron == 0;
            EXPECT_EQ(enable->isEnabled(), !refused) << c.every;
            EXPECT_EQ(Child<QLabel>(&dialog, "problemLabel")->isVisible(), refused) << c.every;
            // The parentheses make the right operand a QString, so adding the const char* cron
            // text to it compiles.
            EXPECT_EQ(Text(dialog, "cronLine"), refused ? "" : c.cron + (" " + words)) << c.every;
        }

        // Enable writes the units, but the result says "not started" because systemctl reaches no
        // user manager.
        QTest::mouseClick(enable, Qt::LeftButton);
        EXPECT_TRUE(Text(dialog, "resultLabel").contains("not started"))
            << qPrintable(Text(dialog, "resultLabel"));
        // The schedule shown is the last case typed: 2h from 07:30.
        EXPECT_TRUE(Text(dialog, "stateLabel").contains("Schedule: every 2 hours from 07:30"))
            << qPrintable(Text(dialog, "stateLabel"));
        EXPECT_TRUE(Text(dialog, "stateLabel").contains("Timer: not started"));
        // 07/2:30:00 means hour 7 and then every second hour, at minute 30, which are the same
        // times as the cron line "30 7-23/2".
        EXPECT_TRUE(Read(m_units + "pq47-sync.timer").contains("\nOnCalendar=*-*-* 07/2:30:00\n"));
        // The service holds the same arguments as the crontab words, but in double quotes.
        EXPECT_TRUE(Read(m_units + "pq47-sync.service")
                        .contains("\nExecStart=\"" + m_ctl + "\" \"--data-dir\" \"" + m_dir.Path() +
                                  "\" \"schedule\" \"run\"\n"));

        auto* disable = Child<QPushButton>(&dialog, "disableButton");
        ASSERT_TRUE(disable->isEnabled());
        QTest::mouseClick(disable, Qt::LeftButton);
        EXPECT_TRUE(Text(dialog, "resultLabel").contains("disabled"));
        EXPECT_TRUE(Text(dialog, "stateLabel").contains("Schedule: none"));
        EXPECT_FALSE(disable->isEnabled());
    });
    // Disable removed both units, and they stay removed once the dialog has closed.
    EXPECT_FALSE(QFile::exists(m_units + "pq47-sync.timer"));
    EXPECT_FALSE(QFile::exists(m_units + "pq47-sync.service"));
}

TEST_F(ScheduleDlgTest, LeavesATimerItDidNotWriteAndSaysWhy) {
    ASSERT_TRUE(QDir().mkpath(m_units));
    // A timer whose content this program did not write.
    const QByteArray foreign = "[Timer]\nOnCalendar=hourly\n";
    QFile timer(m_units + "pq47-sync.timer");
    ASSERT_TRUE(timer.open(QIODevice::WriteOnly));
    timer.write(foreign);
    timer.close();
    OpenWindow();
    InDialog([&](QDialog& dialog) {
        // Enable and Disable must both refuse, for the same stated reason.
        for (const char* button : {"enableButton", "disableButton"}) {
            QTest::mouseClick(Child<QPushButton>(&dialog, button), Qt::LeftButton);
            EXPECT_TRUE(Text(dialog, "resultLabel").contains("was not written by pq47ctl"))
                << button << qPrintable(Text(dialog, "resultLabel"));
        }
    });
    // The foreign timer is left byte for byte as it was, and Enable wrote no service beside it.
    EXPECT_EQ(Read(m_units + "pq47-sync.timer").toUtf8(), foreign);
    EXPECT_FALSE(QFile::exists(m_units + "pq47-sync.service"));
}
