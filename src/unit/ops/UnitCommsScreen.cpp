// Screenshot of the first Unit.
#include "platform/W32MainThread.h"
#include "platform/W32Progress.h"
#include "platform/W32Prompt.h"
#include "platform/W32Wait.h"
#include "unit/ops/UnitComms.h"

bool CUnitComms::CaptureUnitScreenshot(const std::function<QString(const QImage&)>& deliver,
                                       const QString& doneText) {
    if (!HasUnits()) return false;
    m_progress.SetTitle(QStringLiteral("Capture Unit Screenshot..."));
    m_progress.SetLine(0, QStringLiteral("Connecting..."));
    m_progress.SetRange(0, 1);
    m_progress.Show();
    // The Unit's link belongs to the thread that talks over it: a session made here.
    CUnitComms unit(*this, 0, m_progress);
    if (!unit.OpenUnit(0, false)) // the opening has told the user
        return ReportFailure(unit.LastError(), false);
    m_progress.SetLine(0, QStringLiteral("Capturing Unit %1 Screenshot").arg(unit.m_strUnitSerial));
    QImage image;
    bool ok = unit.m_protocol.Screenshot(image, &m_progress, 0);
    unit.CloseUnit();
    if (!ok) {
        ReportFailure(QStringLiteral("Capture Failed!"), false);
    } else if (const QString failure =
                   deliver ? W32OnMainThread([&] { return deliver(image); }) : QString();
               !failure.isEmpty()) {
        ok = ReportFailure(failure, false); // the capture worked; keeping it did not
    }
    m_progress.Finish(ok ? doneText : m_strLastError, !ok, 0);
    return ok;
}
