/*
 * Starts Unit operations through UnitWork objects, each reporting to a new progress dialog that
 * the work owns and that is created unattended when the application values say so. A work with no
 * reachable Unit is deleted at once and null is returned. The screenshot task hands
 * CopyScreenshotToClipboard to the capture as its image handler.
 */
#include "dialogs/UnitTasks.h"

#include "dialogs/ProgressDlg.h"
#include "dialogs/UnitWork.h"
#include "platform/AppValues.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

namespace {
UnitWork* StartWork(CQ47Database& db, QWidget* owner, CUnitComms::Operation operation) {
    auto* work =
        new UnitWork(db, std::make_unique<CProgressDlg>(owner, CAppValues::Get().m_bUnattended));
    if (!work->HasUnits()) {
        delete work;
        return nullptr;
    }
    work->Start(std::move(operation));
    return work;
}
} // namespace

UnitWork* StartSynchronisation(CQ47Database& db, QWidget* owner) {
    return StartWork(db, owner, &CUnitComms::SynchroniseUnits);
}

UnitWork* StartTimeSynchronisation(CQ47Database& db, QWidget* owner) {
    return StartWork(db, owner, &CUnitComms::SynchroniseTimeAndDate);
}

UnitWork* StartScreenshotToClipboard(CQ47Database& db, QWidget* owner) {
    return StartWork(db, owner, [](CUnitComms& comms) {
        return comms.CaptureUnitScreenshot(CopyScreenshotToClipboard,
                                           QStringLiteral("Copied to clipboard Paste buffer."));
    });
}

QString CopyScreenshotToClipboard(const QImage& image) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // An empty result means success; a missing clipboard or a null image yields the failure text.
    if (!clipboard || image.isNull()) return QStringLiteral("Capture Failed!");
    clipboard->setImage(image);
    return {};
}
