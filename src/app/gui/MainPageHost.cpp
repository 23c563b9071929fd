// What the pages ask of the main window: the protection checks with their login, the record
// dialogs, going to a referenced record and the progress report.
#include "app/gui/MainWindow.h"

#include "dialogs/AssayDlg.h"
#include "dialogs/ConnectivityDlg.h"
#include "dialogs/PasswordDlg.h"
#include "dialogs/ProtocolBandsDlg.h"
#include "dialogs/RestrictionsDlg.h"
#include "pages/PageView.h"
#include "platform/W32Progress.h"
#include "ui/list/Q47ListCtrl.h"

namespace {
// A record dialog that changes the record itself; true when it ended with OK.
template <typename Dialog> bool EditRecord(QWidget* owner, CQ47DatabaseTable& table, int record) {
    // The dialog is run modally on the table and record; the return value only says whether it
    // ended with OK.
    Dialog dialog(table, record, owner);
    return dialog.exec() == QDialog::Accepted;
}
} // namespace

// The access check's result is negated, so true here means the action is allowed. A page identity
// not found in the catalogue is refused.
bool CPQ47APPDlg::CheckPageAction(int action, int pageIdentity) {
    for (const PageInfo& page : PageCatalogue())
        if (page.m_nIdentity == pageIdentity)
            return !CAppAccess::Get().CheckPageAction(action, page.m_table);
    return false;
}

// The feature is matched by name, ignoring letter case; true means allowed. A name that is not
// among the protected features is always allowed.
bool CPQ47APPDlg::CheckProtectedAction(const QString& feature) {
    for (const CProtectedFeature& protectedFeature : ProtectedFeatures())
        if (feature.compare(QLatin1String(protectedFeature.m_pszName), Qt::CaseInsensitive) == 0)
            return !CAppAccess::Get().CheckProtectedAction(protectedFeature.m_nBit);
    return true; // a feature nobody can protect
}

bool CPQ47APPDlg::EditPassword(const QString& userId, QString& stored) {
    CPasswordDlg dialog(CPasswordDlg::NewPasswordForm, userId, this);
    // A password is required only when LogsInHere is true for this user.
    dialog.RequirePassword(CAppAccess::Get().LogsInHere(userId));
    if (dialog.exec() != QDialog::Accepted) return false;
    // Stored receives the dialog's code as decimal text; on Cancel it is left untouched.
    stored = QString::number(dialog.Code());
    return true;
}

bool CPQ47APPDlg::EditRestrictions(CQ47DatabaseTable& table, int record) {
    return EditRecord<CRestrictionsDlg>(this, table, record);
}

bool CPQ47APPDlg::EditProtocolBands(CQ47DatabaseTable& table, int record) {
    return EditRecord<CProtocolBandsDlg>(this, table, record);
}

bool CPQ47APPDlg::EditAssay(CQ47DatabaseTable& table, int record) {
    return EditRecord<CAssayDlg>(this, table, record);
}

bool CPQ47APPDlg::EditConnectivity(CQ47DatabaseTable& table, int record) {
    return EditRecord<CConnectivityDlg>(this, table, record);
}

// Only created pages are searched, and the first one whose table has the reference code wins.
void CPQ47APPDlg::GoToDefinition(uint16_t referenceCode, const QString& text) {
    for (CPageView* page : std::as_const(m_created)) {
        if (page->Core().Table().m_wReferenceCode != referenceCode) continue;
        // The selection is cleared first so that only the found line is selected. When no record
        // has the name, the line is negative and the page is shown with nothing selected.
        page->List().clearSelection();
        const int line = page->Core().LineOfRecord(page->Core().FindNamedRecord(text));
        if (line >= 0) page->List().SelectLines(line);
        // m_pages maps page ids to pages, so key() gives the id that SelectPage needs.
        SelectPage(m_pages.key(page));
        return;
    }
}

// Returns the first created page whose caption matches, ignoring letter case, or null.
CPageView* CPQ47APPDlg::FindPage(const QString& caption) {
    for (CPageView* page : std::as_const(m_created))
        if (page->Core().Caption().compare(caption, Qt::CaseInsensitive) == 0) return page;
    return nullptr;
}

void CPQ47APPDlg::FiltersChanged() {
    // Nothing happens while the Filters page has not been created.
    if (CPageView* filters = FindPage(QStringLiteral("Filters"))) filters->RefreshList();
}

// m_makeProgress builds the report with the window as its owner, and the caller owns the result.
std::unique_ptr<CW32Progress> CPQ47APPDlg::MakeProgress() {
    return m_makeProgress(this);
}
