#pragma once
// Unit operations run from the window, each reporting through its own progress dialog that
// disables `owner` while it runs. Unattended runs (CAppValues) never wait for OK.
class CQ47Database;
class QImage;
class QString;
class QWidget;

// Synchronises every reachable Unit; true when all passed.
bool RunSynchronisation(CQ47Database& db, QWidget* owner);
// Sets every reachable Unit's clock and formats; true when every Unit took the time.
bool RunTimeSynchronisation(CQ47Database& db, QWidget* owner);
// The first Unit's screen onto the clipboard as an image.
bool CaptureScreenshotToClipboard(CQ47Database& db, QWidget* owner);
// Puts a captured Unit screen on the clipboard; the failure text, empty when done.
QString CopyScreenshotToClipboard(const QImage& image);
