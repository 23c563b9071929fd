// The reports window of the main window, and a result chosen there shown on the Results page.
#include "app/gui/MainWindow.h"

#include "pages/PageView.h"
#include "reports/view/ReportsView.h"
#include "ui/list/Q47ListCtrl.h"

namespace {
constexpr int kResultsPage = 1014;
}

ReportsView* CPQ47APPDlg::Reports() const {
    return m_pReports;
}

void CPQ47APPDlg::OnReports() {
    if (m_bBusy) return;
    if (!m_pReports) {
        ReportDatabase database;
        database.m_strServer = m_db.ServerTarget();
        database.m_strFile = m_db.DatabasePath();
        m_pReports = new ReportsView(database, this);
        m_pReports->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_pReports, &ReportsView::ShowResult, this, &CPQ47APPDlg::ShowResult);
    }
    m_pReports->show();
    m_pReports->raise();
    m_pReports->activateWindow();
}

bool CPQ47APPDlg::ShowResult(const QString& resultId) {
    CPageView* page = Page(kResultsPage);
    if (m_bBusy || !page) return false;
    PageCore& core = page->Core();
    const int record = core.Table().FindRecord(QStringLiteral("ResultID"), resultId);
    if (record < 0) return false;
    // A filter that hides it gives way to the default view.
    if (core.LineOfRecord(record) < 0) page->RestoreDefaultView();
    SelectPage(kResultsPage);
    page->List().SelectLines(core.LineOfRecord(record));
    raise();
    activateWindow();
    return true;
}
