// The main window's commands: synchronisation, saving, refreshing, lines, the barcode dialog
// and which of them are enabled.
#include "app/gui/MainWindow.h"

#include "dialogs/BarcodeDlg.h"
#include "dialogs/CorrectiveActionDlg.h"
#include "dialogs/UnitWork.h"
#include "pages/PageView.h"
#include "platform/W32Progress.h"
#include "platform/W32Prompt.h"
#include "platform/W32Wait.h"
#include "ui/list/Q47ListCtrl.h"
#include "unit/ops/UnitComms.h"

#include <QAction>
#include <QEvent>
#include <QTimer>

// Starts one Unit operation with its report window and returns to the event loop; meanwhile
// the window takes no input and no command, so nothing else can start an operation or touch a
// table. The Unit operations ask the logged-in person before a protected step. False when no
// Unit is reachable (the person was told).
bool CPQ47APPDlg::RunComms(CUnitComms::Operation operation, std::function<void(bool)> ended) {
    if (m_bBusy) return false;
    m_bBusy = true;
    UpdateCommands();
    setEnabled(false);
    auto* work = new UnitWork(m_db, m_makeProgress(this));
    if (!work->HasUnits()) {
        delete work;
        UnitWorkEnded();
        return false;
    }
    if (!m_bUnattended) // nobody to log in: a protected step does not start
        work->Comms().m_checkProtectedAction = [](int bits) {
            return CAppAccess::Get().CheckProtectedAction(bits);
        };
    m_cancelRunning = [work = QPointer<UnitWork>(work)] {
        if (work) work->Cancel();
    };
    connect(work, &UnitWork::ended, this, [this, ended = std::move(ended)](bool ok) {
        if (ended) ended(ok);
        UnitWorkEnded();
        emit unitWorkEnded(ok);
        if (m_bCloseWhenDone) { // asked while the operation ran, which was cancelled for it
            m_bCloseWhenDone = false;
            if (AskSaveOnClose()) done(QDialog::Rejected);
            return;
        }
        if (W32QuitRequested()) OnQuitRequest(); // asked while the operation ran
    });
    work->Start(std::move(operation));
    return true;
}

// The pages show the tables as the operation left them.
void CPQ47APPDlg::UnitWorkEnded() {
    m_cancelRunning = nullptr;
    for (CPageView* page : std::as_const(m_created))
        page->RefreshList();
    setEnabled(true);
    m_bBusy = false;
    UpdateCommands();
}

void CPQ47APPDlg::OnSync() {
    if (m_bBusy || CAppAccess::Get().CheckProtectedAction(FEATURE_SYNC)) return;
    if (AnyTableChanged()) {
        if (W32Question(QStringLiteral("Do you want to save your changes?"), W32Buttons::OkCancel,
                        W32Answer::Cancel) != W32Answer::Ok)
            return;
        if (!m_db.SaveAll()) return;
    }
    m_bLastSync = false;
    RunComms(&CUnitComms::SynchroniseUnits, [this](bool ok) { m_bLastSync = ok; });
}

void CPQ47APPDlg::OnSave() {
    if (m_bBusy) return;
    m_db.SaveAll();
    if (CPageView* page = CurrentView()) page->Redraw();
    UpdateCommands();
}

void CPQ47APPDlg::OnRefresh() {
    CPageView* page = CurrentView();
    if (m_bBusy || !page || !page->AskSaveChanges(true)) return;
    page->List().Clear();
    m_db.ReReadTable(page->Core().Table());
    m_pMarks->Forget(); // actions recorded elsewhere show too
    if (CW32Prompt::Current().IsKeyDown(W32Key::Ctrl))
        page->RestoreDefaultView();
    else
        page->RefreshList();
    UpdateCommands();
}

void CPQ47APPDlg::OnAdd() {
    CPageView* page = CurrentView();
    if (m_bBusy || !page || !page->Core().CanAddLines()) return;
    if (!CheckPageAction(PA_ADD, page->Identity())) return;
    const int record = page->AddLine(-1);
    if (record >= 0) page->ReadyForTyping(record); // what is typed next goes into the new line
    UpdateCommands();
}

void CPQ47APPDlg::OnDelete() {
    CPageView* page = CurrentView();
    if (m_bBusy || !page || !page->List().HasSelection()) return;
    if (!CheckPageAction(PA_DELETE, page->Identity())) return;
    page->OnListCommand(CMD_DELETE_LINE, page->List().FirstSelectedLine(), 0);
    UpdateCommands();
}

void CPQ47APPDlg::OnBarcode() {
    if (m_bBusy) return;
    CBarcodeDlg dialog(this);
    dialog.exec();
}

void CPQ47APPDlg::UpdateCommands() {
    m_bUpdatePending = false;
    const bool idle = !m_bBusy;
    for (QAction* action : std::as_const(m_commands))
        action->setEnabled(idle);
    CPageView* page = CurrentView();
    const bool lines = page && page->List().HasSelection();
    Command(ID_SAVE)->setEnabled(idle && AnyTableChanged());
    Command(ID_ADD)->setEnabled(idle && page && page->Core().CanAddLines());
    Command(ID_DELETE)->setEnabled(idle && lines);
    Command(ID_EXPORT)->setEnabled(idle && page && page->Core().LineCount() > 0);
    Command(ID_FILTER)->setEnabled(idle && page && (page->Core().Info().m_nFlags & PF_FILTERS));
    ShowStatus();
}

void CPQ47APPDlg::UpdateCommandsLater() {
    if (m_bUpdatePending) return;
    m_bUpdatePending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_bUpdatePending) UpdateCommands();
    });
}

// Edits, selections and dialogs all end in a key or a mouse button let go; the enabling follows
// them without any polling.
bool CPQ47APPDlg::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyRelease:
    case QEvent::MouseButtonRelease:
        UpdateCommandsLater();
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}
