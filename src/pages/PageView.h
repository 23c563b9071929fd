#pragma once
// A page: one table shown through its filter as a heading and a list whose lines hold record
// indexes only. The page core decides texts, colours, order and commands; this widget turns
// the person's clicks, keys and menus into them and opens the editors and dialogs.
#include "pages/core/PageCore.h"

#include <QIcon>
#include <QWidget>

class CQ47ListCtrl;
class CW32Excel;
class CW32Progress;
class CW32InplaceEdit;
class PageHost;
class QKeyEvent;
class QLabel;

// Commands of the data-list menu (and the main window's accelerators).
enum PageCommand {
    CMD_NEW_LINE = 32775,
    CMD_DELETE_LINE = 32782,
    CMD_EDIT = 32783,
    CMD_SELECT_ALL = 32784,
    CMD_SELECT_NONE = 32785,
    CMD_COPY_CELLS = 32786,
    CMD_COPY_LINES = 32788,
    CMD_COPY_WITH_HEADER = 32789,
    CMD_DUPLICATE_LINE = 32790,
    CMD_GOTO_DEFINITION = 32861,
    CMD_SHOW_HISTORY = 32950,
    CMD_CORRECTIVE_ACTION = 32951,
};
// The results of an edit: accepted with Enter (or a choice or a dialog), cancelled or refused,
// accepted by a click elsewhere, accepted with Tab to go on.
enum PageEditResult { EDIT_ENTER = 1, EDIT_NOTHING = 2, EDIT_CLICK = 3, EDIT_TAB = 4 };

class CPageView : public QWidget {
    Q_OBJECT
public:
    CPageView(CQ47Database& db, const PageInfo& page, PageHost& host, QWidget* parent = nullptr);
    ~CPageView() override;

    PageCore& Core() { return m_core; }
    CQ47ListCtrl& List() { return *m_pList; }
    QLabel& Heading() { return *m_pHeading; }
    PageHost& Host() { return m_host; }
    int Identity() const { return m_core.Info().m_nIdentity; }

    // --- the view
    void RestoreDefaultView();
    bool ApplyFilter(int filtersRecord);
    // Rebuilds the lines from the filter and the table (asks open filter values again).
    void RefreshList();
    // The filter changed (dialog, sorting, quick filter): no longer the default view; rebuilds.
    void FilterChanged();
    // Redraws the texts after values changed elsewhere.
    void Redraw();

    // --- editing
    int EditCell(int line, int column, bool repeat);
    void EditCellsFrom(int line, int column);
    int AddLine(int copyOfRecord);
    // The list focused on the record's first editable cell, its line shown: the first key
    // typed opens that cell's editor with the key in it.
    void ReadyForTyping(int record);
    void OnListCommand(int command, int line, int column);
    bool AskSaveChanges(bool withCancel);

    // --- heading menu
    void SetColumnSorting(int column, int order);
    void AddQuickColumnFilter(int column, const QString& value);
    // The filter definition dialog for a column (-1: the whole filter); true when it changed.
    bool EditColumnFiltering(int column);

    // --- export (the window's Export menu): asks for the file, writes it with a progress report
    // and opens it with the desktop's program. False when nothing was written.
    bool ExportData(bool selectedOnly);
    bool ExportKineticData();

    // Mouse and keys of the list (also driven by the window).
    void ShowHeaderMenu(int column);
    void ShowDataListMenu(int line, int column, const QPoint& global);
    void OnDoubleClick(int line, int column);

private:
    // Columns and lines of the list from the core, after the core rebuilt them.
    void ShowLines();
    void SelectRecord(int record);
    bool OnKey(QKeyEvent* event);
    bool TypeIntoReadyCell(const QKeyEvent* event);
    int EditByType(CW32InplaceEdit& editor, int record, int field);
    bool EditWithDialog(uint16_t code, int record, int field);
    bool EditStoredFilter(int record);
    QString MenuText(QString text, int line, int column) const;
    // --- the audit trail and corrective actions of a record (PageAudit.cpp)
    // The record's key as the audit trail names it; empty for a record not saved yet.
    QString AuditKey(int record) const;
    // The ResultID of a Results record that is a Caution or a Fail; empty for any other.
    QString ActionableResult(int record) const;
    void EditCorrectiveAction(int record);
    // The mark of a result with a corrective action, in its line's leading cell.
    QVariant CorrectiveMark(int record, int column) const;
    bool OpenExportFile(CW32Excel& out);
    bool CloseExportFile(CW32Excel& out, CW32Progress& progress);
    bool WriteExport(const QList<int>& lines, bool kinetic);

    PageCore m_core;
    PageHost& m_host;
    QLabel* m_pHeading;
    CQ47ListCtrl* m_pList;
    QString m_strEditValue;   // shared by the lines of one multi-line edit
    int m_nTypingRecord = -1; // the record made ready for typing
    mutable QIcon m_tick;     // the corrective-action mark, drawn when first shown
};
