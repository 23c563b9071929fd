#pragma once
// Unit operations started from the window, each reporting through its own progress dialog that
// disables `owner` while it exists. Each returns at once with the running work (its `ended`
// tells the outcome), or null when no Unit is reachable. Unattended runs (CAppValues) never
// wait for OK.
class CQ47Database;
class QImage;
class QString;
class QWidget;
class UnitWork;

// Synchronises every reachable Unit.
UnitWork* StartSynchronisation(CQ47Database& db, QWidget* owner);
// Sets every reachable Unit's clock and formats.
UnitWork* StartTimeSynchronisation(CQ47Database& db, QWidget* owner);
// The first Unit's screen onto the clipboard as an image.
UnitWork* StartScreenshotToClipboard(CQ47Database& db, QWidget* owner);
// Puts a captured Unit screen on the clipboard; the failure text, empty when done.
QString CopyScreenshotToClipboard(const QImage& image);
