// The audit trail's dialogs over the demo data: the trail as the synchronisations and the demo
// records left it, a Fail result's corrective actions (one recorded, a second being written)
// and the reason asked when results change.
#include "Pictures.h"

#include "app/gui/MainWindow.h"
#include "db/CorrectiveActions.h"
#include "dialogs/AuditTrailDlg.h"
#include "dialogs/CorrectiveActionDlg.h"
#include "dialogs/ReasonDlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <cstdio>

namespace {
// The first Fail result, or failing that a Caution; empty when none.
QString FirstFailure(CQ47Database& db) {
    QStringList open;
    CQ47Database::Scope scope(db, false);
    if (!OpenCorrectiveResults(db, open)) return {};
    for (const QString& line : open)
        if (line.endsWith(QLatin1String("\tFail"))) return line.section('\t', 0, 0);
    return open.value(0).section('\t', 0, 0);
}

void SaveCorrectiveAction(CPQ47APPDlg& window) {
    CQ47Database& db = window.Database();
    const QString result = FirstFailure(db);
    if (result.isEmpty()) {
        std::fprintf(stderr, "pq47-screens: no Caution or Fail result for the action dialog\n");
        return;
    }
    CorrectiveAction first;
    first.m_strResultId = result;
    first.m_strAction = QStringLiteral("Slicer stripped down, cleaned and sanitised again");
    first.m_strCategory = QStringLiteral("re-cleaned");
    QString error;
    {
        CQ47Database::Scope scope(db, true);
        if (!AddCorrectiveAction(db, first, &error))
            std::fprintf(stderr, "pq47-screens: %s\n", qPrintable(error));
    }
    CCorrectiveActionDlg dialog(db, result, QStringLiteral("Fail, Slicer 2"), &window);
    dialog.findChild<QPlainTextEdit*>(QStringLiteral("actionText"))
        ->setPlainText(QStringLiteral("Cleaning team shown the slicer's teardown again"));
    dialog.findChild<QComboBox*>(QStringLiteral("category"))->setCurrentIndex(1);
    SavePicture(dialog, QStringLiteral("corrective-action"));
}

void SaveReason(CPQ47APPDlg& window) {
    CReasonDlg dialog(QStringLiteral("Results"), &window);
    dialog.findChild<QComboBox*>(QStringLiteral("reasonChoice"))->setCurrentIndex(1);
    dialog.findChild<QLineEdit*>(QStringLiteral("reasonDetails"))
        ->setText(QStringLiteral("swab labelled for the wrong line, QA ref 2612-07"));
    SavePicture(dialog, QStringLiteral("reason"));
}
} // namespace

void SaveAuditDialogs(CPQ47APPDlg& window) {
    SaveCorrectiveAction(window);
    SaveReason(window);
    CAuditTrailDlg trail(window.Database(), &window);
    SavePicture(trail, QStringLiteral("audit-trail"));
}
