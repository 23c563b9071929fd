// The administrator settings, user restrictions and About dialogs on a real copy of the
// template, driven with real clicks.
#include "DbFixture.h"
#include "GuiHelpers.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/AdminDlg.h"
#include "dialogs/AppAccess.h"
#include "dialogs/CheckList.h"
#include "dialogs/PasswordCode.h"
#include "dialogs/RestrictionsDlg.h"
#include "platform/AppValues.h"
#include "platform/W32Prompt.h"
#include "platform/W32Version.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// Clicks the text of a check-list row.
void ClickRow(CCheckList* list, int row) {
    // visualItemRect gives the row's rectangle in viewport coordinates, so the click goes to the
    // viewport rather than the list. The point is the row's centre moved 40 pixels to the right.
    const QRect rect = list->visualItemRect(list->topLevelItem(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center() + QPoint(40, 0));
}

// Every test works on its own fresh database copy, and the CAppAccess singleton is reset on both
// sides of it. Protection and attachment set up in one test therefore never carry into the next.
class AdministrationTest : public CDbFixture {
protected:
    void SetUp() override {
        CDbFixture::SetUp();
        // Reset comes before Attach so that the access state starts empty before it is tied to
        // this test's database. The two other Attach arguments stay null here.
        CAppAccess::Get().Reset();
        CAppAccess::Get().Attach(m_db.get(), nullptr, nullptr);
    }
    // The database itself is not closed here; only the shared access state is cleared again.
    void TearDown() override { CAppAccess::Get().Reset(); }
    // As a member, the scripted prompt exists for the whole of each test, from before SetUp until
    // after TearDown.
    CW32ScriptedPrompt m_prompt;
};

TEST_F(AdministrationTest, AdminDialogWritesLoginAndProtectedFeatures) {
    // The stored mask starts as FEATURE_SYNC plus an extra 0x4 bit. The value read back after
    // saving shows that this extra bit is dropped.
    Table(TBL_SETTINGS).SetValue(0, "AppProtection", QString::number(FEATURE_SYNC | 0x4));
    // Login starts off, so the single click on appLogin further down must store 1.
    Table(TBL_SETTINGS).SetValue(0, "AppLogin", "0");
    CAdminDlg dlg(*m_db);
    dlg.show();
    auto* features = Child<CCheckList>(&dlg, "features");
    // There is one row per ProtectedFeatures() entry, in that order. Row 1 is checked only because
    // FEATURE_SYNC was stored.
    ASSERT_EQ(features->topLevelItemCount(), ProtectedFeatures().size());
    EXPECT_EQ(features->topLevelItem(0)->text(0), "Software Updates");
    EXPECT_EQ(features->headerItem()->text(0), "Administrator Protected Features");
    EXPECT_TRUE(features->IsChecked(1)); // Unit Synchronisation
    EXPECT_FALSE(features->IsChecked(0));
    EXPECT_EQ(Child<QLineEdit>(&dlg, "userId")->text(), "ADMIN");
    EXPECT_TRUE(Child<QLineEdit>(&dlg, "userId")->isReadOnly());
    SaveShot(&dlg, "admin");

    // Trace: row 0 goes from off to on (Software), row 1 from on to off (Sync), and row 3 from off
    // to on. The saved mask shows row 3 as FEATURE_EXPORT.
    ClickRow(features, 0); // a click on the text toggles once
    ClickRow(features, 1);
    ClickRow(features, 3);
    EXPECT_TRUE(features->IsChecked(0));
    EXPECT_FALSE(features->IsChecked(1));
    QTest::mouseClick(Child<QCheckBox>(&dlg, "appLogin"), Qt::LeftButton);
    QTest::mouseClick(Child<QPushButton>(&dlg, "okButton"), Qt::LeftButton);
    // OK accepts at once, and the new protection is visible through CAppAccess without reopening
    // anything.
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Bits of unlisted features do not survive; the protection in force follows at once.
    EXPECT_EQ(CAppAccess::Get().Protection(), FEATURE_SOFTWARE | FEATURE_EXPORT | FEATURE_ADMIN);
    // Reopen closes the database and opens the file again, so the checks below read only what was
    // written to disk.
    Reopen();
    // FEATURE_ADMIN is part of the protection in force but is not part of the stored setting.
    EXPECT_EQ(m_db->ReadSetting("AppProtection"), FEATURE_SOFTWARE | FEATURE_EXPORT);
    EXPECT_EQ(m_db->ReadSetting("AppLogin"), 1);
}

TEST_F(AdministrationTest, ClearAllAndSelectAll) {
    CAdminDlg dlg(*m_db);
    dlg.show();
    auto* features = Child<CCheckList>(&dlg, "features");
    QTest::mouseClick(Child<QPushButton>(&dlg, "selectAll"), Qt::LeftButton);
    // The expected mask is built from the list itself, so adding a feature to the list does not
    // break this check.
    int all = 0;
    for (const CProtectedFeature& f : ProtectedFeatures())
        all |= f.m_nBit;
    QTest::mouseClick(Child<QPushButton>(&dlg, "okButton"), Qt::LeftButton);
    EXPECT_EQ(m_db->ReadSetting("AppProtection"), all);
    // A second dialog on the same database must read the stored mask back with every row checked.
    CAdminDlg again(*m_db);
    again.show();
    features = Child<CCheckList>(&again, "features");
    for (int i = 0; i < features->topLevelItemCount(); ++i)
        EXPECT_TRUE(features->IsChecked(i));
    QTest::mouseClick(Child<QPushButton>(&again, "clearAll"), Qt::LeftButton);
    QTest::mouseClick(Child<QPushButton>(&again, "okButton"), Qt::LeftButton);
    EXPECT_EQ(m_db->ReadSetting("AppProtection"), 0);
    // Even with a stored value of 0, the protection in force still contains FEATURE_ADMIN.
    EXPECT_EQ(CAppAccess::Get().Protection(), FEATURE_ADMIN); // always on
}

TEST_F(AdministrationTest, PasswordButtonCreatesTheAdministrator) {
    CAdminDlg dlg(*m_db);
    dlg.show();
    // The script polls on a timer and has to exist before the click. The click only returns once
    // the modal password dialog has closed.
    CModalScript script;
    bool disabledMeanwhile = false;
    // This step runs inside the password dialog's own event loop, while the admin dialog is still
    // waiting underneath it.
    script.Then([&](QWidget* w) {
        disabledMeanwhile = !Child<QPushButton>(&dlg, "okButton")->isEnabled();
        // The text is typed in lower case, yet the stored code must equal PasswordCode of the
        // upper-case text.
        QTest::keyClicks(Child<QLineEdit>(w, "password"), "boss1");
        QTest::keyClicks(Child<QLineEdit>(w, "confirm"), "boss1");
        QTest::mouseClick(Child<QPushButton>(w, "okButton"), Qt::LeftButton);
    });
    QTest::mouseClick(Child<QPushButton>(&dlg, "passwordButton"), Qt::LeftButton);
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_TRUE(Child<QPushButton>(&dlg, "okButton")->isEnabled());
    // Before the password was set there was no need for an ADMIN user row; now one must exist.
    const int admin = Table(TBL_USERS).FindRecord("ID", "ADMIN");
    ASSERT_GE(admin, 0);
    EXPECT_EQ(Table(TBL_USERS).GetNumber(admin, "Password"), PasswordCode("BOSS1"));
}

TEST_F(AdministrationTest, RestrictionsAreStoredInListOrder) {
    // "buttons" is stored in lower case but still checks row 0 (Buttons), so restrictions are
    // matched without regard to case.
    const int user =
        AddRow(TBL_USERS, {{"ID", "U7"}, {"Name", "Sam"}, {"Restrictions", "buttons;Worklist"}});
    CRestrictionsDlg dlg(Table(TBL_USERS), user);
    dlg.show();
    // The title is made of the user's ID and Name joined by " - ".
    EXPECT_EQ(dlg.windowTitle(), "U7 - Sam");
    auto* list = Child<CCheckList>(&dlg, "restrictions");
    ASSERT_EQ(list->topLevelItemCount(), UserRestrictions().size());
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        EXPECT_EQ(list->IsChecked(i), i == 0 || i == 3) << i;
    SaveShot(&dlg, "restrictions");
    // Checked in another order than the list's.
    ClickRow(list, 8); // Settings
    ClickRow(list, 0); // Buttons off
    ClickRow(list, 5); // Location
    QTest::mouseClick(Child<QPushButton>(&dlg, "okButton"), Qt::LeftButton);
    EXPECT_EQ(Table(TBL_USERS).GetValue(user, "Restrictions"), "Worklist;Location;Settings");

    // A fresh dialog on the same row reads back the value just saved. With nothing checked, an
    // empty string is stored.
    CRestrictionsDlg none(Table(TBL_USERS), user);
    none.show();
    QTest::mouseClick(Child<QPushButton>(&none, "clearAll"), Qt::LeftButton);
    QTest::mouseClick(Child<QPushButton>(&none, "okButton"), Qt::LeftButton);
    EXPECT_EQ(Table(TBL_USERS).GetValue(user, "Restrictions"), "");
}

TEST_F(AdministrationTest, RestrictionsCancelWritesNothing) {
    const int user = AddRow(TBL_USERS, {{"ID", "U8"}, {"Restrictions", "Tagging"}});
    CRestrictionsDlg dlg(Table(TBL_USERS), user);
    dlg.show();
    QTest::mouseClick(Child<QPushButton>(&dlg, "selectAll"), Qt::LeftButton);
    QTest::mouseClick(Child<QPushButton>(&dlg, "cancelButton"), Qt::LeftButton);
    // Cancel leaves the earlier value untouched, even after selectAll changed every row.
    EXPECT_EQ(Table(TBL_USERS).GetValue(user, "Restrictions"), "Tagging");
}

// code is the prefix text, version is the product version string, db is the numeric database
// version, and expected is the full line.
struct ComponentsCase {
    const char* code;
    const char* version;
    int db;
    const char* expected;
};

class ComponentsTest : public ::testing::TestWithParam<ComponentsCase> {};

TEST_P(ComponentsTest, ComponentsLine) {
    const ComponentsCase c = GetParam();
    EXPECT_EQ(CAboutDlg::ComponentsLine(c.code, c.version, c.db), c.expected);
}

// Decimal trace for db: 1210042 splits into 12 (db / 100000), 10 ((db / 1000) % 100) and r42 (db %
// 1000). A revision of 0 is left off, as 106000 shows, and a db of 0 drops the DB part. AP is
// taken from the text before the first space with V characters trimmed from its ends, so "VV3.1V"
// gives 3.1. An empty code drops the "code: " prefix.
INSTANTIATE_TEST_SUITE_P(
    Versions, ComponentsTest,
    ::testing::Values(
        ComponentsCase{"PQ47", "V2.20 25/APR/2025", 106001,
                       "PQ47: AP2.20, DB1.06r1, FW1.06, RM1.03, BW0.70"},
        ComponentsCase{"", "V2.20 25/APR/2025", 106000, "AP2.20, DB1.06, FW1.06, RM1.03, BW0.70"},
        ComponentsCase{"PQ47", "2.20", 0, "PQ47: FW1.06, RM1.03, BW0.70"}, // no space: no AP
        ComponentsCase{"X", "VV3.1V build", 1210042,
                       "X: AP3.1, DB12.10r42, FW1.06, RM1.03, BW0.70"}));

TEST_F(AdministrationTest, AboutBoxForms) {
    // This is the plain form, with the database, so the components line carries the real database
    // version.
    CAboutDlg about(false, m_db.get());
    about.show();
    const QString app = CAppValues::Get().m_strAppName;
    EXPECT_EQ(about.windowTitle(), "About " + app + "...");
    EXPECT_EQ(Child<QLabel>(&about, "productLine")->text(), app);
    EXPECT_TRUE(Child<QLabel>(&about, "productLine")->font().bold());
    EXPECT_EQ(Child<QLabel>(&about, "versionLine")->text(), W32ProductVersion());
    EXPECT_EQ(Child<QLabel>(&about, "componentsLine")->text(),
              CAboutDlg::ComponentsLine("PQ47", W32ProductVersion(), m_db->DatabaseVersion()));
    EXPECT_TRUE(Child<QLabel>(&about, "componentsLine")->text().startsWith("PQ47: AP"));
    EXPECT_EQ(Child<QPushButton>(&about, "okButton")->text(), "Ok");
    // Child returns null here because the plain form has no cancel button at all.
    EXPECT_FALSE(Child<QPushButton>(&about, "cancelButton"));
    EXPECT_EQ(about.palette().color(QPalette::Window), QColor(Qt::white));
    SaveShot(&about, "about");

    // The accepting form needs no database. Its Decline button rejects the dialog.
    CAboutDlg accept(true, nullptr);
    accept.show();
    EXPECT_EQ(Child<QPushButton>(&accept, "okButton")->text(), "Accept");
    ASSERT_TRUE(Child<QPushButton>(&accept, "cancelButton"));
    EXPECT_EQ(Child<QPushButton>(&accept, "cancelButton")->text(), "Decline");
    SaveShot(&accept, "about-accept");
    QTest::mouseClick(Child<QPushButton>(&accept, "cancelButton"), Qt::LeftButton);
    EXPECT_EQ(accept.result(), QDialog::Rejected);
}
} // namespace
