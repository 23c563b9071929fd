// Login, password codes and the protected-action checks on a real copy of the template, with
// the password dialog driven by real keys and the messages answered by the scripted prompt.
#include "DbFixture.h"
#include "GuiHelpers.h"
#include "db/DbFixture.h"
#include "dialogs/AppAccess.h"
#include "dialogs/PasswordCode.h"
#include "dialogs/PasswordDlg.h"
#include "platform/AppValues.h"
#include "platform/W32Prompt.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// These are the exact texts the prompt must receive. kProtected ends every protected-action
// question, after an optional feature line.
const QString kInvalid = "Invalid User ID or Password; or the User is not authorised to login "
                         "to this Application.";
const QString kProtected =
    "This is an Administrator Protected Feature!\n\nAre you sure you want to continue?";

// Types into the password dialog and presses OK (or Cancel).
CModalScript::Step Type(const QString& id, const QString& password, bool ok = true) {
    // Builds a CModalScript step that types into the dialog's named line edits with real key
    // events, then clicks OK or Cancel. An empty id leaves the ID field untouched, for forms where
    // it is preset and read-only.
    return [=](QWidget* w) {
        if (!id.isEmpty()) QTest::keyClicks(Child<QLineEdit>(w, "userId"), id);
        QTest::keyClicks(Child<QLineEdit>(w, "password"), password);
        QTest::mouseClick(Child<QPushButton>(w, ok ? "okButton" : "cancelButton"), Qt::LeftButton);
    };
}

// Counts the users-page calls and keeps the last title, so tests can see what login asked of its
// host.
struct Host : CLoginHost {
    void ShowUsersPage() override { ++m_nShown; }
    void RefreshUsersPage() override { ++m_nRefreshed; }
    void SetTitle(const QString& title) override { m_strTitle = title; }
    int m_nShown = 0, m_nRefreshed = 0;
    QString m_strTitle;
};

// Resets the CAppAccess singleton around each test and attaches it to the fixture's database and
// Host. This keeps the logged-in level and other state from carrying over into the next test.
class AccessTest : public CDbFixture {
protected:
    void SetUp() override {
        CDbFixture::SetUp();
        CAppAccess::Get().Reset();
        CAppAccess::Get().Attach(m_db.get(), nullptr, &m_host);
    }
    void TearDown() override { CAppAccess::Get().Reset(); }
    // Stores the password as its PasswordCode, the number that logins compare with, and writes
    // AppUser as 1 or 0.
    void AddUser(const QString& id, const QString& name, const QString& password, bool appUser) {
        AddRow(TBL_USERS, {{"ID", id},
                           {"Name", name},
                           {"Password", QString::number(PasswordCode(password))},
                           {"AppUser", appUser ? "1" : "0"}});
    }
    // Writes the AppProtection setting, then calls RefreshProtection so the checks see the new
    // bits.
    void SetProtection(int bits) {
        Table(TBL_SETTINGS).SetValue(0, "AppProtection", QString::number(bits));
        CAppAccess::Get().RefreshProtection();
    }
    // Returns the texts of every message the fixture's prompt received, in order.
    QStringList Asked() const {
        QStringList texts;
        for (const W32PromptRequest& r : m_prompt.m_asked)
            texts << r.text;
        return texts;
    }

    CW32ScriptedPrompt m_prompt;
    Host m_host;
};

// PasswordCode is the CRC-32 of the text, read as a signed 32-bit number, and the empty text gives
// 0.
TEST(PasswordCodeTest, IsTheStandardCrc32StoredSigned) {
    EXPECT_EQ(Crc32("123456789"), 0xCBF43926u); // the published check value
    EXPECT_EQ(Crc32(""), 0u);
    EXPECT_EQ(PasswordCode(""), 0);
    // 0xCBF43926 is above 0x7FFFFFFF, so it is stored as a negative number.
    EXPECT_EQ(PasswordCode("123456789"), static_cast<int32_t>(0xCBF43926u));
    EXPECT_LT(PasswordCode("123456789"), 0);
    EXPECT_EQ(PasswordCode("SECRET"), static_cast<int32_t>(Crc32("SECRET")));
    EXPECT_NE(PasswordCode("SECRET"), PasswordCode("SECRET1"));
}

// Focus starts on the ID field. Typed letters are upper-cased and everything other than letters
// and digits is dropped, so ab-c 1_x becomes ABC1X. The password keeps only its first 20
// characters.
TEST(PasswordDlgTest, FieldsTakeCapitalsAndDigitsOnlyUpToTwenty) {
    CPasswordDlg dlg(CPasswordDlg::LoginForm, {});
    dlg.show();
    auto* id = Child<QLineEdit>(&dlg, "userId");
    auto* password = Child<QLineEdit>(&dlg, "password");
    EXPECT_EQ(dlg.focusWidget(), id);
    QTest::keyClicks(id, "ab-c 1_x");
    EXPECT_EQ(id->text(), "ABC1X");
    QTest::keyClicks(password, "abcdefghij0123456789klm!");
    EXPECT_EQ(password->text(), "ABCDEFGHIJ0123456789");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // The login form has no confirmation.
    EXPECT_FALSE(Child<QLineEdit>(&dlg, "confirm")->isVisible());
    EXPECT_FALSE(Child<QLabel>(&dlg, "confirmLabel")->isVisible());
    SaveShot(&dlg, "password-login");
}

// When the confirmation differs, OK shows one message, clears the confirmation, moves focus there
// and leaves the dialog open. A matching entry accepts it, and Code() returns the code of the
// upper-cased password.
TEST(PasswordDlgTest, NewPasswordFormChecksTheConfirmation) {
    CW32ScriptedPrompt prompt;
    CPasswordDlg dlg(CPasswordDlg::NewPasswordForm, "ADMIN");
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Enter New Password");
    auto* id = Child<QLineEdit>(&dlg, "userId");
    auto* password = Child<QLineEdit>(&dlg, "password");
    auto* confirm = Child<QLineEdit>(&dlg, "confirm");
    EXPECT_TRUE(id->isReadOnly());
    EXPECT_EQ(dlg.focusWidget(), password);
    EXPECT_TRUE(confirm->isVisible());
    QTest::keyClicks(password, "gate7");
    QTest::keyClicks(confirm, "gate8");
    QTest::mouseClick(Child<QPushButton>(&dlg, "okButton"), Qt::LeftButton);
    ASSERT_EQ(prompt.m_asked.size(), 1);
    EXPECT_EQ(prompt.m_asked[0].text, "Passwords do not match.");
    EXPECT_TRUE(confirm->text().isEmpty());
    EXPECT_EQ(dlg.focusWidget(), confirm);
    EXPECT_TRUE(dlg.isVisible());
    QTest::keyClicks(confirm, "gate7");
    QTest::mouseClick(Child<QPushButton>(&dlg, "okButton"), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Code(), PasswordCode("GATE7"));
    SaveShot(&dlg, "password-new");
}

// A user who logs in here needs a password; one who only logs in on a Unit may have none.
TEST(PasswordDlgTest, EmptyNewPasswordOnlyWhereNoneIsRequired) {
    // With both fields empty, OK on a dialog that requires a password says so, puts focus on the
    // password and stays open. Otherwise it accepts at once with the code of the empty text, which
    // is 0.
    const QString kNeeded =
        "A user who may log in to this application needs a password.\n\nPlease enter one.";
    for (const bool required : {true, false}) {
        SCOPED_TRACE(required);
        CW32ScriptedPrompt prompt;
        CPasswordDlg dlg(CPasswordDlg::NewPasswordForm, "BOB");
        dlg.RequirePassword(required);
        dlg.show();
        QTest::mouseClick(Child<QPushButton>(&dlg, "okButton"), Qt::LeftButton);
        if (!required) {
            EXPECT_TRUE(prompt.m_asked.isEmpty());
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_EQ(dlg.Code(), PasswordCode(""));
            continue;
        }
        ASSERT_EQ(prompt.m_asked.size(), 1);
        EXPECT_EQ(prompt.m_asked[0].text, kNeeded);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.focusWidget(), Child<QLineEdit>(&dlg, "password"));
        QTest::keyClicks(Child<QLineEdit>(&dlg, "password"), "b1");
        QTest::keyClicks(Child<QLineEdit>(&dlg, "confirm"), "b1");
        QTest::mouseClick(Child<QPushButton>(&dlg, "okButton"), Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.Code(), PasswordCode("B1"));
    }
}

// With only a password typed, OK names the missing ID and returns focus to that field.
TEST(PasswordDlgTest, EmptyUserIdIsRefused) {
    CW32ScriptedPrompt prompt;
    CPasswordDlg dlg(CPasswordDlg::LoginForm, {});
    dlg.show();
    QTest::keyClicks(Child<QLineEdit>(&dlg, "password"), "X");
    QTest::mouseClick(Child<QPushButton>(&dlg, "okButton"), Qt::LeftButton);
    ASSERT_EQ(prompt.m_asked.size(), 1);
    EXPECT_EQ(prompt.m_asked[0].text, "User ID required.");
    EXPECT_EQ(dlg.focusWidget(), Child<QLineEdit>(&dlg, "userId"));
    EXPECT_TRUE(dlg.isVisible());
}

// The only user may not log in here, so login at start goes through after one warning, shows the
// users page and leaves the level at nobody.
TEST_F(AccessTest, NobodyAuthorisedPassesWithAWarning) {
    AddUser("U1", "", "PW", false);
    EXPECT_TRUE(CAppAccess::Get().Login(LOGIN_START));
    EXPECT_EQ(m_host.m_nShown, 1);
    ASSERT_EQ(Asked().size(), 1);
    EXPECT_TRUE(Asked()[0].startsWith("WARNING: There are currently no Users authorised"));
    EXPECT_EQ(CAppAccess::Get().Level(), LEVEL_NOBODY);
}

// The script answers three dialogs in turn: a wrong password, then U2, who may not log in here,
// then U1 with the right password. Each refusal shows the same message and opens the dialog again.
// The title joins the application name, the user's name and the ID in brackets.
TEST_F(AccessTest, UserLoginRetriesUntilRightAndSetsTheTitle) {
    AddUser("ADMIN", "Administrator", "SECRET", true);
    AddUser("U1", "Jo Bloggs", "PW", true);
    AddUser("U2", "", "PW", false);
    CModalScript script;
    script.Then(Type("u1", "wrong")).Then(Type("u2", "pw")).Then(Type("u1", "pw"));
    EXPECT_TRUE(CAppAccess::Get().Login(LOGIN_START));
    EXPECT_EQ(script.Left(), 0);
    EXPECT_EQ(script.m_nUnexpected, 0);
    // A wrong password and a user who may not log in get the same message.
    EXPECT_EQ(Asked(), QStringList({kInvalid, kInvalid}));
    EXPECT_EQ(CAppAccess::Get().Level(), LEVEL_USER);
    EXPECT_EQ(m_host.m_strTitle, CAppValues::Get().m_strAppName + " - Jo Bloggs [U1]");
    EXPECT_FALSE(CAppAccess::Get().IsAdministrator());
}

// ADMIN logs in even with AppUser off. Its name is empty, so the title carries only the ID.
TEST_F(AccessTest, AdminAtStartGetsTheAdministratorLevel) {
    AddUser("ADMIN", "", "", false); // an ADMIN record always may log in
    AddUser("U1", "", "PW", true);
    CModalScript script;
    script.Then(Type("admin", "")); // the empty password matches the stored code 0
    EXPECT_TRUE(CAppAccess::Get().Login(LOGIN_START));
    EXPECT_EQ(script.m_nUnexpected, 0);
    EXPECT_TRUE(CAppAccess::Get().IsAdministrator());
    EXPECT_EQ(m_host.m_strTitle, CAppValues::Get().m_strAppName + " - ADMIN");
    // The administrator goes on without questions.
    SetProtection(0xFFFFFFF);
    // A false result lets the action go ahead, and at the administrator level it comes without any
    // question.
    EXPECT_FALSE(CAppAccess::Get().CheckProtectedAction(FEATURE_ADMIN | FEATURE_SYNC));
    EXPECT_TRUE(m_prompt.m_asked.isEmpty());
}

// Cancel makes the login fail and leaves no level and no title.
TEST_F(AccessTest, CancelledLoginFails) {
    AddUser("U1", "", "PW", true);
    CModalScript script;
    script.Then(Type("U1", "", false));
    EXPECT_FALSE(CAppAccess::Get().Login(LOGIN_START));
    EXPECT_EQ(CAppAccess::Get().Level(), LEVEL_NOBODY);
    EXPECT_EQ(m_host.m_strTitle, "");
}

// With AppLogin at 0, start succeeds with no dialog; the empty script would count any dialog that
// appeared as unexpected. With AppLogin at 1, a cancelled dialog makes start fail and a correct
// login makes it succeed.
TEST_F(AccessTest, StartAsksForALoginOnlyWhenRequired) {
    AddUser("U1", "", "PW", true);
    Table(TBL_SETTINGS).SetValue(0, "AppLogin", "0");
    CModalScript script;
    EXPECT_TRUE(CAppAccess::Get().LoginAtStart());
    Table(TBL_SETTINGS).SetValue(0, "AppLogin", "1");
    script.Then(Type("U1", "", false)); // cancelled: the application ends
    EXPECT_FALSE(CAppAccess::Get().LoginAtStart());
    script.Then(Type("U1", "PW"));
    EXPECT_TRUE(CAppAccess::Get().LoginAtStart());
    EXPECT_EQ(script.Left(), 0);
    EXPECT_EQ(script.m_nUnexpected, 0);
    EXPECT_EQ(CAppAccess::Get().Level(), LEVEL_USER);
}

// With no ADMIN record, an administrator login first notes that it is missing, then asks for a new
// password. An empty password is refused with a message, and k9 is then accepted. The new record
// is stored with the name Administrator, the code of K9, AppUser set and a positive UID. Nobody is
// logged in, and the host is asked once to refresh the users page.
TEST_F(AccessTest, MissingAdministratorIsCreatedWithItsPassword) {
    CModalScript script;
    script.Then([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), "Enter New Password");
        EXPECT_EQ(Child<QLineEdit>(w, "userId")->text(), "ADMIN");
        // No empty password for the administrator: said, and the dialog stays.
        QTest::mouseClick(Child<QPushButton>(w, "okButton"), Qt::LeftButton);
        EXPECT_TRUE(w->isVisible());
        QTest::keyClicks(Child<QLineEdit>(w, "password"), "k9");
        QTest::keyClicks(Child<QLineEdit>(w, "confirm"), "k9");
        QTest::mouseClick(Child<QPushButton>(w, "okButton"), Qt::LeftButton);
    });
    EXPECT_TRUE(CAppAccess::Get().Login(LOGIN_ADMIN));
    ASSERT_EQ(Asked().size(), 2);
    EXPECT_TRUE(Asked()[0].startsWith("NOTE: There is currently no 'ADMIN' Administrator"));
    EXPECT_TRUE(Asked()[1].startsWith("A user who may log in to this application needs a"));
    EXPECT_EQ(CAppAccess::Get().Level(), LEVEL_NOBODY); // creating it logs nobody in
    EXPECT_EQ(m_host.m_nRefreshed, 1);
    // Reopen reads the file again, so the checks below see what was saved and not the table held
    // in memory.
    Reopen(); // saved in the file
    const CQ47DatabaseTable& users = Table(TBL_USERS);
    const int admin = users.FindRecord("ID", "ADMIN");
    ASSERT_GE(admin, 0);
    EXPECT_EQ(users.GetValue(admin, "Name"), "Administrator");
    EXPECT_EQ(users.GetNumber(admin, "Password"), PasswordCode("K9"));
    EXPECT_TRUE(users.GetFlag(admin, "AppUser"));
    EXPECT_GT(users.GetNumber(admin, "UID"), 0);
}

// The ID check ignores case and accepts ADMIN even without a record. It accepts a user with
// AppUser set and refuses one without it or an unknown ID.
TEST_F(AccessTest, UsersWhoLogInHereAreTheAdministratorAndTheAppUsers) {
    AddUser("BOB", "Bob", "", true);
    AddUser("UNIT1", "Carol", "", false);
    const struct {
        const char* id;
        bool logsIn;
    } cases[] = {
        {"ADMIN", true}, {"admin", true}, {"BOB", true}, {"UNIT1", false}, {"NOBODY", false}};
    for (const auto& c : cases)
        EXPECT_EQ(CAppAccess::Get().LogsInHere(c.id), c.logsIn) << c.id;
}

struct QuestionCase {
    int bits;
    const char* first; // the question's first line, empty when it stands alone
};

class ProtectedQuestionTest : public ::testing::TestWithParam<QuestionCase> {};

TEST_P(ProtectedQuestionTest, NamesTheLastProtectedFeature) {
    const QuestionCase c = GetParam();
    // The expected text is the feature line with "..." and a blank line, followed by kProtected;
    // an empty first line leaves kProtected alone.
    const QString expected = (*c.first ? QString(c.first) + "...\n\n" : QString()) + kProtected;
    EXPECT_EQ(CAppAccess::ProtectedQuestion(c.bits), expected);
}

// When several bits are set, the question names the feature that comes last in the feature list,
// and FEATURE_ADMIN alone adds no line.
INSTANTIATE_TEST_SUITE_P(
    Bits, ProtectedQuestionTest,
    ::testing::Values(QuestionCase{FEATURE_ADMIN, ""}, QuestionCase{FEATURE_EXPORT, "EXPORT DATA"},
                      QuestionCase{FEATURE_DELETION | FEATURE_PROTOCOLS, "ADD OR MODIFY PROTOCOLS"},
                      // list order, not bit order: deletion comes after export in the list
                      QuestionCase{FEATURE_DELETION | FEATURE_EXPORT, "DATA DELETION"},
                      QuestionCase{FEATURE_SOFTWARE | FEATURE_SYNC, "UNIT SYNCHRONISATION"},
                      QuestionCase{FEATURE_FILTERS | FEATURE_ADMIN,
                                   "CREATE OR MODIFY DATA FILTERS"}));

// A protection of 0 counts as FEATURE_ADMIN alone, so other features and a results deletion pass
// with no question. The administration check asks Yes/No with No preselected, and answering No
// returns true, which stops the action.
TEST_F(AccessTest, OnlyAdministrationIsProtectedByDefault) {
    SetProtection(0);
    EXPECT_EQ(CAppAccess::Get().Protection(), FEATURE_ADMIN);
    EXPECT_FALSE(CAppAccess::Get().CheckProtectedAction(FEATURE_SYNC | FEATURE_EXPORT));
    EXPECT_FALSE(CAppAccess::Get().CheckPageAction(ACTION_DELETE, TBL_RESULTS));
    EXPECT_TRUE(m_prompt.m_asked.isEmpty());
    m_prompt.Answer(W32Answer::No);
    EXPECT_TRUE(CAppAccess::Get().CheckProtectedAction(FEATURE_ADMIN));
    ASSERT_EQ(m_prompt.m_asked.size(), 1);
    EXPECT_EQ(m_prompt.m_asked[0].text, kProtected);
    EXPECT_EQ(m_prompt.m_asked[0].buttons, W32Buttons::YesNo);
    EXPECT_EQ(m_prompt.m_asked[0].preselected, W32Answer::No);
}

// With protocols protected, every protected page action asks the question and then the
// administrator's password, even right after a correct one. The level stays at nobody throughout.
TEST_F(AccessTest, ConfirmationAsksTheAdministratorEveryTime) {
    AddUser("ADMIN", "", "SECRET", true);
    SetProtection(FEATURE_PROTOCOLS);
    CModalScript script;
    script
        .Then([](QWidget* w) {
            // ID preset and read-only, focus on the password
            EXPECT_TRUE(Child<QLineEdit>(w, "userId")->isReadOnly());
            EXPECT_EQ(Child<QLineEdit>(w, "userId")->text(), "ADMIN");
            Type({}, "secret")(w);
        })
        .Then(Type({}, "secret"));
    // Two Yes answers, one for each of the two questions that follow.
    m_prompt.Answer(W32Answer::Yes);
    m_prompt.Answer(W32Answer::Yes);
    // Deleting a protocol: deletion is not protected, protocols are.
    EXPECT_FALSE(CAppAccess::Get().CheckPageAction(ACTION_DELETE, TBL_PROTOCOLS));
    EXPECT_FALSE(CAppAccess::Get().CheckPageAction(ACTION_EDIT, TBL_PROTOCOLS));
    EXPECT_EQ(script.Left(), 0);
    ASSERT_EQ(Asked().size(), 2);
    EXPECT_TRUE(Asked()[0].startsWith("ADD OR MODIFY PROTOCOLS...\n\n"));
    EXPECT_EQ(CAppAccess::Get().Level(), LEVEL_NOBODY);
    // The Units page adds nothing; a cancelled confirmation stops the action.
    EXPECT_FALSE(CAppAccess::Get().CheckPageAction(ACTION_EDIT, TBL_UNITS));
    // Yes to the question but Cancel in the password dialog returns true, which stops the add.
    script.Then(Type({}, "", false));
    m_prompt.Answer(W32Answer::Yes);
    EXPECT_TRUE(CAppAccess::Get().CheckPageAction(ACTION_ADD, TBL_PROTOCOLS));
    EXPECT_EQ(script.m_nUnexpected, 0);
}

struct PageCase {
    int action;
    Q47Table page;
    int feature;
};

class PageFeatureTest : public ::testing::TestWithParam<PageCase> {};

// PageFeature gives the feature that a page action needs. Each listed page other than results and
// units maps to its own feature. Results split edit and delete and need nothing to add, while a
// units deletion or a password change needs no feature.
TEST_P(PageFeatureTest, PagesAddTheirOwnFeature) {
    const PageCase c = GetParam();
    EXPECT_EQ(CAppAccess::PageFeature(c.action, c.page), c.feature);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageFeatureTest,
    ::testing::Values(PageCase{ACTION_ADD, TBL_USERS, FEATURE_USERS},
                      PageCase{ACTION_EDIT, TBL_WORKLIST, FEATURE_WORKLIST},
                      PageCase{ACTION_DELETE, TBL_TESTPLANS, FEATURE_TESTPLANS},
                      PageCase{ACTION_EDIT, TBL_LOCATIONS, FEATURE_LOCATIONS},
                      PageCase{ACTION_ADD, TBL_SITES, FEATURE_SITES},
                      PageCase{ACTION_ADD, TBL_ASSAYS, FEATURE_ASSAYS},
                      PageCase{ACTION_FILTER | ACTION_EDIT, TBL_FILTERS, FEATURE_FILTERS},
                      PageCase{ACTION_ADD, TBL_RESULTS, 0},
                      PageCase{ACTION_EDIT, TBL_RESULTS, FEATURE_EDIT_RESULTS},
                      PageCase{ACTION_DELETE, TBL_RESULTS, FEATURE_DELETE_RESULTS},
                      PageCase{ACTION_DELETE, TBL_UNITS, 0},
                      PageCase{ACTION_PASSWORD, TBL_USERS, 0}));
} // namespace

// A refused and a successful administrator login each add an AuditTrail row with ADMIN as the
// record key. The user column is empty on the refusal and ADMIN on the success. Neither typed
// password may appear in the old value, new value or reason columns.
TEST_F(AccessTest, AdministratorLoginsAreInTheTrailWithoutThePassword) {
    AddUser("ADMIN", "", "SECRET", false);
    CModalScript script;
    script.Then(Type("admin", "guess")).Then(Type("admin", "SECRET"));
    EXPECT_TRUE(CAppAccess::Get().Login(LOGIN_START));
    EXPECT_EQ(script.m_nUnexpected, 0);
    const QString file = m_db->DatabasePath();
    EXPECT_EQ(
        QueryColumn(file, "SELECT Action || ' ' || RecordKey || ' ' || AppUser FROM "
                          "AuditTrail WHERE Action LIKE 'administrator%' ORDER BY Seq"),
        QStringList({"administrator login refused ADMIN ", "administrator login ADMIN ADMIN"}));
    EXPECT_EQ(QueryColumn(file, "SELECT count(*) FROM AuditTrail WHERE OldValue || NewValue || "
                                "Reason LIKE '%guess%' OR OldValue || NewValue || Reason LIKE "
                                "'%SECRET%'"),
              QStringList({"0"}));
}
