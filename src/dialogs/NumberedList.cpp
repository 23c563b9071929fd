/*
 * Provides an editable table whose first column shows row numbers, while each other column is
 * checked by its CCellRule. CCellRule::Accept normalises typed text. CCellDelegate gives each cell
 * a combo box or a validated line edit and writes back only accepted text. CNumberedList rebuilds
 * its rows through SetRows and reshapes them in InsertRow, DeleteRow and Compact, always keeping
 * at least m_nFixed rows. Structural changes run under signal blockers and then Renumber, so
 * Edited comes from user edits in data columns, and InsertRow and DeleteRow emit it once
 * themselves.
 */
#include "dialogs/NumberedList.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QHeaderView>
#include <QIntValidator>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace {
// Text rules, and any kind not listed, reach the default branch. It allows up to m_nMaxLength
// characters other than ';'.
QValidator* MakeValidator(const CCellRule& rule, QObject* parent) {
    switch (rule.m_kind) {
    case CCellRule::Integer: {
        // The bounds are truncated to int. The C locale makes parsing independent of the user's
        // locale.
        auto* v = new QIntValidator(int(rule.m_dMin), int(rule.m_dMax), parent);
        v->setLocale(QLocale::c());
        return v;
    }
    case CCellRule::Real: {
        auto* v = new QDoubleValidator(rule.m_dMin, rule.m_dMax, rule.m_nDecimals, parent);
        v->setNotation(QDoubleValidator::StandardNotation);
        QLocale c = QLocale::c();
        // With group separators rejected, "1,000" fails instead of being read as 1000.
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        v->setLocale(c);
        return v;
    }
    default:
        return new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[^;]{0,%1}").arg(rule.m_nMaxLength)), parent);
    }
}
} // namespace

// Runs the same validator the editor uses, so text left in an Intermediate state when editing ends
// is still refused; only Acceptable passes.
QString CCellRule::Accept(const QString& typed) const {
    const QString text = typed.trimmed();
    // The result is an empty string, not a null one, so callers can tell an allowed empty cell
    // from a rejection.
    if (text.isEmpty()) return QStringLiteral(""); // an empty cell is always allowed
    // A choice must match exactly after trimming, case included.
    if (m_kind == Choice) return m_choices.contains(text) ? text : QString();
    // The stack object owns the validator and deletes it when Accept returns.
    QObject owner;
    QValidator* validator = MakeValidator(*this, &owner);
    QString probe = text;
    int pos = 0;
    if (validator->validate(probe, pos) != QValidator::Acceptable) return QString();
    // Rewrites the number in plain form, so "007" is stored as "7".
    if (m_kind == Integer) return QString::number(probe.toInt());
    if (m_kind == Real) {
        const double value = QLocale::c().toDouble(probe);
        // With 2 decimals, "3.5" is stored as "3.50" when fixed. Otherwise the trailing zeros are
        // stripped, giving "3.5", and "4.00" becomes "4".
        return m_bFixedDecimals ? QString::number(value, 'f', m_nDecimals)
                                : QString::number(value, 'f', m_nDecimals)
                                      .remove(QRegularExpression(QStringLiteral("\\.?0+$")));
    }
    return probe;
}

const CCellRule* CCellDelegate::Rule(const QModelIndex& index) const {
    // Column 0 holds the numbers, so rule i serves column i+1. A column without a rule gets null.
    const int i = index.column() - 1;
    return i >= 0 && i < m_rules.size() ? &m_rules[i] : nullptr;
}

QWidget* CCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                     const QModelIndex& index) const {
    const CCellRule* rule = Rule(index);
    // No editor is created, so the number column and any column without a rule cannot be edited.
    if (!rule) return nullptr;
    if (rule->m_kind == CCellRule::Choice) {
        auto* combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("cellChoice"));
        // The blank first entry lets the user clear the cell.
        combo->addItem(QString());
        combo->addItems(rule->m_choices);
        return combo;
    }
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("cellEdit"));
    edit->setValidator(MakeValidator(*rule, edit));
    // The length limit stops typing beyond the maximum; numeric editors rely on their validator
    // alone.
    if (rule->m_kind == CCellRule::Text) edit->setMaxLength(rule->m_nMaxLength);
    return edit;
}

void CCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        combo->setCurrentIndex(qMax(0, combo->findText(text)));
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->setText(text);
}

void CCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                 const QModelIndex& index) const {
    const CCellRule* rule = Rule(index);
    if (!rule) return;
    QString typed;
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        typed = combo->currentText();
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        typed = edit->text();
    const QString accepted = rule->Accept(typed);
    // Rejected text leaves the model unchanged, so the cell keeps its previous value.
    if (!accepted.isNull()) model->setData(index, accepted, Qt::EditRole);
}

CNumberedList::CNumberedList(const QStringList& headers, const QList<CCellRule>& rules,
                             int fixedRows, QWidget* parent)
    : QTableWidget(0, headers.size(), parent), m_nFixed(fixedRows) {
    setHorizontalHeaderLabels(headers);
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    auto* delegate = new CCellDelegate(rules, this);
    setItemDelegate(delegate);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Tall enough for the fixed rows and no taller, so the dialog shows no empty band below them.
    setFixedHeight(horizontalHeader()->sizeHint().height() +
                   fixedRows * verticalHeader()->defaultSectionSize() + 2 * frameWidth());
    // After a cell is confirmed with Enter, editing moves on along the same row.
    connect(delegate, &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                // Enter commits with SubmitModelCache. Tab and Escape pass other hints and are
                // left to the view.
                if (hint != QAbstractItemDelegate::SubmitModelCache) return;
                const QModelIndex at = currentIndex();
                // Stops at the last column instead of wrapping to the next row.
                if (!at.isValid() || at.column() + 1 >= columnCount()) return;
                const QModelIndex next = model()->index(at.row(), at.column() + 1);
                // Deferred until the event loop runs again, after the view has finished closing
                // the current editor.
                QTimer::singleShot(0, this, [this, next] {
                    setCurrentIndex(next);
                    edit(next);
                });
            });
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Number-column changes come only from Renumber, which blocks signals. This check keeps
        // them out of Edited in any case.
        if (item->column() > 0) emit Edited();
    });
    SetRows({});
}

void CNumberedList::AppendEmptyRow() {
    const int row = rowCount();
    insertRow(row);
    for (int c = 0; c < columnCount(); ++c) {
        // Every cell gets an item, so Renumber can set the number without a null check.
        auto* item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignCenter);
        // The number cell's flags leave out ItemIsEditable.
        if (c == 0) item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        setItem(row, c, item);
    }
}

void CNumberedList::Renumber() {
    // Blocked so that renumbering raises no itemChanged and therefore no Edited.
    const QSignalBlocker block(this);
    for (int r = 0; r < rowCount(); ++r)
        item(r, 0)->setText(QString::number(r + 1));
}

void CNumberedList::SetRows(const QList<QStringList>& rows) {
    {
        const QSignalBlocker block(this);
        setRowCount(0);
        // Builds the larger of the row count and the fixed count. With a fixed count of 5, 2 rows
        // give 2 filled and 3 empty rows, and 7 rows give 7.
        for (int r = 0; r < qMax(rows.size(), qsizetype(m_nFixed)); ++r) {
            AppendEmptyRow();
            // Cells beyond the column count are dropped, and missing cells stay empty.
            for (int c = 0; r < rows.size() && c < Columns() && c < rows[r].size(); ++c)
                item(r, c + 1)->setText(rows[r][c]);
        }
    }
    Renumber();
}

QString CNumberedList::Cell(int row, int column) const {
    const QTableWidgetItem* it = item(row, column + 1);
    // A position outside the table reads as a null string.
    return it ? it->text() : QString();
}

QList<QStringList> CNumberedList::Rows() const {
    QList<QStringList> rows;
    for (int r = 0; r < rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < Columns(); ++c)
            cells << Cell(r, c);
        rows << cells;
    }
    return rows;
}

bool CNumberedList::IsRowEmpty(int row) const {
    for (int c = 0; c < Columns(); ++c)
        if (!Cell(row, c).isEmpty()) return false;
    return true;
}

void CNumberedList::SelectRow(int row) {
    if (row < 0 || row >= rowCount()) return;
    // The current cell is set before the row is selected, so currentRow, which DeleteRow and
    // InsertRow use, follows the selection.
    setCurrentCell(row, 0);
    selectRow(row);
}

void CNumberedList::DeleteRow() {
    const int row = currentRow();
    if (row < 0) return;
    {
        const QSignalBlocker block(this);
        removeRow(row);
        // Only one row was removed, so at most one empty row is needed to restore the fixed count.
        if (rowCount() < m_nFixed) AppendEmptyRow();
    }
    Renumber();
    // Selects the row that moved up into the deleted position, or the new last row when the last
    // one was deleted.
    SelectRow(qMin(row, rowCount() - 1));
    emit Edited();
}

void CNumberedList::InsertRow() {
    // With no current row, the blank row goes in at the top.
    const int row = qMax(0, currentRow());
    {
        const QSignalBlocker block(this);
        QList<QStringList> rows = Rows();
        rows.insert(row, QStringList());
        // The check reads the table's last row before the insert, which is also the last entry in
        // rows afterwards. With 5 fixed rows and an empty fifth, the inserted row pushes that
        // empty row out, leaving 5.
        if (rows.size() > m_nFixed && IsRowEmpty(rowCount() - 1)) rows.removeLast();
        SetRows(rows);
    }
    SelectRow(row);
    emit Edited();
}

bool CNumberedList::Compact() {
    QList<QStringList> kept;
    for (int r = 0; r < rowCount(); ++r)
        if (!IsRowEmpty(r)) kept << Rows()[r];
    {
        const QSignalBlocker block(this);
        SetRows(kept);
    }
    // True when the kept rows fit within the fixed count: 3 kept of 5 gives true, and 6 gives
    // false with all 6 still shown. Unlike InsertRow and DeleteRow, Compact emits no Edited.
    return kept.size() <= m_nFixed;
}
