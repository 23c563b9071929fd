#pragma once
// The main window's status bar: how many lines the page shows of its table, the view or filter
// applied, whether anything is unsaved, who is logged in and which database is open. It shows
// what the window tells it; the window tells it whenever it recomputes its commands.
#include <QStatusBar>

class CPageView;
class CQ47Database;
class QLabel;
class QToolButton;

class CMainStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit CMainStatusBar(QWidget* parent);
    // The button that opens the find box, at the bar's left.
    QToolButton& FindButton() { return *m_pFind; }
    void Show(CPageView* page, const CQ47Database& db, bool unsaved);

    // "host/name" of a server target, with the user when it names one; never its password or
    // any other option.
    static QString ServerLabel(const QString& target);

private:
    QLabel* AddLabel(const char* name, bool permanent);

    QToolButton* m_pFind;
    QLabel* m_pLines;
    QLabel* m_pFilter;
    QLabel* m_pChanges;
    QLabel* m_pUser;
    QLabel* m_pDatabase;
};
