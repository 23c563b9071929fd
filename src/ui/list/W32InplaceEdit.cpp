/*
 * Edits one list cell in place. A frame is laid over the cell, each Edit method builds a control,
 * Mount sizes it to the frame and focuses it, and Run spins a nested event loop with an
 * application-wide event filter. The filter turns Enter, Tab, Escape and clicks outside into End,
 * which records how the edit ended and quits the loop. RunChecked repeats Run until the entry
 * passes its check, and the refused and permitted character sets filter both typed keys and pasted
 * text. The destructor quits any running loop and gives focus back to the list.
 */
#include "ui/list/W32InplaceEdit.h"

#include "platform/W32Prompt.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QValidator>
#include <algorithm>
#include <functional>
#include <utility>

namespace {
constexpr int kLeastWidth = 50;
// These are the characters a number may use; E and e allow an exponent in reals.
const QString kIntegerCharacters = QStringLiteral("-+0123456789");
const QString kRealCharacters = QStringLiteral("-+.0123456789Ee");

// Refuses texts with characters that the list refuses or that are not permitted; guards pasted
// text the way the key filter guards typed characters.
class CharValidator : public QValidator {
public:
    CharValidator(QString refused, QString permitted, QObject* parent)
        : QValidator(parent), m_refused(std::move(refused)), m_permitted(std::move(permitted)) {}
    State validate(QString& input, int&) const override {
        for (const QChar c : input) {
            // An empty permitted set allows every character that is not refused. The result is
            // never Intermediate, so a paste holding even one bad character is rejected whole.
            if (m_refused.contains(c) || (!m_permitted.isEmpty() && !m_permitted.contains(c)))
                return Invalid;
        }
        return Acceptable;
    }

private:
    QString m_refused;
    QString m_permitted;
};

// A combo box that tells when its drop-down list closes.
class ChoiceBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> m_onClose;
    void hidePopup() override {
        QComboBox::hidePopup();
        // This runs after the popup has closed; Run uses it to end the edit on a selection.
        if (m_onClose) m_onClose();
    }
};

bool IsInPopup(const QWidget* widget) {
    // A combo box's drop-down is a popup window of its own, and it still counts as part of the
    // edit.
    return widget && widget->window()->windowType() == Qt::Popup;
}
} // namespace

CW32InplaceEdit::CW32InplaceEdit(QAbstractItemView* list, const QRect& cell, const QString& refused)
    : QFrame(list->viewport()), m_pList(list), m_strRefused(refused) {
    setObjectName(QStringLiteral("inplaceEdit"));
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    setFont(list->font());
    Place(cell);
}

CW32InplaceEdit::~CW32InplaceEdit() {
    if (m_pLoop) m_pLoop->exit();
    qApp->removeEventFilter(this);
    if (m_pList) m_pList->setFocus();
}

void CW32InplaceEdit::Place(const QRect& cell) {
    const QRect client = m_pList->viewport()->rect();
    QRect area = cell;
    // A 30-wide cell at x 380 in a 400-wide viewport is widened to 50 (380 to 429), then moved so
    // its right edge is 399, which puts its left edge at 350.
    if (area.width() < kLeastWidth) area.setWidth(kLeastWidth);
    // Kept inside the list: moved left from the right edge, then right from the left edge.
    if (area.right() > client.right()) area.moveRight(client.right());
    if (area.left() < client.left()) area.moveLeft(client.left());
    // A frame wider than the viewport is cut to the viewport's width.
    if (area.width() > client.width()) {
        area.setLeft(client.left());
        area.setWidth(client.width());
    }
    setGeometry(area);
}

void CW32InplaceEdit::Mount(QWidget* control) {
    control->setParent(this);
    control->setObjectName(QStringLiteral("inplaceControl"));
    control->setFont(font());
    const int border = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, control);
    // The least height fits a line of text plus a frame above and below; the control's own minimum
    // and the cell's height can raise it.
    const int least = fontMetrics().boundingRect(QStringLiteral("09AZ")).height() + 2 * border;
    const int height = std::max({this->height(), least, control->minimumSizeHint().height()});
    resize(width(), height);
    control->setGeometry(0, 0, width(), height);
    m_pControl = control;
    show();
    raise();
    control->show();
    control->setFocus(Qt::OtherFocusReason);
}

bool CW32InplaceEdit::IsOurs(const QObject* object) const {
    // Walking the parents counts any widget nested inside the frame as ours.
    for (auto* widget = qobject_cast<const QWidget*>(object); widget;
         widget = widget->parentWidget()) {
        if (widget == this) return true;
    }
    return false;
}

bool CW32InplaceEdit::Refuses(const QString& typed) const {
    // Only a single printable character is judged; control keys and empty texts always pass.
    if (typed.size() != 1 || !typed[0].isPrint()) return false;
    const QChar c = typed[0];
    return m_strRefused.contains(c) || (!m_strPermitted.isEmpty() && !m_strPermitted.contains(c));
}

// A decimal comma, as typed under locales that write one, is the number's point; the text keeps
// one point at most, and the stored number is read the same everywhere.
bool CW32InplaceEdit::TypeDecimalPoint() {
    auto* edit = qobject_cast<QLineEdit*>(m_pControl.data());
    // Returning true consumes the comma key in every case; if a point is refused, nothing is
    // typed.
    if (!edit || Refuses(QStringLiteral("."))) return true;
    QString kept = edit->text();
    // The insert replaces the selection, so a point inside the selection does not count. For "1.5"
    // with ".5" selected, kept is "1", and the text becomes "1.".
    if (edit->hasSelectedText()) kept.remove(edit->selectionStart(), edit->selectedText().size());
    if (!kept.contains(QLatin1Char('.'))) edit->insert(QStringLiteral("."));
    return true;
}

void CW32InplaceEdit::End(int ending) {
    if (m_nEnding != END_OPEN) return; // the first ending counts
    m_nEnding = ending;
    if (m_pLoop) m_pLoop->exit();
}

bool CW32InplaceEdit::eventFilter(QObject* watched, QEvent* event) {
    // The filter acts only while Run's loop is live; non-widget objects pass through.
    if (!m_pLoop || !watched->isWidgetType()) return false;
    const bool ours = IsOurs(watched) || IsInPopup(static_cast<QWidget*>(watched));
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (ours) return false;
        End(END_CLICK);
        // A click outside the editor ends the edit and is swallowed.
        return true; // the click that ends the edit does nothing else
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        // Outside the editor these events are swallowed; inside, they pass.
        return !ours;
    case QEvent::ShortcutOverride:
        // No shortcut of the window fires while the editor is open.
        event->accept();
        return true;
    case QEvent::KeyPress: {
        // Keys sent anywhere else are swallowed.
        if (!ours) return true;
        if (IsInPopup(static_cast<QWidget*>(watched))) return false; // the drop-down's own keys
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            End(END_ENTER);
            return true;
        case Qt::Key_Tab:
            End(END_TAB);
            return true;
        case Qt::Key_Escape:
            End(END_ESCAPE);
            return true;
        default:
            // In real-number edits a comma becomes the decimal point.
            if (m_bReal && key->text() == QLatin1String(",")) return TypeDecimalPoint();
            // Returning true swallows a refused character.
            return Refuses(key->text());
        }
    }
    case QEvent::KeyRelease:
        return !ours;
    default:
        return false;
    }
}

bool CW32InplaceEdit::Run(QWidget* control, bool closeOnSelection) {
    m_nEnding = END_OPEN;
    auto* choice = dynamic_cast<ChoiceBox*>(control);
    // Only a ChoiceBox can report its popup closing, so only it can end the edit on a selection.
    if (choice && closeOnSelection) choice->m_onClose = [this] { End(END_ENTER); };
    control->setFocus(Qt::OtherFocusReason);
    QEventLoop loop;
    m_pLoop = &loop;
    ++m_nRuns;
    qApp->installEventFilter(this);
    // If End already ran, for example during setFocus, the loop is not entered.
    if (m_nEnding == END_OPEN) loop.exec();
    qApp->removeEventFilter(this);
    m_pLoop = nullptr;
    if (m_pControl && choice) choice->m_onClose = nullptr;
    // Enter, Tab and a click outside all accept the edit; only Escape, or a control no longer set,
    // rejects it.
    return m_pControl && m_nEnding != END_ESCAPE;
}

bool CW32InplaceEdit::RunChecked(QWidget* control, const std::function<Check()>& check,
                                 const QString& rangeMessage) {
    for (;;) {
        if (!Run(control, false)) return false;
        // Reopen runs the editor again silently, and RangeMessage shows the message first.
        const Check result = check();
        if (result == Check::Good) return true;
        // A click elsewhere leaves the edit; a bad entry is then dropped.
        if (m_nEnding == END_CLICK) return false;
        if (result == Check::RangeMessage) W32Message(rangeMessage);
    }
}

bool CW32InplaceEdit::EditText(QString& text, const QString& permitted, int least, int greatest,
                               bool trim) {
    auto* edit = new QLineEdit(text);
    if (greatest > 0) edit->setMaxLength(greatest);
    edit->setValidator(new CharValidator(m_strRefused, permitted, edit));
    edit->selectAll();
    // Refuses reads this set while keys are filtered, so it must be set before Run and cleared
    // afterwards.
    m_strPermitted = permitted;
    Mount(edit);
    auto typed = [&] { return trim ? edit->text().trimmed() : edit->text(); };
    const bool accepted =
        RunChecked(edit, [&] { return typed().size() < least ? Check::Reopen : Check::Good; }, {});
    if (accepted) text = typed();
    m_strPermitted.clear();
    return accepted;
}

bool CW32InplaceEdit::EditInteger(int& value, int smallest, int largest) {
    auto* edit = new QLineEdit(QString::number(value));
    edit->setMaxLength(16);
    edit->setValidator(new CharValidator(m_strRefused, kIntegerCharacters, edit));
    edit->selectAll();
    m_strPermitted = kIntegerCharacters;
    Mount(edit);
    // Reading into a 64-bit number lets "3000000000" fail the int range check rather than wrap
    // around. A text that does not parse also gets the range message.
    qlonglong number = 0;
    const auto check = [&] {
        const QString typed = edit->text().trimmed();
        if (typed.isEmpty()) return Check::Reopen;
        bool ok = false;
        number = typed.toLongLong(&ok, 10);
        return ok && number >= smallest && number <= largest ? Check::Good : Check::RangeMessage;
    };
    const QString message =
        QString::asprintf("Please enter a number in the range %d to %d.", smallest, largest);
    const bool accepted = RunChecked(edit, check, message);
    // The range check keeps the number between two ints, so it fits in an int.
    if (accepted) value = int(number);
    m_strPermitted.clear();
    return accepted;
}

bool CW32InplaceEdit::EditRealText(QString& text, int decimals, double smallest, double largest) {
    auto* edit = new QLineEdit(text);
    edit->setMaxLength(std::max(decimals, 0) + 32);
    edit->setValidator(new CharValidator(m_strRefused, kRealCharacters, edit));
    edit->selectAll();
    m_strPermitted = kRealCharacters;
    // This flag turns on the comma-to-point conversion in the key filter.
    m_bReal = true;
    Mount(edit);
    const auto check = [&] {
        const QString typed = edit->text().trimmed();
        if (typed.isEmpty()) return Check::Reopen;
        bool ok = false;
        const double number = typed.toDouble(&ok);
        return ok && number >= smallest && number <= largest ? Check::Good : Check::RangeMessage;
    };
    const QString message =
        QString::asprintf("Please enter a number in the range %G to %G.", smallest, largest);
    const bool accepted = RunChecked(edit, check, message);
    // The text is kept as typed, only trimmed, and is not reformatted to the given number of
    // decimals.
    if (accepted) text = edit->text().trimmed();
    m_strPermitted.clear();
    m_bReal = false;
    return accepted;
}

bool CW32InplaceEdit::EditReal(double& value, int decimals, double smallest, double largest) {
    // 2.5 with 2 decimals starts the edit as "2.50".
    QString text = QString::asprintf("%0.*lf", decimals, value);
    if (!EditRealText(text, decimals, smallest, largest)) return false;
    value = text.toDouble();
    return true;
}

bool CW32InplaceEdit::EditChoice(int& index, const QStringList& texts, bool closeOnSelection) {
    auto* box = new ChoiceBox;
    box->setMaxVisibleItems(8);
    box->addItems(texts);
    // An out-of-range index starts the box with no current item.
    box->setCurrentIndex(index >= 0 && index < texts.size() ? index : -1);
    Mount(box);
    if (!Run(box, closeOnSelection)) return false;
    // This can be -1 when the box had no current item.
    index = box->currentIndex();
    return true;
}

bool CW32InplaceEdit::EditChoiceFromTable(int& index, const QStringList& table, int count,
                                          bool closeOnSelection) {
    // A negative count is treated as zero and gives an empty list.
    return EditChoice(index, table.mid(0, std::max(count, 0)), closeOnSelection);
}

bool CW32InplaceEdit::EditChoiceText(QString& text, const QStringList& table, int count,
                                     bool closeOnSelection) {
    const QStringList choices = table.mid(0, std::max(count, 0));
    // The match ignores case, and the stored text takes the table's spelling: "yes" against {"No",
    // "Yes"} gives "Yes".
    int index = 0; // the first entry when the text is not among them
    for (int i = 0; i < choices.size(); ++i) {
        if (choices[i].compare(text, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    }
    // The index is negative when the box had no current item, for example with no choices at all.
    if (!EditChoice(index, choices, closeOnSelection) || index < 0) return false;
    text = choices[index];
    return true;
}

bool CW32InplaceEdit::EditCombo(QString& text, const QStringList& suggestions, int greatest,
                                bool trim) {
    auto* box = new ChoiceBox;
    box->setEditable(true);
    // Typed texts are never added to the suggestions.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(8);
    box->addItems(suggestions);
    if (greatest > 0) box->lineEdit()->setMaxLength(greatest);
    // With no permitted set, only the refused characters are rejected.
    box->lineEdit()->setValidator(new CharValidator(m_strRefused, {}, box));
    box->setEditText(text);
    box->lineEdit()->selectAll();
    Mount(box);
    if (!Run(box, false)) return false;
    // For an editable box, currentText is the text in its line edit.
    text = trim ? box->currentText().trimmed() : box->currentText();
    return true;
}
