#pragma once
// "Filter Definition": chooses a filter's columns (checked lines, in list order) with their
// titles, filtering and sorting, and stores a named filter in the Filters table at OK.
#include "db/PageFilter.h"

#include <QDialog>

class CPageView;
class CQ47ListCtrl;
class PageCore;
class QLineEdit;
class QPushButton;
struct FilterFieldLine;

class CFilterDlg : public QDialog {
    Q_OBJECT
public:
    CFilterDlg(CPageView& page, CPageFilter& filter, bool nameEditable, int startLine,
               QWidget* parent = nullptr);

    // A new filter from the page's current columns; the Filters record it was stored in, or -1.
    static int CreateNewFilter(CPageView& page);
    // The page's own filter, starting on a column's line (-1: none); true after OK.
    static bool EditPageFilter(CPageView& page, int columnLine);
    // A stored filter of the page (Filters record index); false when it cannot be loaded or
    // the person cancels.
    static bool EditStoredFilter(CPageView& page, int filtersRecord);

    // After OK: the Filters record where the filter was stored, -1 when it was not.
    int StoredRecord() const { return m_nStored; }
    void accept() override;

protected:
    // The first column fills the list once the list has its real width.
    void showEvent(QShowEvent* event) override;

private:
    QList<FilterFieldLine> Lines() const;
    void ShowLines(const QList<FilterFieldLine>& lines, int selected);
    void UpdateButtons();
    void OnCheckChanged(int line);
    bool EditFilterCell(int line, QString& text);

    CPageView& m_page;
    CPageFilter& m_filter;
    bool m_bNameEditable;
    bool m_bBusy = false;
    bool m_bFilling = false;
    int m_nStored = -1;
    QLineEdit* m_pName;
    CQ47ListCtrl* m_pList;
    QPushButton* m_pCompact;
    QPushButton* m_pUp;
    QPushButton* m_pDown;
    QPushButton* m_pOk;
};
