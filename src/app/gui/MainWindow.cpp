// The main window's frame: toolbar, page buttons, page area, placement and closing.
#include "app/gui/MainWindow.h"

#include "app/gui/PageButtons.h"
#include "dialogs/CorrectiveActionDlg.h"
#include "dialogs/ProgressDlg.h"
#include "pages/PageView.h"
#include "platform/AppValues.h"
#include "platform/W32Progress.h"
#include "platform/W32Prompt.h"
#include "platform/W32Settings.h"
#include "platform/W32Wait.h"
#include "ui/list/Q47ListCtrl.h"
#include "unit/ops/UnitComms.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>

CPQ47APPDlg::CPQ47APPDlg(CQ47Database& db, bool unattended, QWidget* parent)
    : QDialog(parent), m_db(db), m_bUnattended(unattended),
      m_pMarks(std::make_unique<CCorrectiveMarks>(db)) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowTitle(CAppValues::Get().m_strAppName);
    setWindowIcon(Q47TileIcon(0xFF1F5FAF, QStringLiteral("P"), 64));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    // Each call makes a new progress dialog owned by the caller and told whether the run is
    // unattended. Since this is a public member, it can be replaced.
    m_makeProgress = [unattended](QWidget* owner) -> std::unique_ptr<CW32Progress> {
        return std::make_unique<CProgressDlg>(owner, unattended);
    };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    BuildToolbar();
    layout->addWidget(m_pToolbar);
    auto* body = new QHBoxLayout;
    body->setSpacing(4);
    layout->addLayout(body, 1);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    body->addLayout(column);
    m_pPageArea = new QStackedWidget(this);
    m_pPageArea->setObjectName(QStringLiteral("pageArea"));
    body->addWidget(m_pPageArea, 1);
    // Buttons go into the column top to bottom in PageButtonInfos order. Each click selects its
    // page by button id, and m_buttons keeps them so SelectPage can mark the current one.
    for (const CPageButtonInfo& info : PageButtonInfos()) {
        auto* button = new CPageButton(info, this);
        connect(button, &QToolButton::clicked, this, [this, id = info.m_nId] { SelectPage(id); });
        column->addWidget(button);
        m_buttons.append(button);
    }
    column->addStretch(1);
    BuildPages();
    BuildDeskAids(*layout);
    // Reasons for changing stored results are asked in this window only when a person is present.
    // The destructor switches this off again.
    AskReasonsHere(!unattended);
    qApp->installEventFilter(this);
    // A first size that suits the screen; the window never becomes smaller than it.
    const QSize room = screen() ? screen()->availableGeometry().size() * 9 / 10 : QSize(1024, 680);
    resize(QSize(1024, 680).boundedTo(room));
}

CPQ47APPDlg::~CPQ47APPDlg() {
    AskReasonsHere(false);
}

// Uses the theme icon when one exists, otherwise a tile with the label's first letter. The label
// also gives the object names: "Save" gives "saveCommand" and "saveButton". Registering the action
// by id in m_commands is what lets Command(id) find it, and the id is also stored as the action's
// data.
QAction* CPQ47APPDlg::AddCommand(int id, const QString& label, const QString& theme, QRgb colour) {
    QIcon icon = QIcon::fromTheme(theme);
    if (icon.isNull()) icon = Q47TileIcon(colour, label.left(1));
    QAction* action = m_pToolbar->addAction(icon, label);
    action->setObjectName(label.toLower() + QStringLiteral("Command"));
    action->setData(id);
    m_commands.insert(id, action);
    if (QWidget* button = m_pToolbar->widgetForAction(action))
        button->setObjectName(label.toLower() + QStringLiteral("Button"));
    return action;
}

void CPQ47APPDlg::BuildToolbar() {
    m_pToolbar = new QToolBar(this);
    m_pToolbar->setObjectName(QStringLiteral("toolbar"));
    m_pToolbar->setIconSize(QSize(24, 24));
    m_pToolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Rows appear on the toolbar in this order, left to right.
    const struct {
        int id;
        const char* label;
        const char* theme;
        QRgb colour;
    } commands[] = {
        {ID_SYNC, "Sync", "emblem-synchronizing", 0xFF1F5FAF},
        {ID_SAVE, "Save", "document-save", 0xFF2E8B3A},
        {ID_REFRESH, "Refresh", "view-refresh", 0xFF16877A},
        {ID_FILTER, "Filter", "view-filter", 0xFF7046A8},
        {ID_EXPORT, "Export", "document-export", 0xFFD2701A},
        {ID_REPORTS, "Reports", "x-office-spreadsheet", 0xFF8A3FA0},
        {ID_ADD, "Add", "list-add", 0xFF2E8B3A},
        {ID_DELETE, "Delete", "list-remove", 0xFFB8322E},
        {ID_BARCODE, "Barcode", "scanner", 0xFF48607A},
        {ID_ADMIN, "Admin", "preferences-system", 0xFF6B6B6B},
        {ID_HELP, "Help", "help-contents", 0xFF1F5FAF},
        {ID_CLOSE, "Close", "window-close", 0xFF6B6B6B},
    };
    for (const auto& c : commands)
        AddCommand(c.id, QString::fromLatin1(c.label), QString::fromLatin1(c.theme), c.colour);
    connect(Command(ID_SYNC), &QAction::triggered, this, &CPQ47APPDlg::OnSync);
    connect(Command(ID_SAVE), &QAction::triggered, this, &CPQ47APPDlg::OnSave);
    connect(Command(ID_REFRESH), &QAction::triggered, this, &CPQ47APPDlg::OnRefresh);
    connect(Command(ID_ADD), &QAction::triggered, this, &CPQ47APPDlg::OnAdd);
    connect(Command(ID_DELETE), &QAction::triggered, this, &CPQ47APPDlg::OnDelete);
    connect(Command(ID_BARCODE), &QAction::triggered, this, &CPQ47APPDlg::OnBarcode);
    connect(Command(ID_REPORTS), &QAction::triggered, this, &CPQ47APPDlg::OnReports);
    // Filter, Export, Admin and Help open a menu through ShowMenu instead of running a command
    // directly.
    connect(Command(ID_FILTER), &QAction::triggered, this,
            [this] { ShowMenu(ID_FILTER, &CPQ47APPDlg::FillFilterMenu); });
    connect(Command(ID_EXPORT), &QAction::triggered, this,
            [this] { ShowMenu(ID_EXPORT, &CPQ47APPDlg::FillExportMenu); });
    connect(Command(ID_ADMIN), &QAction::triggered, this,
            [this] { ShowMenu(ID_ADMIN, &CPQ47APPDlg::FillAdminMenu); });
    connect(Command(ID_HELP), &QAction::triggered, this,
            [this] { ShowMenu(ID_HELP, &CPQ47APPDlg::FillHelpMenu); });
    // Ignored while a Unit operation runs. Otherwise the save question decides, and the window
    // closes as Accepted, whereas Escape and a quit close as Rejected.
    connect(Command(ID_CLOSE), &QAction::triggered, this, [this] {
        if (!m_bBusy && AskSaveOnClose()) done(QDialog::Accepted);
    });
}

// The pages in their order of creation, each showing its default view.
void CPQ47APPDlg::BuildPages() {
    // A page gets a button id only when a button's caption equals the page caption. A page with no
    // matching button is still created and kept in m_created, but Page() cannot reach it. A
    // selection change only schedules the command update.
    for (const PageInfo& info : PageCatalogue()) {
        auto* page = new CPageView(m_db, info, *this, m_pPageArea);
        page->RestoreDefaultView();
        m_pPageArea->addWidget(page);
        m_created.append(page);
        for (const CPageButtonInfo& button : PageButtonInfos())
            if (QLatin1String(button.m_pszCaption) == QLatin1String(info.m_szCaption))
                m_pages.insert(button.m_nId, page);
        connect(page->List().selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &CPQ47APPDlg::UpdateCommandsLater);
    }
}

CPageView* CPQ47APPDlg::Page(int buttonId) const {
    return m_pages.value(buttonId);
}

// An unknown id does nothing. Choosing the page already shown skips the switch but still focuses
// its list and recomputes the commands.
void CPQ47APPDlg::SelectPage(int buttonId) {
    CPageView* page = Page(buttonId);
    if (!page) return;
    if (buttonId != m_nCurrent) {
        m_nCurrent = buttonId;
        m_pPageArea->setCurrentWidget(page);
        for (CPageButton* button : m_buttons)
            button->SetCurrent(button->Info().m_nId == buttonId);
    }
    page->List().setFocus();
    UpdateCommands();
}

void CPQ47APPDlg::ShowUsersPage() {
    SelectPage(1011);
}

void CPQ47APPDlg::RefreshUsersPage() {
    if (CPageView* users = Page(1011)) users->RefreshList();
    UpdateCommands();
}

void CPQ47APPDlg::SetTitle(const QString& title) {
    setWindowTitle(title);
    ShowStatus(); // who is logged in
}

// Checks every table from 0 to TBL_COUNT - 1 and stops at the first one with unsaved changes.
bool CPQ47APPDlg::AnyTableChanged() const {
    for (int i = 0; i < TBL_COUNT; ++i)
        if (m_db.Table(static_cast<Q47Table>(i)).m_bChanged) return true;
    return false;
}

bool CPQ47APPDlg::Start() {
    if (m_bUnattended) {
        SelectPage(1013); // Protocols
        showMaximized();
        // The outcome is stored before done(), so LastSyncSucceeded reflects it once the window
        // has closed.
        const auto ended = [this](bool ok) {
            m_bLastSync = ok;
            done(ok ? QDialog::Accepted : QDialog::Rejected);
        };
        // When RunComms reports that nothing started, the window closes at once as Rejected and
        // `ended` is never called.
        if (RunComms(&CUnitComms::SynchroniseUnits, ended)) return true;
        done(QDialog::Rejected);
        return false;
    }
    // The window is shown before LoginAtStart, so the login appears over it. A refused login
    // closes the window as Rejected.
    CAppAccess& access = CAppAccess::Get();
    access.Attach(&m_db, this, this);
    SelectPage(1014); // Results
    RestorePlacement();
    show();
    if (!access.LoginAtStart()) {
        done(QDialog::Rejected);
        return false;
    }
    return true;
}

void CPQ47APPDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The window may not become smaller than it first was, nor than its page buttons need.
    if (!m_bSizeFixed && !m_bUnattended) {
        m_bSizeFixed = true;
        const QSize first = size().expandedTo(layout()->minimumSize());
        if (first != size()) resize(first);
        setMinimumSize(first);
    }
}

void CPQ47APPDlg::RestorePlacement() {
    const QByteArray placement = CW32Settings::WindowPos();
    // An empty stored value is skipped, so the constructor's size stays in place.
    if (!placement.isEmpty()) restoreGeometry(placement); // an unreadable value changes nothing
}

void CPQ47APPDlg::SavePlacement() {
    // An unattended run never overwrites the stored placement, and neither does a minimised
    // window's geometry.
    if (!m_bUnattended && !isMinimized()) CW32Settings::SetWindowPos(saveGeometry());
}

// Every path that closes the window goes through here, so each of them saves the placement.
void CPQ47APPDlg::done(int result) {
    SavePlacement();
    QDialog::done(result);
}

void CPQ47APPDlg::accept() {}

// Ignored while busy. Two questions follow, each defaulting to No or Cancel: close the window,
// then save the changes. Answering anything but Yes to the first leaves the window open.
void CPQ47APPDlg::reject() {
    if (m_bBusy) return;
    const QString question =
        QStringLiteral("Do you want to close the %1?").arg(CAppValues::Get().m_strAppName);
    if (W32Question(question, W32Buttons::YesNo, W32Answer::No) != W32Answer::Yes) return;
    if (AskSaveOnClose()) done(QDialog::Rejected);
}

void CPQ47APPDlg::closeEvent(QCloseEvent* event) {
    if (m_bBusy) {
        // The operation ends first: asked, it is cancelled and the window closes after it.
        event->ignore();
        // Ignores the close with no question when the running operation offers no cancel or the
        // person has already asked to close. The flag is set before cancelling, so that when the
        // operation ends it knows to close the window.
        if (!m_cancelRunning || m_bCloseWhenDone) return;
        if (W32Question(tr("Unit work is still running. Cancel it and close the window?"),
                        W32Buttons::YesNo, W32Answer::No) != W32Answer::Yes)
            return;
        m_bCloseWhenDone = true;
        m_cancelRunning();
        return;
    }
    QDialog::closeEvent(event);
}

void CPQ47APPDlg::OnQuitRequest() {
    // A running operation ends on the quit and looks again; an unattended run ends anyway.
    if (m_bBusy || m_bUnattended || !isVisible()) return;
    // Turning down the save question clears the pending quit request, so the application stays
    // open.
    if (AskSaveOnClose())
        done(QDialog::Rejected);
    else
        W32ClearQuit();
}

// With nothing changed, the window may close without a question. Yes returns the result of
// SaveAll, so a failed save keeps the window open. Cancel, or any other answer, returns false.
bool CPQ47APPDlg::AskSaveOnClose() {
    if (!AnyTableChanged()) return true;
    switch (W32Question(QStringLiteral("Do you want to save your changes?"),
                        W32Buttons::YesNoCancel, W32Answer::Cancel)) {
    case W32Answer::Yes:
        return m_db.SaveAll();
    case W32Answer::No:
        return true;
    default:
        return false;
    }
}
