#include "dialogs/UnitTasks.h"

#include "dialogs/ProgressDlg.h"
#include "platform/AppValues.h"
#include "unit/ops/UnitComms.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

namespace {
template <typename Run> bool WithComms(CQ47Database& db, QWidget* owner, Run run) {
    CProgressDlg progress(owner, CAppValues::Get().m_bUnattended);
    CUnitComms comms(db, progress);
    return comms.HasUnits() && run(comms);
}
} // namespace

bool RunSynchronisation(CQ47Database& db, QWidget* owner) {
    return WithComms(db, owner, [](CUnitComms& comms) { return comms.SynchroniseUnits(); });
}

bool RunTimeSynchronisation(CQ47Database& db, QWidget* owner) {
    return WithComms(db, owner, [](CUnitComms& comms) { return comms.SynchroniseTimeAndDate(); });
}

bool CaptureScreenshotToClipboard(CQ47Database& db, QWidget* owner) {
    return WithComms(db, owner, [](CUnitComms& comms) {
        return comms.CaptureUnitScreenshot(CopyScreenshotToClipboard,
                                           QStringLiteral("Copied to clipboard Paste buffer."));
    });
}

QString CopyScreenshotToClipboard(const QImage& image) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || image.isNull()) return QStringLiteral("Capture Failed!");
    clipboard->setImage(image);
    return {};
}
