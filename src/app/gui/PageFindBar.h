#pragma once
// The find box over the current page: finds the next line, after the current one and round
// to the top, whose shown cells contain the text typed, without regard to case. Enter and F3
// find the next line, Escape closes the box.
#include <QFrame>
#include <functional>

class CPageView;
class PageCore;
class QLabel;
class QKeyEvent;
class QLineEdit;

// The line after `after` (from the top for -1), wrapping round, whose shown cells contain the
// text; the line and the first such column, or -1 when no line does.
struct PageFindHit {
    int m_nLine = -1;
    int m_nColumn = -1;
};
PageFindHit FindNextLine(const PageCore& core, const QString& text, int after);

class CPageFindBar : public QFrame {
    Q_OBJECT
public:
    // `page` tells which page is current when a search runs.
    CPageFindBar(QWidget* over, std::function<CPageView*()> page);

    // Shows the box with its text selected, the keyboard in it.
    void Open();
    // Selects the next matching line of the current page; false when there is none (or no text).
    bool FindNext();
    QLineEdit& Text() { return *m_pText; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Escape anywhere in the box (its text or its buttons) closes the box, never the window.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Place();
    void Tell(const QString& text, bool failed);
    void Close();

    QWidget* m_pOver;
    std::function<CPageView*()> m_page;
    QLineEdit* m_pText;
    QLabel* m_pResult;
};
