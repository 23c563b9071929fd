// Editing cells in place by the column's type code, and the double click.
#include "pages/FilterDlg.h"
#include "pages/PageHost.h"
#include "pages/PageView.h"
#include "platform/W32Prompt.h"
#include "ui/list/Q47ListCtrl.h"
#include "ui/list/W32InplaceEdit.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTimer>
#include <utility>

namespace {
// Precision passed to the real-number editor for 'F' fields.
constexpr int kRealPrecision = 7;

// Maps the editor's ending onto the EDIT_ results that EditCellsFrom tests. Tab gives EDIT_TAB,
// which moves on to the next cell, a click gives EDIT_CLICK, and any other ending gives
// EDIT_ENTER.
int ResultOf(int ending) {
    switch (ending) {
    case END_TAB:
        return EDIT_TAB;
    case END_CLICK:
        return EDIT_CLICK;
    default:
        return EDIT_ENTER;
    }
}

// Codes whose stored value is the index of an entry in PageCore::FixedChoices(code).
bool IsChoiceCode(uint16_t code) {
    switch (code) {
    case 'B':
    case Q47Code('W', 'P'):
    case Q47Code('L', 'F'):
    case Q47Code('P', 'M'):
    case Q47Code('P', 'R'):
    case Q47Code('P', 'T'):
    case Q47Code('P', 'V'):
    case Q47Code('A', 'T'):
        return true;
    default:
        return false;
    }
}

// Codes edited through PageCore::ReferenceChoices; only 'LU' passes true as its second argument.
bool IsReferenceCode(uint16_t code) {
    return code == Q47Code('U', 'U') || code == Q47Code('S', 'U') || code == Q47Code('P', 'U') ||
           code == Q47Code('A', 'U') || code == Q47Code('L', 'U');
}
} // namespace

// With repeat set, no editor opens, and the edit value left by the previous edit is stored again
// in this cell. EDIT_NOTHING comes back when the line or column has no record or field, when the
// cell has no rectangle, when the editor is cancelled, and when the core refuses the value.
int CPageView::EditCell(int line, int column, bool repeat) {
    const int record = m_pList->RecordOfLine(line);
    const int field = m_pList->FieldOfColumn(column);
    if (record < 0 || field < 0) return EDIT_NOTHING;
    int result = EDIT_ENTER;
    if (!repeat) {
        // Editors change this text in place, starting from the stored value.
        m_strEditValue = m_core.Table().GetValue(record, field);
        QRect cell;
        if (!m_pList->CellRectangle(line, column, 0, true, cell)) return EDIT_NOTHING;
        CW32InplaceEdit editor(m_pList, cell);
        const int ending = EditByType(editor, record, field);
        // An ending of 0 means nothing is stored and nothing is redrawn.
        if (ending == 0) return EDIT_NOTHING;
        result = ResultOf(ending);
    }
    if (!m_core.SetCellValue(record, field, m_strEditValue)) return EDIT_NOTHING;
    Redraw();
    return result;
}

// Runs the editor of the field's type code on the edit value; the editor's ending when the
// edit counts, 0 when it does not.
int CPageView::EditByType(CW32InplaceEdit& editor, int record, int field) {
    const CFieldStyle& style = m_core.Table().GetStyle(field);
    const uint16_t code = style.m_wType;
    // The edit value read as an integer. Integer, choice and reference editors start from it; for
    // example, "3" opens a choice list on its fourth entry.
    const int n = W32ToInt(m_strEditValue);
    bool counted = false;
    if (code == 'S') {
        counted = editor.EditText(m_strEditValue, {}, style.m_nMin, style.m_nMax, true);
    } else if (code == 'N' || code == 'P' || code == Q47Code('P', 'F')) {
        int value = n;
        counted = editor.EditInteger(value, style.m_nMin, style.m_nMax);
        if (counted) m_strEditValue = QString::number(value);
    } else if (code == 'F') {
        counted = editor.EditRealText(m_strEditValue, kRealPrecision, style.m_dMinValue,
                                      style.m_dMaxValue);
    } else if (IsChoiceCode(code)) {
        int index = n;
        // A negative index counts as no edit. The value is stored as index text, for example "2".
        counted = editor.EditChoice(index, PageCore::FixedChoices(code), true) && index >= 0;
        if (counted) m_strEditValue = QString::number(index);
    } else if (code == Q47Code('S', 'L')) {
        counted =
            editor.EditCombo(m_strEditValue, m_core.ExistingValues(field), style.m_nMax, true);
    } else if (IsReferenceCode(code)) {
        // The list shows texts but stores values: the chosen index picks from m_values, and an
        // index outside m_values counts as no edit.
        const PageChoices choices = m_core.ReferenceChoices(code, code == Q47Code('L', 'U'), n);
        int index = choices.m_nSelected;
        counted = editor.EditChoice(index, choices.m_texts, true) && index >= 0 &&
                  index < choices.m_values.size();
        if (counted) m_strEditValue = choices.m_values[index];
    } else {
        // Dialog codes return END_ENTER, which ResultOf maps to EDIT_ENTER, so EditCellsFrom never
        // moves on past a dialog cell.
        editor.hide(); // the dialogs show themselves; other codes have no editor
        if (!EditWithDialog(code, record, field)) return 0;
        return END_ENTER;
    }
    return counted ? editor.Ending() : 0;
}

bool CPageView::EditWithDialog(uint16_t code, int record, int field) {
    CQ47DatabaseTable& table = m_core.Table();
    bool confirmed = false;
    switch (code) {
    case Q47Code('U', 'P'): {
        // The password dialog opens only after the protected-feature check passes.
        if (!m_host.CheckProtectedAction(QStringLiteral("Change User Password"))) return false;
        QString stored = m_strEditValue;
        confirmed = m_host.EditPassword(table.GetValue(record, QStringLiteral("ID")), stored);
        // A new password that W32ToInt reads as 0, such as "0", is stored as an empty value.
        if (confirmed) m_strEditValue = W32ToInt(stored) == 0 ? QString() : stored;
        return confirmed;
    }
    // These dialogs write the record themselves; after OK the edit value is read back from the
    // record, so EditCell stores the new value rather than the old one.
    case Q47Code('U', 'R'):
        confirmed = m_host.EditRestrictions(table, record);
        break;
    case Q47Code('P', 'B'):
        confirmed = m_host.EditProtocolBands(table, record);
        break;
    case Q47Code('A', 'D'):
    case Q47Code('A', 'F'):
        confirmed = m_host.EditAssay(table, record);
        break;
    case Q47Code('C', 'T'):
    case Q47Code('C', 'A'):
        confirmed = m_host.EditConnectivity(table, record);
        break;
    case Q47Code('F', 'D'):
        confirmed = EditStoredFilter(record);
        break;
    default: // D, RS and codes without an editor
        return false;
    }
    // The dialog changed the record itself.
    if (confirmed) m_strEditValue = table.GetValue(record, field);
    return confirmed;
}

// The Filters record's Page value names the page that owns the filter. If that page currently
// shows this filter, matched by a nonzero UID, the filter is applied again so the page shows the
// edit.
bool CPageView::EditStoredFilter(int record) {
    const QString caption = m_core.Table().GetValue(record, QStringLiteral("Page"));
    CPageView* page = m_host.FindPage(caption);
    if (!page || !CFilterDlg::EditStoredFilter(*page, record)) return false;
    const int uid = m_core.Table().GetNumber(record, QStringLiteral("UID"));
    if (page->Core().Filter().m_nUID == uid && uid != 0) page->ApplyFilter(record);
    return true;
}

// Makes the record's first editable cell current without selecting it, and remembers the record
// for TypeIntoReadyCell. With no line or no editable cell nothing is remembered, but the list
// still takes focus.
void CPageView::ReadyForTyping(int record) {
    const int line = m_core.LineOfRecord(record);
    for (int c = 0; line >= 0 && c < m_pList->GetColumnCount(); ++c) {
        if (!m_core.IsCellEditable(record, m_pList->FieldOfColumn(c))) continue;
        const QModelIndex cell = m_pList->model()->index(line, c);
        m_pList->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
        m_pList->scrollTo(cell);
        m_nTypingRecord = record;
        break;
    }
    m_pList->setFocus(Qt::OtherFocusReason);
}

// A printable key on the cell made ready: the cell's editor opens and gets the key, which
// replaces the old text (the editor starts with it selected).
bool CPageView::TypeIntoReadyCell(const QKeyEvent* event) {
    const QString text = event->text();
    const auto commands = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    // Only one printable character without Ctrl, Alt or Meta qualifies; Shift is allowed.
    if (m_nTypingRecord < 0 || text.size() != 1 || !text[0].isPrint() ||
        (event->modifiers() & commands))
        return false;
    // The ready state is cleared at once, so only the first key opens an editor.
    const int record = std::exchange(m_nTypingRecord, -1);
    const QModelIndex cell = m_pList->currentIndex();
    if (!cell.isValid() || m_pList->RecordOfLine(cell.row()) != record) return false;
    // Returning true on refusal swallows the key.
    if (!m_host.CheckPageAction(PA_MODIFY, Identity())) return true;
    // The queued call runs once events are next processed, which happens after EditCellsFrom below
    // has opened the editor and given it focus, so the key goes to that editor.
    QTimer::singleShot(0, m_pList, [key = event->key(), text, shift = event->modifiers()] {
        if (QWidget* editor = QApplication::focusWidget()) {
            QKeyEvent press(QEvent::KeyPress, key, shift, text);
            QApplication::sendEvent(editor, &press);
        }
    });
    m_pList->SelectLines(cell.row());
    EditCellsFrom(cell.row(), cell.column());
    return true;
}

// Edits the line's editable cells from left to right, moving on only while each editor ends with
// Tab.
void CPageView::EditCellsFrom(int line, int column) {
    const int record = m_pList->RecordOfLine(line);
    for (int c = column; c < m_pList->GetColumnCount(); ++c) {
        if (!m_core.IsCellEditable(record, m_pList->FieldOfColumn(c))) continue;
        if (EditCell(line, c, false) != EDIT_TAB) return;
    }
}

// A double click outside the cells adds a line when the page allows it.
void CPageView::OnDoubleClick(int line, int column) {
    const int record = m_pList->RecordOfLine(line);
    if (line < 0 || column < 0) {
        if (m_core.CanAddLines() && m_host.CheckPageAction(PA_ADD, Identity())) AddLine(-1);
        return;
    }
    if (!m_core.IsCellEditable(record, m_pList->FieldOfColumn(column))) {
        // The copy is offered only when the whole line is read-only and lines can be added; the
        // question defaults to No.
        const bool offerCopy =
            !m_core.IsCellEditable(record) && m_core.CanAddLines() &&
            W32Question(QStringLiteral("This data line cannot be edited.\n\nWould you like to "
                                       "create an editable copy of it?"),
                        W32Buttons::YesNo, W32Answer::No) == W32Answer::Yes;
        if (!offerCopy) {
            QApplication::beep();
        } else if (m_host.CheckPageAction(PA_ADD, Identity())) {
            m_pList->SelectLines(line);
            OnListCommand(CMD_DUPLICATE_LINE, line, column);
        }
        return;
    }
    if (!m_host.CheckPageAction(PA_MODIFY, Identity())) return;
    m_pList->SelectLines(line);
    EditCellsFrom(line, column);
}
