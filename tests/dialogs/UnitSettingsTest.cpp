// The Unit configuration, time and date formats and Wireless Connectivity dialogs on a real
// copy of the template, driven with real keys and clicks.
#include "DbFixture.h"
#include "GuiHelpers.h"
#include "dialogs/ConnectivityDlg.h"
#include "dialogs/SettingsDlg.h"
#include "dialogs/TimeDateDlg.h"
#include "platform/W32Prompt.h"
#include "unit/link/W32CP2102.h"
#include "unit/ops/UnitRecords.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {
// Finds a child by object name and clicks its centre. A missing name fails the test with that name
// but returns only from Click, so the caller goes on.
void Click(QWidget* dlg, const char* name) {
    QWidget* button = Child<QWidget>(dlg, name);
    ASSERT_TRUE(button) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

// Chooses an entry of a drop-down list with the arrow keys.
void Choose(QComboBox* combo, int index) {
    // Each arrow press moves one entry, so reaching the index takes as many presses as the
    // distance. The index must be an entry the arrow keys can reach, otherwise a loop does not
    // end.
    while (combo->currentIndex() < index)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index)
        QTest::keyClick(combo, Qt::Key_Up);
}

class UnitSettingsTest : public CDbFixture {
protected:
    // Writes straight into row 0 of the settings table before a dialog is built, so the dialog
    // reads the value when it opens.
    void SetSetting(const char* field, const QString& value) {
        Table(TBL_SETTINGS).SetValue(0, field, value);
    }
    CW32ScriptedPrompt m_prompt;
};

// A stored 12 and a stored 0 both open as Never, while 15 and 5 open as their minutes. Each case
// builds a new dialog so it reads the value just written.
TEST_F(UnitSettingsTest, TimeoutWithoutAnEntryOpensAsNever) {
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {{"12", "Never"}, {"0", "Never"}, {"15", "15 Minutes"}, {"5", "5 Minutes"}};
    for (const auto& c : cases) {
        SetSetting("UnitTimeout", c.stored);
        CSettingsDlg dlg(*m_db);
        EXPECT_EQ(Child<QComboBox>(&dlg, "unitTimeout")->currentText(), c.shown) << c.stored;
    }
}

// SyncRemove is stored as 0, yet the box shows ticked and disabled, and saving writes 1.
TEST_F(UnitSettingsTest, UnitSettingsAreSaved) {
    SetSetting("TimeSync", "1");
    SetSetting("UnitLogin", "0");
    SetSetting("SyncRemove", "0");
    CSettingsDlg dlg(*m_db);
    dlg.show();
    auto* remove = Child<QCheckBox>(&dlg, "syncRemove");
    EXPECT_TRUE(remove->isChecked());
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_TRUE(Child<QCheckBox>(&dlg, "timeSync")->isChecked());
    SaveShot(&dlg, "unit-settings");
    Click(&dlg, "timeSync");
    Click(&dlg, "unitLogin");
    // Entry 5 of the timeout list is expected to be saved as 30.
    Choose(Child<QComboBox>(&dlg, "unitTimeout"), 5);
    Click(&dlg, "okButton");
    // Reopen reads the settings back from storage, proving OK wrote them there.
    Reopen();
    EXPECT_EQ(m_db->ReadSetting("TimeSync"), 0);
    EXPECT_EQ(m_db->ReadSetting("UnitLogin"), 1);
    EXPECT_EQ(m_db->ReadSetting("UnitTimeout"), 30);
    EXPECT_EQ(m_db->ReadSetting("SyncRemove"), 1);
}

TEST_F(UnitSettingsTest, PreviewFollowsTheListsAndRunsOnlyWhileOpen) {
    SetSetting("TimeFormat", "1");
    SetSetting("DateFormat", "0");
    CTimeDateDlg dlg(*m_db);
    // The preview runs only between show and close, not from construction.
    EXPECT_FALSE(dlg.PreviewRunning());
    dlg.show();
    EXPECT_TRUE(dlg.PreviewRunning());
    auto* time = Child<QLineEdit>(&dlg, "timePreview");
    auto* date = Child<QLineEdit>(&dlg, "datePreview");
    // The year is taken from today so the patterns hold in any year. Time format 1 is expected as
    // two-digit hours and minutes, and date format 0 as year/month/day.
    const QString year = QString::number(QDate::currentDate().year());
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d$").match(time->text()).hasMatch())
        << qPrintable(time->text());
    EXPECT_TRUE(QRegularExpression("^" + year + "/\\d\\d/\\d\\d$").match(date->text()).hasMatch())
        << qPrintable(date->text());
    SaveShot(&dlg, "time-date");
    Choose(Child<QComboBox>(&dlg, "timeFormat"), 0);
    Choose(Child<QComboBox>(&dlg, "dateFormat"), 2);
    // Time format 0 gives a 12-hour time with AM or PM; date format 2 gives two numbers followed
    // by the year.
    EXPECT_TRUE(QRegularExpression("^\\d{1,2}:\\d\\d [AP]M$").match(time->text()).hasMatch())
        << qPrintable(time->text());
    EXPECT_TRUE(
        QRegularExpression("^\\d{1,2}/\\d{1,2}/" + year + "$").match(date->text()).hasMatch())
        << qPrintable(date->text());
    // Not saved until OK.
    EXPECT_EQ(m_db->ReadSetting("TimeFormat"), 1);
    Click(&dlg, "cancelButton");
    // Cancel stops the preview and leaves both stored formats as they were.
    EXPECT_FALSE(dlg.PreviewRunning());
    EXPECT_EQ(m_db->ReadSetting("DateFormat"), 0);
}

TEST_F(UnitSettingsTest, FormatsAreSavedAndThePagesToldOnOk) {
    SetSetting("TimeSync", "0");
    CTimeDateDlg dlg(*m_db);
    int told = 0;
    // m_onSaved is called once when OK saves.
    dlg.m_onSaved = [&] { ++told; };
    dlg.show();
    Choose(Child<QComboBox>(&dlg, "timeFormat"), 0);
    Choose(Child<QComboBox>(&dlg, "dateFormat"), 2);
    // TimeSync was stored as 0, so this click ticks it and 1 is expected after saving.
    Click(&dlg, "timeSync");
    Click(&dlg, "okButton");
    EXPECT_EQ(told, 1);
    Reopen();
    EXPECT_EQ(m_db->ReadSetting("TimeFormat"), 0);
    EXPECT_EQ(m_db->ReadSetting("DateFormat"), 2);
    EXPECT_EQ(m_db->ReadSetting("TimeSync"), 1);
}

TEST_F(UnitSettingsTest, SynchroniseNowWithoutUnitsSavesClosesAndSaysSo) {
    // No bridges at all: an empty sysfs, an empty virtual-bridge folder.
    QDir().mkpath(m_dir.Path("sys"));
    QDir().mkpath(m_dir.Path("usb"));
    // The roots are reset right after the click because this fixture has no TearDown of its own.
    // The click's work has finished by then.
    CW32CP2102::SetRoots(m_dir.Path("sys"), m_dir.Path("dev"));
    qputenv("PQ47_VIRTUAL_USB_DIR", m_dir.Path("usb").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", m_dir.Path().toLocal8Bit());
    QWidget window;
    window.show();
    CTimeDateDlg dlg(*m_db, &window);
    dlg.show();
    Choose(Child<QComboBox>(&dlg, "dateFormat"), 2);
    Click(&dlg, "syncNow");
    CW32CP2102::SetRoots({}, {});
    EXPECT_FALSE(dlg.isVisible());
    // Even with no Units found, the dialog is accepted and the new date format is saved. One
    // prompt says there are no Units.
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(Child<QPushButton>(&dlg, "syncNow")->isEnabled());
    ASSERT_EQ(m_prompt.m_asked.size(), 1);
    EXPECT_TRUE(m_prompt.m_asked[0].text.startsWith("There are no "));
    EXPECT_TRUE(window.isEnabled());
    Reopen();
    EXPECT_EQ(m_db->ReadSetting("DateFormat"), 2);
}

class ConnectivityTest : public UnitSettingsTest {
protected:
    // UID is the plain serial and SerialNumber is padded to six digits; 123 gives "000123" as in
    // the title. The tests use Connectivity "0" for USB and "1" for Wi-Fi.
    int AddUnit(int serial, const QString& connectivity, const QString& address) {
        return AddRow(TBL_UNITS, {{"UID", QString::number(serial)},
                                  {"SerialNumber", QString("%1").arg(serial, 6, 10, QChar('0'))},
                                  {"Connectivity", connectivity},
                                  {"Address", address}});
    }
    QString Value(int row, const char* field) { return Table(TBL_UNITS).GetValue(row, field); }
};

TEST_F(ConnectivityTest, WifiUnitWithoutAddressGetsProposals) {
    const int row = AddUnit(123, "1", "");
    // A Wi-Fi Unit with an empty Address opens with proposed addresses filled in and the fields
    // enabled.
    CConnectivityDlg dlg(Table(TBL_UNITS), row);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Unit #000123: Wireless Connectivity");
    EXPECT_EQ(Child<QComboBox>(&dlg, "connectionType")->currentText(), "Wi-Fi via Router");
    EXPECT_EQ(Child<QLineEdit>(&dlg, "unitIp")->text(), "192.168.0.1");
    EXPECT_EQ(Child<QLineEdit>(&dlg, "subnetMask")->text(), "255.255.255.0");
    EXPECT_EQ(Child<QLineEdit>(&dlg, "defaultGateway")->text(), "192.168.1.1");
    EXPECT_TRUE(Child<QLineEdit>(&dlg, "unitIp")->isEnabled());
    SaveShot(&dlg, "connectivity");
}

// The field is expected to filter every keystroke. "192.168.300" drops the final 0 because 300
// exceeds 255. "256.1" drops the 6. "01.2" drops the 1 after a leading zero. "1.2.3.4.5" drops the
// fifth dot. Letters, semicolons and spaces are dropped.
TEST_F(ConnectivityTest, AddressFieldsRefuseAnythingButIPv4) {
    const int row = AddUnit(7, "1", "");
    CConnectivityDlg dlg(Table(TBL_UNITS), row);
    dlg.show();
    auto* ip = Child<QLineEdit>(&dlg, "unitIp");
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {{"10.0.0.5", "10.0.0.5"},  {"abc", ""},       {"192.168.300", "192.168.30"},
                 {"1.2.3.4.5", "1.2.3.45"}, {"256.1", "25.1"}, {"1;2", "12"},
                 {"01.2", "0.2"},           {" 10.1 ", "10.1"}};
    for (const auto& c : cases) {
        // Cleared before each case so nothing carries over from the case before.
        ip->clear();
        QTest::keyClicks(ip, c.typed);
        EXPECT_EQ(ip->text(), c.shown) << c.typed;
    }
}

TEST_F(ConnectivityTest, WifiSettingsAreCheckedInOrderThenStored) {
    const int row = AddUnit(42, "0", "");
    CConnectivityDlg dlg(Table(TBL_UNITS), row);
    dlg.show();
    auto* ip = Child<QLineEdit>(&dlg, "unitIp");
    // With USB, the address fields are disabled.
    EXPECT_FALSE(ip->isEnabled()); // USB
    Choose(Child<QComboBox>(&dlg, "connectionType"), 1);
    EXPECT_TRUE(ip->isEnabled());
    ip->clear();
    QTest::keyClicks(ip, "10.0.0"); // incomplete counts as missing
    Click(&dlg, "okButton");
    ASSERT_EQ(m_prompt.m_asked.size(), 1);
    EXPECT_EQ(m_prompt.m_asked[0].text, "Unit IP Address required");
    // Each refusal puts the focus back in the missing field and keeps the dialog open.
    EXPECT_EQ(dlg.focusWidget(), ip);
    EXPECT_TRUE(dlg.isVisible());
    QTest::keyClicks(ip, ".9");
    Child<QLineEdit>(&dlg, "defaultGateway")->clear();
    Click(&dlg, "okButton");
    EXPECT_EQ(m_prompt.m_asked.last().text, "Default Gateway required");
    QTest::keyClicks(Child<QLineEdit>(&dlg, "defaultGateway"), "10.0.0.1");
    Click(&dlg, "okButton");
    EXPECT_EQ(m_prompt.m_asked.last().text, "Router SSID required");
    // The semicolon is dropped and "LabNet" is stored, since ';' separates the five fields of
    // Address.
    QTest::keyClicks(Child<QLineEdit>(&dlg, "routerSsid"), "Lab;Net");
    auto* password = Child<QLineEdit>(&dlg, "routerPassword");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    QTest::keyClicks(password, "s3cret!");
    Click(&dlg, "okButton");
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Three prompts in all, one per missing field; the successful OK adds none.
    EXPECT_EQ(m_prompt.m_asked.size(), 3);
    EXPECT_EQ(Value(row, "Connectivity"), "1");
    // Address is expected as IP, mask, gateway, SSID and scrambled password, joined by ';'.
    const QStringList parts = Value(row, "Address").split(';');
    ASSERT_EQ(parts.size(), 5);
    EXPECT_EQ(parts.mid(0, 4), QStringList({"10.0.0.9", "255.255.255.0", "10.0.0.1", "LabNet"}));
    // Stored scrambled, never in clear; the Unit transfer's unscrambling gets it back.
    EXPECT_FALSE(parts[4].contains("s3cret"));
    EXPECT_EQ(Q47UnscramblePassword(parts[4], Q47PasswordKey()), QByteArray("s3cret!"));

    // A second dialog on the same row, never shown, already holds the unscrambled password and the
    // IP address.
    CConnectivityDlg again(Table(TBL_UNITS), row);
    EXPECT_EQ(Child<QLineEdit>(&again, "routerPassword")->text(), "s3cret!");
    EXPECT_EQ(Child<QLineEdit>(&again, "unitIp")->text(), "10.0.0.9");
}

// Starts from a full Wi-Fi Address. Choosing USB disables the fields, and OK stores Connectivity
// "0" with an empty Address.
TEST_F(ConnectivityTest, ChoosingUsbClearsTheAddress) {
    const int row = AddUnit(
        9, "1", "10.0.0.2;255.0.0.0;10.0.0.1;Lab;" + Q47ScramblePassword("pw", Q47PasswordKey()));
    CConnectivityDlg dlg(Table(TBL_UNITS), row);
    dlg.show();
    EXPECT_EQ(Child<QLineEdit>(&dlg, "routerSsid")->text(), "Lab");
    Choose(Child<QComboBox>(&dlg, "connectionType"), 0);
    EXPECT_FALSE(Child<QLineEdit>(&dlg, "routerSsid")->isEnabled());
    Click(&dlg, "okButton");
    EXPECT_EQ(Value(row, "Connectivity"), "0");
    EXPECT_EQ(Value(row, "Address"), "");
}
} // namespace
