/*
 * A find box that floats at the top right of the page area. FindNext gets the current page from a
 * callback and searches its lines, starting after the selected line and wrapping round. It selects
 * the first line where any column contains the text, ignoring case, and shows "Not found" or "From
 * the top" in its label. An event filter keeps the box placed as the page area resizes and turns
 * Enter in the text box into a search. Escape closes the box and gives the keyboard back to the
 * list if the box had it.
 */
#include "app/gui/PageFindBar.h"

#include "pages/PageView.h"
#include "ui/list/Q47ListCtrl.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {
constexpr int kWidth = 380;

// Columns are tried left to right, and the first column containing the text wins. Returns -1 when
// no column matches.
int MatchingColumn(const PageCore& core, int line, const QString& text) {
    for (int column = 0; column < core.ColumnCount(); ++column)
        if (core.GetCellText(line, column).contains(text, Qt::CaseInsensitive)) return column;
    return -1;
}
} // namespace

PageFindHit FindNextLine(const PageCore& core, const QString& text, int after) {
    const int lines = core.LineCount();
    if (text.isEmpty() || lines == 0) return {};
    const int start = after < 0 || after >= lines ? 0 : after + 1;
    for (int step = 0; step < lines; ++step) {
        const int line = (start + step) % lines;
        const int column = MatchingColumn(core, line, text);
        if (column >= 0) return {line, column};
    }
    return {};
}

CPageFindBar::CPageFindBar(QWidget* over, std::function<CPageView*()> page)
    : QFrame(over), m_pOver(over), m_page(std::move(page)), m_pText(new QLineEdit(this)),
      m_pResult(new QLabel(this)) {
    setObjectName(QStringLiteral("findBar"));
    setAutoFillBackground(true);
    setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 1, 1, 1);
    layout->setSpacing(4);
    auto* caption = new QLabel(tr("Find:"), this);
    caption->setObjectName(QStringLiteral("findCaption"));
    layout->addWidget(caption);
    m_pText->setObjectName(QStringLiteral("findText"));
    m_pText->setPlaceholderText(tr("text in any column"));
    m_pText->setClearButtonEnabled(true);
    m_pText->installEventFilter(this);
    layout->addWidget(m_pText, 1);
    m_pResult->setObjectName(QStringLiteral("findResult"));
    layout->addWidget(m_pResult);
    auto* next = new QToolButton(this);
    next->setObjectName(QStringLiteral("findNextButton"));
    next->setText(tr("Next"));
    next->setToolTip(tr("Find the next line (Enter, F3)"));
    connect(next, &QToolButton::clicked, this, &CPageFindBar::FindNext);
    layout->addWidget(next);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("findCloseButton"));
    close->setText(QStringLiteral("\u2715"));
    close->setToolTip(tr("Close the find box (Esc)"));
    connect(close, &QToolButton::clicked, this, &CPageFindBar::Close);
    layout->addWidget(close);
    // Any edit by the person clears the previous result text and the red background.
    connect(m_pText, &QLineEdit::textEdited, this, [this] { Tell({}, false); });
    m_pOver->installEventFilter(this); // follows the page area's size
    hide();
}

// The box is at most 380 px wide, or narrower if the page area is, and sits at the area's top
// right edge. raise keeps it above the page widgets.
void CPageFindBar::Place() {
    const int width = std::min(kWidth, m_pOver->width());
    setGeometry(m_pOver->width() - width, 0, width, sizeHint().height());
    raise();
}

void CPageFindBar::Open() {
    Place();
    show();
    m_pText->setFocus(Qt::ShortcutFocusReason);
    m_pText->selectAll();
}

bool CPageFindBar::FindNext() {
    CPageView* page = m_page ? m_page() : nullptr;
    if (!page || m_pText->text().isEmpty()) return false;
    CQ47ListCtrl& list = page->List();
    const QModelIndex current = list.currentIndex();
    // Searches after the current row when that row is selected, otherwise after the first selected
    // line.
    const int after = current.isValid() && list.IsLineSelected(current.row())
                          ? current.row()
                          : list.FirstSelectedLine();
    const PageFindHit hit = FindNextLine(page->Core(), m_pText->text(), after);
    if (hit.m_nLine < 0) {
        Tell(tr("Not found"), true);
        return false;
    }
    Tell(hit.m_nLine <= after ? tr("From the top") : QString(), false);
    list.SelectLines(hit.m_nLine);
    list.scrollTo(list.model()->index(hit.m_nLine, hit.m_nColumn));
    // FindNext also runs while the box is hidden; only then does the focus stay where it was.
    if (isVisible()) m_pText->setFocus(Qt::OtherFocusReason); // typing goes on in the box
    return true;
}

void CPageFindBar::Tell(const QString& text, bool failed) {
    m_pResult->setText(text);
    m_pText->setStyleSheet(failed ? QStringLiteral("background: rgb(255,220,220);") : QString());
}

bool CPageFindBar::eventFilter(QObject* watched, QEvent* event) {
    // Repositions the box when the page area resizes while the box is visible. The event still
    // passes on to the key handling below.
    if (watched == m_pOver && event->type() == QEvent::Resize && isVisible()) Place();
    if (watched != m_pText || event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        FindNext();
        return true;
    default:
        return QFrame::eventFilter(watched, event);
    }
}

void CPageFindBar::Close() {
    // Checked before hiding, because hide moves the focus out of the box.
    const bool hadKeyboard = isAncestorOf(QApplication::focusWidget());
    hide();
    if (CPageView* page = m_page ? m_page() : nullptr; page && hadKeyboard) page->List().setFocus();
}

void CPageFindBar::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier)
        return QFrame::keyPressEvent(event);
    Close();
    // Accepted so that Escape does not reach the dialog, where reject would ask the close
    // question.
    event->accept(); // not the window's close question
}
