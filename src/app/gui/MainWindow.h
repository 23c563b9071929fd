#pragma once
// The main window: toolbar of commands, the ten page buttons, the page area. It owns the
// database it was given for its lifetime, runs the synchronisation through the progress report
// and asks the closing questions.
#include "db/Q47Database.h"
#include "dialogs/AppAccess.h"
#include "pages/PageHost.h"
#include "unit/ops/UnitComms.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <functional>

class CCorrectiveMarks;
class CMainStatusBar;
class CPageButton;
class CPageFindBar;
class CPageView;
class CW32Progress;
class QAction;
class QBoxLayout;
class QKeySequence;
class QMenu;
class QStackedWidget;
class QToolBar;
class ReportsView;

enum MainCommand {
    ID_SYNC = 32773,
    ID_SAVE = 32774,
    ID_REFRESH = 32772,
    ID_FILTER = 32810,
    ID_EXPORT = 32777,
    ID_REPORTS = 32900,
    ID_ADD = 32775,
    ID_DELETE = 32782,
    ID_BARCODE = 32794,
    ID_ADMIN = 32862,
    ID_HELP = 32800,
    ID_CLOSE = 57665,
};

class CPQ47APPDlg : public QDialog, public CLoginHost, public PageHost {
    Q_OBJECT
public:
    // unattended: the /sync run (Protocols page, maximised, synchronise, close).
    CPQ47APPDlg(CQ47Database& db, bool unattended, QWidget* parent = nullptr);
    ~CPQ47APPDlg() override;

    CQ47Database& Database() { return m_db; }
    // Opens the window: pages, placement, the login when one is asked for; unattended: starts the
    // synchronisation, which closes the window when it has ended. False when the window closed
    // itself (a failed login too, or no Unit to synchronise).
    bool Start();
    // The outcome of the last synchronisation (the /sync exit status).
    bool LastSyncSucceeded() const { return m_bLastSync; }

    void SelectPage(int buttonId);
    int CurrentPage() const { return m_nCurrent; }
    CPageView* Page(int buttonId) const;
    CPageView* CurrentView() const { return Page(m_nCurrent); }
    QAction* Command(int id) const { return m_commands.value(id); }
    // Recomputes which commands are enabled (after every command and page change).
    void UpdateCommands();
    // Whether a Unit operation is running: nothing else may start or touch a table.
    bool IsBusy() const { return m_bBusy; }

    // Makes the report window of a Unit operation; the default is the progress dialog.
    std::function<std::unique_ptr<CW32Progress>(QWidget* owner)> m_makeProgress;
    // What a login asks of the window.
    void ShowUsersPage() override;
    void RefreshUsersPage() override;
    void SetTitle(const QString& title) override;

    // What the pages ask of the window.
    bool CheckPageAction(int action, int pageIdentity) override;
    bool CheckProtectedAction(const QString& feature) override;
    bool EditPassword(const QString& userId, QString& stored) override;
    bool EditRestrictions(CQ47DatabaseTable& table, int record) override;
    bool EditProtocolBands(CQ47DatabaseTable& table, int record) override;
    bool EditAssay(CQ47DatabaseTable& table, int record) override;
    bool EditConnectivity(CQ47DatabaseTable& table, int record) override;
    void GoToDefinition(uint16_t referenceCode, const QString& text) override;
    CPageView* FindPage(const QString& caption) override;
    void FiltersChanged() override;
    std::unique_ptr<CW32Progress> MakeProgress() override;
    void ShowHistory(const QString& table, const QString& recordKey) override;
    bool EditCorrectiveAction(const QString& resultId, const QString& summary) override;
    bool HasCorrectiveAction(const QString& resultId) override;

    // Commands.
    void OnSync();
    void OnSave();
    void OnRefresh();
    void OnAdd();
    void OnDelete();
    void OnBarcode();
    // The reports window over the database in use (brought forward when it is open).
    void OnReports();
    ReportsView* Reports() const;
    // Shows the result on the Results page, selected; false when no stored result has that ID.
    bool ShowResult(const QString& resultId);
    // F1: the Instructions for Use with the desktop's program (a message when not installed).
    void OpenManual();
    static QString ManualPath();
    static QKeySequence ManualKey(); // F1
    // The save question of closing; true when the window may close.
    bool AskSaveOnClose();
    // A quit request: the window closes after the save question (a running operation ends
    // first); declining the save question declines the quit.
    void OnQuitRequest();
    // Closes the window, keeping its placement.
    void done(int result) override;

signals:
    // A Unit operation has ended (its final status acknowledged) and the window is free again.
    void unitWorkEnded(bool ok);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override; // Escape: the close question
    void accept() override; // Enter does nothing
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildToolbar();
    void BuildPages();
    // Status bar, find box, keys and tooltips.
    void BuildDeskAids(QBoxLayout& layout);
    void BuildKeys();
    QAction* AddKey(const QKeySequence& key, const char* name, QWidget* scope);
    void ShowStatus();
    QAction* AddCommand(int id, const QString& label, const QString& theme, QRgb colour);
    // The toolbar's menus: each made once, filled anew as it opens, never while one of its items
    // runs (an item's work may wait in a nested event loop with its action on the stack).
    using MenuFiller = void (CPQ47APPDlg::*)(QMenu*);
    void ShowMenu(int id, MenuFiller fill);
    void FillFilterMenu(QMenu* menu);
    void FillExportMenu(QMenu* menu);
    void FillAdminMenu(QMenu* menu);
    void FillHelpMenu(QMenu* menu);
    void AddSavedFilterItems(QMenu* menu, CPageView& page);
    QAction* AddMenuItem(QMenu* menu, const QString& text, const char* name, bool enabled,
                         std::function<void()> run);
    void ShowAdminDialog(QDialog& dialog);
    // Saves that change stored results ask this window's person why (MainAudit.cpp).
    void AskReasonsHere(bool on);
    // After the person did something: the enabling once the events of that input are handled.
    void UpdateCommandsLater();
    void RestorePlacement();
    void SavePlacement();
    bool AnyTableChanged() const;
    // Starts a Unit operation over the connected Units (nothing when none is connected); `ended`
    // gets its outcome when it has ended.
    bool RunComms(CUnitComms::Operation operation, std::function<void(bool)> ended = {});
    void UnitWorkEnded();

    CQ47Database& m_db;
    bool m_bUnattended;
    QToolBar* m_pToolbar = nullptr;
    QStackedWidget* m_pPageArea = nullptr;
    CMainStatusBar* m_pStatus = nullptr;
    CPageFindBar* m_pFind = nullptr;
    QList<CPageButton*> m_buttons;
    QHash<int, CPageView*> m_pages; // by button id
    QList<CPageView*> m_created;    // in creation order
    QHash<int, QAction*> m_commands;
    QHash<int, QMenu*> m_menus; // the toolbar's menus by command id
    QPointer<ReportsView> m_pReports;
    std::unique_ptr<CCorrectiveMarks> m_pMarks;
    int m_nMenuItemsRunning = 0;
    int m_nCurrent = 0;
    bool m_bBusy = false;
    // The running Unit operation's Cancel, and whether the window closes when it has ended.
    std::function<void()> m_cancelRunning;
    bool m_bCloseWhenDone = false;
    bool m_bLastSync = false;
    bool m_bClosing = false;
    bool m_bSizeFixed = false;
    bool m_bUpdatePending = false;
};
