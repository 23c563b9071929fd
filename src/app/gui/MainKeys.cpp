// What a person at the desk expects of the main window beyond its toolbar: keys for the common
// commands, a tooltip on every button, the find box over the page and the status bar. The keys
// trigger the toolbar's own commands, so they pass the same checks and ask the same questions.
#include "app/gui/MainStatusBar.h"
#include "app/gui/MainWindow.h"
#include "app/gui/PageFindBar.h"

#include "pages/PageView.h"
#include "platform/AppValues.h"
#include "platform/W32Prompt.h"

#include <QAction>
#include <QBoxLayout>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>

namespace {
// Formats a key in the platform's own spelling, as the person sees it in the tooltips built below.
QString KeyText(const QKeySequence& key) {
    return key.toString(QKeySequence::NativeText);
}
} // namespace

// The manual's file, beside the program.
QString CPQ47APPDlg::ManualPath() {
    // The install folder and the file name are joined with no separator added, so the folder's
    // value must end in one for this to name a file inside it.
    return CAppValues::Get().m_strInstallDir + QStringLiteral("Instructions For Use.pdf");
}

// F1 comes from this one place, so the window's key set in BuildKeys and the key shown in the Help
// menu's item agree.
QKeySequence CPQ47APPDlg::ManualKey() {
    return QKeySequence(Qt::Key_F1);
}

void CPQ47APPDlg::OpenManual() {
    const QFileInfo manual(ManualPath());
    // isFile is false both for a missing path and for a folder; either way the person is told the
    // full path that was looked for.
    if (!manual.isFile()) {
        W32Message(tr("The Instructions for Use are not installed:\n%1").arg(manual.filePath()),
                   W32Icon::Information);
        return;
    }
    // The desktop opens the file with whatever viewer it has for it; a failure to open is not
    // reported.
    QDesktopServices::openUrl(QUrl::fromLocalFile(manual.absoluteFilePath()));
}

// The action belongs to scope and dies with it. A key for the window itself works anywhere in the
// window. A key for any other scope fires only while focus is in that widget or one of its
// children; for example, Delete reaches the page only from the page area. The action must be added
// to scope for its key to work at all.
QAction* CPQ47APPDlg::AddKey(const QKeySequence& key, const char* name, QWidget* scope) {
    auto* action = new QAction(scope);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(key);
    action->setShortcutContext(scope == this ? Qt::WindowShortcut : Qt::WidgetWithChildrenShortcut);
    scope->addAction(action);
    return action;
}

// These shortcuts go on the toolbar commands themselves, so a key runs the same slot as the
// button. They must be set before the tips below, which read them back.
void CPQ47APPDlg::BuildKeys() {
    Command(ID_REFRESH)->setShortcut(Qt::Key_F5);
    Command(ID_SAVE)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    Command(ID_ADD)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    Command(ID_REPORTS)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    // Delete belongs to the page: in the find box or an editor it deletes characters.
    const QKeySequence del(Qt::Key_Delete);
    // The Delete key triggers the Delete command, so it goes through the same selection and
    // permission checks as the button.
    connect(AddKey(del, "deleteKey", m_pPageArea), &QAction::triggered, Command(ID_DELETE),
            &QAction::trigger);
    const QKeySequence help = ManualKey();
    connect(AddKey(help, "manualKey", this), &QAction::triggered, this, &CPQ47APPDlg::OpenManual);
    const QKeySequence find(Qt::CTRL | Qt::Key_F);
    connect(AddKey(find, "findKey", this), &QAction::triggered, m_pFind, &CPageFindBar::Open);
    connect(AddKey(QKeySequence(Qt::Key_F3), "findNextKey", this), &QAction::triggered, this,
            [this] {
                // While the find box is closed, or FindNext returns false, F3 opens the box so the
                // person can type a search.
                if (!m_pFind->isVisible() || !m_pFind->FindNext()) m_pFind->Open();
            });

    // The key texts are read from the shortcuts set above, so a changed shortcut changes its tip.
    // Delete's tip uses del because the Delete command has no shortcut of its own.
    const struct {
        int id;
        QString tip;
    } tips[] = {
        {ID_SYNC, tr("Synchronise the connected Units")},
        {ID_SAVE, tr("Save all changes (%1)").arg(KeyText(Command(ID_SAVE)->shortcut()))},
        {ID_REFRESH,
         tr("Read this page's table again (%1); with Ctrl held, back to its default view")
             .arg(KeyText(Command(ID_REFRESH)->shortcut()))},
        {ID_FILTER, tr("Create, change or apply a filter of this page")},
        {ID_EXPORT, tr("Export this page's lines to a CSV file")},
        {ID_REPORTS, tr("Pass rates, trends, worst locations and failures of the results (%1)")
                         .arg(KeyText(Command(ID_REPORTS)->shortcut()))},
        {ID_ADD, tr("Add a line to this page (%1)").arg(KeyText(Command(ID_ADD)->shortcut()))},
        {ID_DELETE, tr("Delete the selected lines (%1)").arg(KeyText(del))},
        {ID_BARCODE, tr("Pass barcodes from a scanner on to a Unit")},
        {ID_ADMIN, tr("Administrator login and settings")},
        {ID_HELP, tr("Instructions for Use (%1), Unit screenshot, support").arg(KeyText(help))},
        {ID_CLOSE, tr("Close the application")},
    };
    // Command must return an action for every id in the table.
    for (const auto& tip : tips)
        Command(tip.id)->setToolTip(tip.tip);
    // The find button sits on the status bar, not the toolbar, so its tip is set here; m_pStatus
    // must already exist.
    m_pStatus->FindButton().setToolTip(tr("Find a line on this page (%1)").arg(KeyText(find)));
}

// The find bar and the status bar must exist before BuildKeys, which connects to m_pFind and sets
// the find button's tip. The find bar gets a function rather than a page, so it searches whichever
// page is current when it is used.
void CPQ47APPDlg::BuildDeskAids(QBoxLayout& layout) {
    m_pFind = new CPageFindBar(m_pPageArea, [this] { return CurrentView(); });
    m_pStatus = new CMainStatusBar(this);
    layout.addWidget(m_pStatus);
    connect(&m_pStatus->FindButton(), &QToolButton::clicked, m_pFind, &CPageFindBar::Open);
    BuildKeys();
}

// UpdateCommands calls this and may run before BuildDeskAids has made the bar, hence the null
// test.
void CPQ47APPDlg::ShowStatus() {
    if (m_pStatus) m_pStatus->Show(CurrentView(), m_db, AnyTableChanged());
}
