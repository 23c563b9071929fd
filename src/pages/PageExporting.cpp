// The page's exports: the file question, the CSV writer with a progress report, and the file
// opened afterwards with the desktop's program for it.
#include "pages/PageHost.h"
#include "pages/PageView.h"
#include "pages/core/PageExport.h"
#include "pages/core/W32Excel.h"
#include "platform/W32Progress.h"
#include "platform/W32Prompt.h"
#include "ui/list/Q47ListCtrl.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

namespace {
constexpr int kCompleteShownMs = 500;
}

bool CPageView::OpenExportFile(CW32Excel& out) {
    const QString path = W32SaveFileName({QStringLiteral("Save As"), m_core.ProposedExportPath(),
                                          QStringLiteral("CSV files (*.csv)")});
    if (path.isEmpty()) return false;
    m_core.SetExportPath(CW32Excel::CsvPath(path));
    if (out.Open(path)) return true;
    W32Message(ExportOpenFailedText(CW32Excel::CsvPath(path), out.ErrorString()), W32Icon::Stop);
    return false;
}

// A file that could not be written is said so: the person must not rely on a file that is not
// there.
bool CPageView::CloseExportFile(CW32Excel& out, CW32Progress& progress) {
    const QString path = out.GetFileName();
    if (!out.Close()) {
        const QString text = ExportWriteFailedText(path, out.ErrorString());
        progress.Finish(text, true, kCompleteShownMs);
        W32Message(text, W32Icon::Stop);
        return false;
    }
    progress.Finish(QStringLiteral("Export Complete."), false, kCompleteShownMs);
    return true;
}

bool CPageView::WriteExport(const QList<int>& lines, bool kinetic) {
    CW32Excel out;
    if (!OpenExportFile(out)) return false;
    const QString path = out.GetFileName();
    {
        std::unique_ptr<CW32Progress> progress = m_host.MakeProgress();
        progress->Show();
        const bool whole = kinetic ? ::ExportKineticData(m_core, lines, out, progress.get())
                                   : ::ExportData(m_core, lines, out, progress.get());
        if (!whole) { // the window is closing: nothing replaced, nothing more to say
            out.Abandon();
            return false;
        }
        if (!CloseExportFile(out, *progress)) return false;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    return true;
}

bool CPageView::ExportData(bool selectedOnly) {
    QList<int> lines = selectedOnly ? m_pList->SelectedLines() : QList<int>();
    std::sort(lines.begin(), lines.end());
    if (lines.isEmpty())
        for (int line = 0; line < m_core.LineCount(); ++line)
            lines << line;
    return WriteExport(lines, false);
}

bool CPageView::ExportKineticData() {
    QList<int> lines = m_pList->SelectedLines();
    std::sort(lines.begin(), lines.end());
    if (lines.isEmpty() || !HasKineticData(m_core)) return false;
    if (lines.size() > kKineticMaxLines) {
        if (W32Question(ExportKineticTooManyText(), W32Buttons::OkCancel, W32Answer::Ok) !=
            W32Answer::Ok)
            return false;
        lines = lines.mid(0, kKineticMaxLines);
    }
    return WriteExport(lines, true);
}
