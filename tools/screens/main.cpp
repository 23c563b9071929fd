// Renders the window program's main window, each page and the progress dialog of a real
// synchronisation to PNG files, offscreen, over the data folder given (the screenshot script
// fills it from the simulator first).
#include "app/gui/MainWindow.h"
#include "app/gui/PageButtons.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/ProgressDlg.h"
#include "platform/AppValues.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>

namespace {
QString g_out;

void Save(QWidget& widget, const QString& name) {
    QApplication::processEvents();
    const QString file = QDir(g_out).filePath(name + QStringLiteral(".png"));
    if (!widget.grab().save(file)) std::fprintf(stderr, "could not write %s\n", qPrintable(file));
}

// The progress dialog of the run, pictured at its final status.
class CPicturedProgress : public CProgressDlg {
public:
    using CProgressDlg::CProgressDlg;
    void Finish(const QString& text, bool failed, int) override {
        CProgressDlg::Finish(text, failed, 1);
        Save(*this, QStringLiteral("progress-dialog"));
    }
};
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: pq47-screens DATA-DIR OUT-DIR\n");
        return 64;
    }
    g_out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(g_out);
    CAppValues& values = CAppValues::Get();
    values.LoadOemNames();
    values.m_strDataDir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + QLatin1Char('/');
    CQ47Database db(values.m_strDataDir);
    if (db.QuitRequested()) return 2;
    CPQ47APPDlg window(db, false);
    window.m_makeProgress = [](QWidget* owner) -> std::unique_ptr<CW32Progress> {
        return std::make_unique<CPicturedProgress>(owner);
    };
    window.resize(1200, 760);
    window.Start();
    window.OnSync();
    for (const CPageButtonInfo& info : PageButtonInfos()) {
        window.SelectPage(info.m_nId);
        Save(window, QStringLiteral("page-%1").arg(QString::fromLatin1(info.m_pszText).toLower()));
    }
    window.SelectPage(1014);
    Save(window, QStringLiteral("main-window"));
    CAboutDlg about(false, &db, &window);
    about.show();
    Save(about, QStringLiteral("about-box"));
    return 0;
}
