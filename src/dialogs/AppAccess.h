#pragma once
// Who is logged in and what the administrator protects: the login level, the protection value
// in force, the login itself and the checks that protected actions pass. Process-wide, like
// the main window it serves.
#include "db/Q47Database.h"

#include <QList>
#include <QString>

class QWidget;

struct CProtectedFeature {
    const char* m_pszName;
    int m_nBit;
};
// The features an administrator may protect, in list order.
const QList<CProtectedFeature>& ProtectedFeatures();

enum FeatureBit {
    FEATURE_ADMIN = 0x1,
    FEATURE_DELETION = 0x8,
    FEATURE_SOFTWARE = 0x10,
    FEATURE_SYNC = 0x20,
    FEATURE_IMPORT = 0x40,
    FEATURE_EXPORT = 0x80,
    FEATURE_EDIT_RESULTS = 0x1000,
    FEATURE_DELETE_RESULTS = 0x2000,
    FEATURE_USERS = 0x10000,
    FEATURE_PASSWORD = 0x20000,
    FEATURE_WORKLIST = 0x100000,
    FEATURE_TESTPLANS = 0x200000,
    FEATURE_LOCATIONS = 0x400000,
    FEATURE_SITES = 0x800000,
    FEATURE_PROTOCOLS = 0x1000000,
    FEATURE_ASSAYS = 0x2000000,
    FEATURE_UNIT_SETTINGS = 0x4000000,
    FEATURE_FILTERS = 0x10000000,
};

// Page actions passed to CheckPageAction.
enum PageAction {
    ACTION_ADD = 0x2,
    ACTION_EDIT = 0x4,
    ACTION_DELETE = 0x8,
    ACTION_PASSWORD = FEATURE_PASSWORD,
    ACTION_FILTER = FEATURE_FILTERS,
};

enum LoginPurpose { LOGIN_START = 1, LOGIN_ADMIN = 2, LOGIN_CONFIRM = 3 };
enum LoginLevel { LEVEL_NOBODY = 0, LEVEL_USER = 1, LEVEL_ADMIN = 2 };

// What a login asks of the main window.
class CLoginHost {
public:
    virtual ~CLoginHost() = default;
    virtual void ShowUsersPage() {}
    virtual void RefreshUsersPage() {}
    virtual void SetTitle(const QString&) {}
};

class CAppAccess {
public:
    static CAppAccess& Get();

    // The database and window the logins work with; host may be null.
    void Attach(CQ47Database* db, QWidget* window, CLoginHost* host);
    // Back to nobody logged in and nothing attached.
    void Reset();

    int Level() const { return m_nLevel; }
    bool IsAdministrator() const { return m_nLevel == LEVEL_ADMIN; }
    // "AppProtection" with the administration bit, read from Settings.
    void RefreshProtection();
    int Protection() const { return m_nProtection; }

    bool Login(int purpose);
    // The start of the main window: the protection in force, then the login when "AppLogin"
    // asks for one. False when the application must end.
    bool LoginAtStart();
    // True when the action must not go on.
    bool CheckProtectedAction(int bits);
    bool CheckPageAction(int action, Q47Table page);
    bool SetAdministratorPassword();
    // Whether the user logs in to this application (ADMIN always, others by their "AppUser"
    // flag): such a user must have a password.
    bool LogsInHere(const QString& id) const;
    // The application name, and after a login who is logged in.
    QString WindowTitle() const;
    // Who is logged in: "Name [ID]", or the ID of a user without a name; empty for nobody.
    QString LoggedIn() const { return m_strWho.section(QStringLiteral(" - "), 1); }

    // The question asked before a protected action with these effective bits.
    static QString ProtectedQuestion(int bits);
    // The feature bit a page adds to an action (0 when none).
    static int PageFeature(int action, Q47Table page);

private:
    void NoteAdminLogin(const QString& id, bool ok);
    int FindUser(const QString& id) const;
    bool AnyAppUser() const;
    void EnsureAdminMayLogIn();

    CQ47Database* m_pDb = nullptr;
    QWidget* m_pWindow = nullptr;
    CLoginHost* m_pHost = nullptr;
    int m_nLevel = LEVEL_NOBODY;
    int m_nProtection = FEATURE_ADMIN;
    QString m_strWho;
};
