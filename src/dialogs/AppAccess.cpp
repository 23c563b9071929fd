/*
 * Keeps who is logged in and which features need the administrator, in one shared CAppAccess
 * reached through Get. Attach supplies the database, window and host that the rest relies on; with
 * no database, Login refuses and FindUser finds nobody. Login shows the password dialog until a
 * matching user is entered or the dialog is cancelled, then records the level, audit user and
 * title suffix. CheckProtectedAction and CheckPageAction return true when an action must be
 * stopped, asking for an administrator's confirmation first.
 */
#include "dialogs/AppAccess.h"

#include "db/AuditTrail.h"
#include "dialogs/PasswordDlg.h"
#include "platform/AppValues.h"
#include "platform/W32Prompt.h"

namespace {
const QString kAdmin = QStringLiteral("ADMIN");
} // namespace

const QList<CProtectedFeature>& ProtectedFeatures() {
    // The order sets the rows of the administrator's checklist, and ProtectedQuestion names the
    // last listed feature among the bits it is given.
    static const QList<CProtectedFeature> features = {
        {"Software Updates", FEATURE_SOFTWARE},
        {"Unit Synchronisation", FEATURE_SYNC},
        {"Import data", FEATURE_IMPORT},
        {"Export data", FEATURE_EXPORT},
        {"Data deletion", FEATURE_DELETION},
        {"Edit Test Results data", FEATURE_EDIT_RESULTS},
        {"Delete Test Results record", FEATURE_DELETE_RESULTS},
        {"Add or modify Users", FEATURE_USERS},
        {"Change User Password", FEATURE_PASSWORD},
        {"Edit Worklist", FEATURE_WORKLIST},
        {"Add or modify Test Plans", FEATURE_TESTPLANS},
        {"Add or modify Locations", FEATURE_LOCATIONS},
        {"Add or modify Sites", FEATURE_SITES},
        {"Add or modify Protocols", FEATURE_PROTOCOLS},
        {"Add or modify Assays", FEATURE_ASSAYS},
        {"Modify Unit Settings", FEATURE_UNIT_SETTINGS},
        {"Create or Modify Data Filters", FEATURE_FILTERS},
    };
    return features;
}

CAppAccess& CAppAccess::Get() {
    static CAppAccess access;
    return access;
}

void CAppAccess::Attach(CQ47Database* db, QWidget* window, CLoginHost* host) {
    m_pDb = db;
    m_pWindow = window;
    m_pHost = host;
    RefreshProtection();
}

// Assigns a freshly constructed object, so every member returns to its default, then clears the
// audit trail's app user.
void CAppAccess::Reset() {
    *this = CAppAccess();
    SetAuditAppUser({});
}

void CAppAccess::RefreshProtection() {
    // FEATURE_ADMIN is always set, with or without a database, on top of the stored AppProtection
    // bits.
    m_nProtection =
        (m_pDb ? m_pDb->ReadSetting(QStringLiteral("AppProtection")) : 0) | FEATURE_ADMIN;
}

QString CAppAccess::WindowTitle() const {
    return CAppValues::Get().m_strAppName + m_strWho;
}

int CAppAccess::FindUser(const QString& id) const {
    return m_pDb ? m_pDb->Table(TBL_USERS).FindRecord(QStringLiteral("ID"), id) : -1;
}

bool CAppAccess::AnyAppUser() const {
    // Uses m_pDb without a check; Login calls this only after its own check.
    const CQ47DatabaseTable& users = m_pDb->Table(TBL_USERS);
    for (int i = 0; i < users.GetRecordCount(); ++i)
        if (users.GetFlag(i, QStringLiteral("AppUser"))) return true;
    return false;
}

bool CAppAccess::LogsInHere(const QString& id) const {
    if (id.compare(kAdmin, Qt::CaseInsensitive) == 0) return true;
    const int row = FindUser(id);
    return row >= 0 && m_pDb->Table(TBL_USERS).GetFlag(row, QStringLiteral("AppUser"));
}

void CAppAccess::EnsureAdminMayLogIn() {
    const int admin = FindUser(kAdmin);
    // Sets the flag in memory only; nothing here saves the Users table.
    if (admin >= 0) m_pDb->Table(TBL_USERS).SetValue(admin, QStringLiteral("AppUser"), "1");
}

// An administrator's login, let in or refused, in the audit trail: the user ID only, never
// what was typed as the password. A trail that cannot be written does not lock anybody out.
void CAppAccess::NoteAdminLogin(const QString& id, bool ok) {
    AuditEntry entry;
    entry.m_strAction =
        ok ? QStringLiteral("administrator login") : QStringLiteral("administrator login refused");
    entry.m_strTable = QStringLiteral("Users");
    entry.m_strRecordKey = id;
    // A refused attempt leaves the app user empty and names the typed ID only as the record key.
    if (ok) entry.m_strAppUser = id;
    m_pDb->Record(entry);
}

bool CAppAccess::Login(int purpose) {
    if (!m_pDb) return false;
    EnsureAdminMayLogIn();
    const bool forAdmin = purpose == LOGIN_ADMIN || purpose == LOGIN_CONFIRM;
    // With no ADMIN row, an administrator login or confirmation becomes creating one, and succeeds
    // only if its password is saved.
    if (forAdmin && FindUser(kAdmin) < 0) {
        W32Message(QStringLiteral("NOTE: There is currently no 'ADMIN' Administrator user "
                                  "defined in the User IDs table.\n\nPlease create one now."));
        return SetAdministratorPassword();
    }
    // EnsureAdminMayLogIn flags any ADMIN row, so this is reached only with no ADMIN user and a
    // non-administrator purpose; the user is let in after the warning.
    if (!AnyAppUser()) {
        if (m_pHost) m_pHost->ShowUsersPage();
        W32Message(QStringLiteral(
            "WARNING: There are currently no Users authorised to login to this application."
            "\n\nPlease update the 'App User' field of the User IDs table accordingly."));
        return true;
    }
    const CQ47DatabaseTable& users = m_pDb->Table(TBL_USERS);
    int row = -1;
    for (;;) {
        CPasswordDlg dlg(CPasswordDlg::LoginForm, forAdmin ? kAdmin : QString(), m_pWindow);
        if (dlg.exec() != QDialog::Accepted) return false;
        row = FindUser(dlg.UserId());
        // A match needs a known ID and an equal password code; the AppUser flag is checked only
        // when the purpose is not an administrator one.
        const bool ok = row >= 0 && (forAdmin || users.GetFlag(row, QStringLiteral("AppUser"))) &&
                        users.GetNumber(row, QStringLiteral("Password")) == dlg.Code();
        // Audited when an administrator is asked for or ADMIN, in any letter case, is typed; other
        // users' logins leave no entry.
        if (forAdmin || dlg.UserId().compare(kAdmin, Qt::CaseInsensitive) == 0)
            NoteAdminLogin(dlg.UserId(), ok);
        if (ok) break;
        W32Message(QStringLiteral("Invalid User ID or Password; or the User is not authorised "
                                  "to login to this Application."));
    }
    // A confirmation only proves an administrator is present: level, audit user and title stay as
    // they were.
    if (purpose == LOGIN_CONFIRM) return true;
    const QString id = users.GetValue(row, QStringLiteral("ID"));
    const QString name = users.GetValue(row, QStringLiteral("Name"));
    m_nLevel = id.compare(kAdmin, Qt::CaseInsensitive) == 0 ? LEVEL_ADMIN : purpose;
    SetAuditAppUser(id);
    // Name "Clerk" with ID "C1" gives " - Clerk [C1]"; an empty name gives " - C1".
    m_strWho = name.isEmpty() ? QStringLiteral(" - %1").arg(id)
                              : QStringLiteral(" - %1 [%2]").arg(name, id);
    if (m_pHost) m_pHost->SetTitle(WindowTitle());
    return true;
}

bool CAppAccess::LoginAtStart() {
    RefreshProtection();
    if (!m_pDb || !m_pDb->ReadSetting(QStringLiteral("AppLogin"))) return true;
    return Login(LOGIN_START);
}

QString CAppAccess::ProtectedQuestion(int bits) {
    // Each matching feature overwrites the one before, so bits holding only Edit Test Results
    // data's bit give "EDIT TEST RESULTS DATA..." above the warning; bits matching no listed
    // feature leave the warning alone.
    QString question;
    for (const CProtectedFeature& feature : ProtectedFeatures())
        if (bits & feature.m_nBit) question = QString::fromLatin1(feature.m_pszName);
    if (!question.isEmpty())
        question = question.toUpper()
                       .replace(QLatin1String(": "), QLatin1String(" - "))
                       .replace(QLatin1String("/"), QLatin1String(" / ")) +
                   QStringLiteral("...\n\n");
    return question + QStringLiteral("This is an Administrator Protected Feature!\n\n"
                                     "Are you sure you want to continue?");
}

bool CAppAccess::CheckProtectedAction(int bits) {
    // True means stop; an administrator is never stopped, nor is an action with no protected bit.
    if (IsAdministrator()) return false;
    const int effective = bits & m_nProtection;
    if (!effective) return false;
    // Any answer but Yes stops the action; Yes asks for an administrator login, and only its
    // success lets the action go on.
    if (W32Question(ProtectedQuestion(effective), W32Buttons::YesNo, W32Answer::No,
                    W32Icon::Warning) != W32Answer::Yes)
        return true;
    return !Login(LOGIN_CONFIRM);
}

int CAppAccess::PageFeature(int action, Q47Table page) {
    // Only adding, editing or deleting ties to a feature; on Results, adding ties to none, and
    // editing and deleting to separate features.
    if (!(action & (ACTION_ADD | ACTION_EDIT | ACTION_DELETE))) return 0;
    switch (page) {
    case TBL_USERS:
        return FEATURE_USERS;
    case TBL_WORKLIST:
        return FEATURE_WORKLIST;
    case TBL_TESTPLANS:
        return FEATURE_TESTPLANS;
    case TBL_LOCATIONS:
        return FEATURE_LOCATIONS;
    case TBL_SITES:
        return FEATURE_SITES;
    case TBL_PROTOCOLS:
        return FEATURE_PROTOCOLS;
    case TBL_ASSAYS:
        return FEATURE_ASSAYS;
    case TBL_FILTERS:
        return FEATURE_FILTERS;
    case TBL_RESULTS:
        return (action & ACTION_EDIT ? FEATURE_EDIT_RESULTS : 0) |
               (action & ACTION_DELETE ? FEATURE_DELETE_RESULTS : 0);
    default:
        return 0;
    }
}

bool CAppAccess::CheckPageAction(int action, Q47Table page) {
    return CheckProtectedAction(action | PageFeature(action, page));
}

bool CAppAccess::SetAdministratorPassword() {
    if (!m_pDb) return false;
    CPasswordDlg dlg(CPasswordDlg::NewPasswordForm, kAdmin, m_pWindow);
    dlg.RequirePassword(true);
    if (dlg.exec() != QDialog::Accepted) return false;
    CQ47DatabaseTable& users = m_pDb->Table(TBL_USERS);
    int row = FindUser(kAdmin);
    // A missing ADMIN row is added with the name Administrator; either way the password code and
    // AppUser flag are set and the Users table is saved.
    if (row < 0) {
        row = m_pDb->AddRecord(users);
        users.SetValue(row, QStringLiteral("ID"), kAdmin);
        users.SetValue(row, QStringLiteral("Name"), QStringLiteral("Administrator"));
    }
    users.SetValue(row, QStringLiteral("Password"), QString::number(dlg.Code()));
    users.SetValue(row, QStringLiteral("AppUser"), QStringLiteral("1"));
    m_pDb->SaveTable(users);
    if (m_pHost) m_pHost->RefreshUsersPage();
    return true;
}
