// The audit trail and the corrective actions as the window offers them: a record's history and
// a result's actions from the pages, and the reason asked when a save changes stored results.
#include "app/gui/MainWindow.h"

#include "db/AuditTrail.h"
#include "dialogs/AuditTrailDlg.h"
#include "dialogs/CorrectiveActionDlg.h"
#include "dialogs/ReasonDlg.h"

void CPQ47APPDlg::AskReasonsHere(bool on) {
    if (!on) {
        SetAuditReasonAsker({});
        return;
    }
    SetAuditReasonAsker([this](const QString& table, QString& reason) {
        return CReasonDlg::Ask(this, table, reason);
    });
}

// The trail shows old values of every table: an administrator's view, as Admin -> Audit Trail.
void CPQ47APPDlg::ShowHistory(const QString& table, const QString& recordKey) {
    if (recordKey.isEmpty() || CAppAccess::Get().CheckProtectedAction(FEATURE_ADMIN)) return;
    CAuditTrailDlg dialog(m_db, table, recordKey, this);
    dialog.exec();
    UpdateCommands();
}

bool CPQ47APPDlg::EditCorrectiveAction(const QString& resultId, const QString& summary) {
    CCorrectiveActionDlg dialog(m_db, resultId, summary, this);
    const bool recorded = dialog.exec() == QDialog::Accepted;
    if (recorded) m_pMarks->Forget();
    UpdateCommands();
    return recorded;
}

bool CPQ47APPDlg::HasCorrectiveAction(const QString& resultId) {
    return m_pMarks->Has(resultId);
}
