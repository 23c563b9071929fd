// The dialogs of the window, each opened over the demo records and pictured without being run.
#include "Pictures.h"

#include "app/gui/MainWindow.h"
#include "app/gui/ScheduleDlg.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/AdminDlg.h"
#include "dialogs/AssayDlg.h"
#include "dialogs/BackupDlg.h"
#include "dialogs/BarcodeDlg.h"
#include "dialogs/ConnectivityDlg.h"
#include "dialogs/PasswordDlg.h"
#include "dialogs/ProtocolBandsDlg.h"
#include "dialogs/RestrictionsDlg.h"
#include "dialogs/SettingsDlg.h"
#include "dialogs/TimeDateDlg.h"
#include "pages/CalendarDlg.h"
#include "pages/ConditionDlg.h"
#include "pages/FilterDlg.h"
#include "pages/PageView.h"
#include "pages/ValueDlg.h"
#include "pages/core/FilterRules.h"
#include "platform/AppValues.h"

#include <QDate>
#include <QLineEdit>

namespace {
// The Results page's id, looked up through window.Page(); it must stay equal to the constant of
// the same name in main.cpp.
constexpr int kResultsPage = 1014;

// Builds the dialog on the stack from the forwarded constructor arguments, saves its picture under
// name and destroys it on return, so only one of these dialogs exists at a time.
template <class Dialog, class... Args> void Picture(const QString& name, Args&&... args) {
    Dialog dialog(std::forward<Args>(args)...);
    SavePicture(dialog, name);
}

// The position of the record whose field equals text, as FindRecord reports it; callers hand this
// straight to the dialogs.
int Find(CQ47Database& db, Q47Table table, const char* field, const char* text) {
    return db.Table(table).FindRecord(QLatin1String(field), QLatin1String(text));
}

void SaveLogins(CPQ47APPDlg& window) {
    {
        CPasswordDlg login(CPasswordDlg::LoginForm, QString(), &window);
        // These object names must match the ones CPasswordDlg gives its line edits, because
        // findChild looks them up by name.
        login.findChild<QLineEdit*>(QStringLiteral("userId"))->setText(QStringLiteral("AB01"));
        login.findChild<QLineEdit*>(QStringLiteral("password"))->setText(QStringLiteral("SWAB"));
        SavePicture(login, QStringLiteral("dialog-login"));
    }
    CPasswordDlg choice(CPasswordDlg::NewPasswordForm, QStringLiteral("ADMIN"), &window);
    choice.findChild<QLineEdit*>(QStringLiteral("password"))->setText(QStringLiteral("QA2024"));
    SavePicture(choice, QStringLiteral("dialog-new-password"));
}

void SaveRecordEditors(CPQ47APPDlg& window, int wifiUnit) {
    CQ47Database& db = window.Database();
    // Each record editor opens on the row Find returns, so every record named here must exist in
    // the demo or synchronised data.
    Picture<CRestrictionsDlg>(QStringLiteral("dialog-restrictions"), db.Table(TBL_USERS),
                              Find(db, TBL_USERS, "ID", "CK02"), &window);
    Picture<CAssayDlg>(QStringLiteral("dialog-assay"), db.Table(TBL_ASSAYS),
                       Find(db, TBL_ASSAYS, "Name", "ATP Low Range"), &window);
    Picture<CProtocolBandsDlg>(QStringLiteral("dialog-protocol-bands"), db.Table(TBL_PROTOCOLS),
                               Find(db, TBL_PROTOCOLS, "Name", "ATP Surface"), &window);
    // The same dialog again, this time over the Rinse Water protocol that AddMethods creates.
    Picture<CProtocolBandsDlg>(QStringLiteral("dialog-protocol-bands-multitube"),
                               db.Table(TBL_PROTOCOLS),
                               Find(db, TBL_PROTOCOLS, "Name", "Rinse Water"), &window);
    Picture<CConnectivityDlg>(QStringLiteral("dialog-connectivity"), db.Table(TBL_UNITS), wifiUnit,
                              &window);
}

void SaveAdminDialogs(CPQ47APPDlg& window) {
    CQ47Database& db = window.Database();
    // The boolean is false for the plain picture and true for the acceptance one; both share the
    // database and parent.
    Picture<CAboutDlg>(QStringLiteral("dialog-about"), false, &db, &window);
    Picture<CAboutDlg>(QStringLiteral("dialog-about-acceptance"), true, &db, &window);
    Picture<CAdminDlg>(QStringLiteral("dialog-admin"), db, &window);
    Picture<CBackupDlg>(QStringLiteral("dialog-backup"), db, &window);
    Picture<CSettingsDlg>(QStringLiteral("dialog-unit-settings"), db, &window);
    Picture<CTimeDateDlg>(QStringLiteral("dialog-time-date"), db, &window);
    Picture<CBarcodeDlg>(QStringLiteral("dialog-barcode"), &window);
    // The schedule dialog gets a fixed program path and the data folder that main stored in
    // CAppValues.
    Picture<CScheduleDlg>(QStringLiteral("dialog-schedule"), QStringLiteral("/usr/bin/pq47ctl"),
                          CAppValues::Get().m_strDataDir, &window);
}

void SavePageDialogs(CPQ47APPDlg& window) {
    CQ47Database& db = window.Database();
    // Page() is dereferenced without a test, so the window must have a page with this id.
    CPageView& results = *window.Page(kResultsPage);
    const CQ47DatabaseTable& table = results.Core().Table();
    const int dateFormat = db.ReadSetting(QStringLiteral("DateFormat"));
    CPageFilter stored;
    // Loads the Pass Results filter that AddDemoRecords saved and lays it over the Results page's
    // table.
    stored.Load(db, Find(db, TBL_FILTERS, "Name", "Pass Results"), table);
    int band = 0; // the filtered column's line, chosen as from its heading
    // band stops at the Band column's index, or at the column count when no column matches; for
    // columns Date, Location, Band it ends at 2.
    while (band < stored.m_columns.size() && stored.m_columns[band].m_strFieldName != "Band")
        ++band;
    Picture<CFilterDlg>(QStringLiteral("dialog-filter"), results, stored, false, band, &window);

    const int location = table.GetFieldIndex(QStringLiteral("Location"));
    // The field index of Location selects both its default condition type and up to 100 choices;
    // the two conditions are joined by | in the same underscore form as saved filters.
    Picture<CConditionDlg>(QStringLiteral("dialog-condition"), QStringLiteral("Location"),
                           ConditionDlgDefaultType(table.GetStyle(location).m_wType),
                           results.Core().GetColumnChoices(location, 100), dateFormat,
                           QStringLiteral("Text_Contains_Slicer_|Text_Equals_Cold Room Door_"),
                           &window);

    CPageFilterCondition week =
        CPageFilterCondition::Parse(QStringLiteral("Date_Range_?2612070000_?+1 W"));
    Picture<CValueDlg>(QStringLiteral("dialog-filter-value"), dateFormat,
                       QStringLiteral("Results of a Week"), QStringLiteral("Test Date"), false,
                       week, QStringList(), &window);
    // The calendar opens on a fixed day, so every run draws the same calendar.
    Picture<CCalendarDlg>(QStringLiteral("dialog-calendar"), QDate(2026, 12, 7), &window);
}
} // namespace

// Each group's dialogs are destroyed before the next group opens, so only one is ever on screen.
void SaveDialogs(CPQ47APPDlg& window, int wifiUnit) {
    SaveLogins(window);
    SaveRecordEditors(window, wifiUnit);
    SaveAdminDialogs(window);
    SavePageDialogs(window);
}
