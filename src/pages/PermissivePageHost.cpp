/*
 * Implements the page host by logging each request as a text line in m_calls and answering from
 * settings held in its fields. Those settings are a bit mask of refused page actions, a list of
 * refused features, optional callbacks for the password and record dialogs, an optional progress
 * factory and a list of corrected results. Several record editors share RecordDialog and differ
 * only in the name they log.
 */
#include "pages/PageHost.h"

#include "pages/PageView.h"
#include "platform/W32Progress.h"

bool PermissivePageHost::CheckPageAction(int action, int pageIdentity) {
    m_calls << QStringLiteral("page-action %1 %2").arg(action).arg(pageIdentity);
    // m_nRefusedActions is a bit mask, and an action is refused when it shares any bit with it.
    // For example, a mask of 6 with action 2 gives 6 & 2 = 2, so the action is refused.
    return (m_nRefusedActions & action) == 0;
}

bool PermissivePageHost::CheckProtectedAction(const QString& feature) {
    m_calls << QStringLiteral("protected %1").arg(feature);
    return !m_refusedFeatures.contains(feature);
}

bool PermissivePageHost::EditPassword(const QString& userId, QString& stored) {
    m_calls << QStringLiteral("password %1").arg(userId);
    // Without a password callback, the edit counts as not made.
    return m_passwordDialog && m_passwordDialog(userId, stored);
}

bool PermissivePageHost::RecordDialog(const QString& name, CQ47DatabaseTable& table, int record) {
    m_calls << QStringLiteral("%1 %2").arg(name).arg(record);
    // Logs the name and record, for example "assay 3", and returns false when no record callback
    // is set.
    return m_recordDialog && m_recordDialog(name, table, record);
}

bool PermissivePageHost::EditRestrictions(CQ47DatabaseTable& table, int record) {
    return RecordDialog(QStringLiteral("restrictions"), table, record);
}

bool PermissivePageHost::EditProtocolBands(CQ47DatabaseTable& table, int record) {
    return RecordDialog(QStringLiteral("bands"), table, record);
}

bool PermissivePageHost::EditAssay(CQ47DatabaseTable& table, int record) {
    return RecordDialog(QStringLiteral("assay"), table, record);
}

bool PermissivePageHost::EditConnectivity(CQ47DatabaseTable& table, int record) {
    return RecordDialog(QStringLiteral("connectivity"), table, record);
}

void PermissivePageHost::GoToDefinition(uint16_t referenceCode, const QString& text) {
    m_calls << QStringLiteral("go-to %1 %2").arg(referenceCode).arg(text);
}

CPageView* PermissivePageHost::FindPage(const QString& caption) {
    for (CPageView* page : m_pages) {
        // Captions are compared case-insensitively, and the first matching page is returned.
        if (page->Core().Caption().compare(caption, Qt::CaseInsensitive) == 0) return page;
    }
    return nullptr;
}

void PermissivePageHost::FiltersChanged() {
    m_calls << QStringLiteral("filters-changed");
}

std::unique_ptr<CW32Progress> PermissivePageHost::MakeProgress() {
    m_calls << QStringLiteral("progress");
    if (m_makeProgress) return m_makeProgress();
    // Without a factory, a progress object that does nothing is returned.
    return std::make_unique<CW32NullProgress>();
}

void PermissivePageHost::ShowHistory(const QString& table, const QString& recordKey) {
    m_calls << QStringLiteral("history %1 %2").arg(table, recordKey);
}

bool PermissivePageHost::EditCorrectiveAction(const QString& resultId, const QString&) {
    m_calls << QStringLiteral("corrective action %1").arg(resultId);
    // Logs the ResultID only; the second argument is ignored and no action is ever recorded.
    return false;
}

bool PermissivePageHost::HasCorrectiveAction(const QString& resultId) {
    return m_correctedResults.contains(resultId, Qt::CaseInsensitive);
}
