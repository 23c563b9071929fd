#pragma once
// The two export layouts of a page: "Export All Data" / "Export Selected Data" (a header row,
// then one row per line as shown) and "Export Selected Kinetic Data" (transposed, one row per
// column, then the kinetic values). Both write through CW32Excel and report progress.
#include <QList>
#include <QString>

class CW32Excel;
class CW32Progress;
class PageCore;

inline constexpr int kKineticMaxLines = 250;

// Message when the export file cannot be opened; `reason` is the refusal or the system's.
QString ExportOpenFailedText(const QString& path, const QString& reason);
// Message when writing the export file failed.
QString ExportWriteFailedText(const QString& path, const QString& reason);
// Question before a kinetic export of more than 250 lines.
QString ExportKineticTooManyText();
// Whether the page's table has kinetic data to export.
bool HasKineticData(const PageCore& page);

// Writes the separator line, the header row and the given lines (as shown, in the given order)
// into an open writer; progress is optional. Does not close the writer. Both layouts stop between
// rows on a quit request (Ctrl+C, SIGTERM, the window closing) or a failed write, and return
// false when stopped by the quit request.
bool ExportData(const PageCore& page, const QList<int>& lines, CW32Excel& out,
                CW32Progress* progress = nullptr);
// The kinetic layout of the given lines (the caller keeps at most 250).
bool ExportKineticData(const PageCore& page, const QList<int>& lines, CW32Excel& out,
                       CW32Progress* progress = nullptr);
