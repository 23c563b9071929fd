#pragma once
// Sees a Unit operation started from the window through to its end as the person does: waits
// for the progress dialog's final status (its signal), notes it, presses OK, and waits for the
// operation's end and the dialog's going (their signals). Nothing polls.
#include "GuiHelpers.h"
#include "dialogs/ProgressDlg.h"
#include "dialogs/UnitWork.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <optional>

struct SUnitWorkSeen {
    bool m_bEnded = false;
    bool m_bOk = false;
    bool m_bOwnerWasDisabled = false;
    bool m_bAcknowledged = false;
    QString m_strStatus;
    QColor m_colour;
};

// `work` was just started (its final status cannot have come yet); `owner` the dialog's owner.
inline SUnitWorkSeen SeeUnitWorkThrough(UnitWork* work, QWidget* owner, int ms = 60000) {
    SUnitWorkSeen seen;
    if (!work) return seen;
    auto* dlg = dynamic_cast<CProgressDlg*>(&work->Report());
    QSignalSpy ended(work, &UnitWork::ended);
    seen.m_bOwnerWasDisabled = owner && !owner->isEnabled();
    std::optional<QSignalSpy> gone;
    if (dlg) {
        gone.emplace(dlg, &QObject::destroyed);
        QSignalSpy waiting(dlg, &CProgressDlg::awaitingOk);
        if (!waiting.wait(ms)) return seen;
        auto* status = Child<QLabel>(dlg, "progressStatus");
        seen.m_strStatus = status->text();
        seen.m_colour = status->palette().color(QPalette::WindowText);
        QTest::mouseClick(Child<QPushButton>(dlg, "progressOk"), Qt::LeftButton);
        seen.m_bAcknowledged = true;
    }
    if (ended.isEmpty() && !ended.wait(ms)) return seen;
    seen.m_bEnded = true;
    seen.m_bOk = ended.first().first().toBool();
    if (gone && gone->isEmpty()) gone->wait(ms);
    return seen;
}
