// The data-list commands that change or copy lines.
#include "pages/core/PageCore.h"

#include "platform/W32Prompt.h"

#include <algorithm>

// A copyOf at or past the record count falls back to -1, giving a new record instead of a copy.
// The record is kept only when the database gave it a positive UID; otherwise it is removed again
// and -1 returned.
int PageCore::AddLine(int copyOf) {
    CQ47DatabaseTable& table = Table();
    if (copyOf >= table.GetRecordCount()) copyOf = -1;
    const int record = m_db.AddRecord(table, copyOf);
    const QString uid = table.GetValue(record, QStringLiteral("UID"));
    if (W32ToInt(uid) <= 0) { // no identifier could be had from the database
        table.DeleteRecord(record);
        return -1;
    }
    if (table.m_nNameField >= 0) {
        // The default record's name value is used only when it has one value per field; either way
        // "<UID>" becomes the identifier, so UID 42 with no usable default gives "(NEW 42)".
        QString name = table.m_default.GetCount() == table.GetFieldCount()
                           ? table.m_default.GetValue(table.m_nNameField)
                           : QStringLiteral("(NEW <UID>)");
        table.SetValue(record, table.m_nNameField, name.replace(QLatin1String("<UID>"), uid));
    }
    if (table.m_nLockedField >= 0)
        table.SetValue(record, table.m_nLockedField, QStringLiteral("0"));
    if (table.m_nActiveField >= 0)
        table.SetValue(record, table.m_nActiveField, QStringLiteral("1"));
    // Resetting to the default view also rebuilds the line list, so the new record appears under
    // the default filter.
    RestoreDefaultView();
    return record;
}

// A reference code of 0 means nothing can refer to this table. Every table, this one included, is
// scanned for fields whose style type equals the code, and the records holding this UID are
// counted.
QString PageCore::ReferenceMessage(int record) const {
    const CQ47DatabaseTable& table = Table();
    const uint16_t code = table.m_wReferenceCode;
    if (code == 0 || record < 0 || record >= table.GetRecordCount()) return {};
    const int uid = table.GetNumber(record, QStringLiteral("UID"));
    QString lines;
    for (int t = 0; t < TBL_COUNT; ++t) {
        const CQ47DatabaseTable& other = m_db.Table(static_cast<Q47Table>(t));
        for (int f = 0; f < other.GetFieldCount(); ++f) {
            if (other.GetStyle(f).m_wType != code) continue;
            int count = 0;
            for (int r = 0; r < other.GetRecordCount(); ++r)
                if (other.GetNumber(r, f) == uid) ++count;
            if (count == 0) continue;
            lines += QStringLiteral("\n\t%1 (%2)").arg(other.m_strName).arg(count);
            // Only the first field with references counts, so each table gives at most one line,
            // e.g. "\n\tResults (3)", upper-cased into "RESULTS (3)".
            break;
        }
    }
    if (lines.isEmpty()) return {};
    QString text = QStringLiteral("Data line ");
    if (table.m_nNameField >= 0)
        text += QStringLiteral("'%1' ").arg(GetDisplayText(record, table.m_nNameField));
    return text +
           QStringLiteral("cannot be deleted as it is referenced in the following data tables:\n") +
           lines.toUpper();
}

// True means the record must not be deleted; the warning has already been shown by then.
bool PageCore::CheckReferences(int record) const {
    const QString message = ReferenceMessage(record);
    if (message.isEmpty()) return false;
    W32Message(message, W32Icon::Warning);
    return true;
}

bool PageCore::AskDeleteLines() {
    return W32Question(QStringLiteral("DELETE DATA\n\nAre you sure you want to permanently delete "
                                      "this data?\n\nOnce deleted, you will not be able to undo "
                                      "this action!"),
                       W32Buttons::YesNo, W32Answer::No, W32Icon::Warning) == W32Answer::Yes;
}

// Referenced records are reported in ascending line order, one warning each, and are left out.
int PageCore::DeleteLines(const QList<int>& lines) {
    QList<int> sorted = lines;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> doomed;
    for (int line : sorted) {
        // Lines outside the list give -1 and are skipped.
        const int record = LineRecord(line);
        if (record >= 0 && !CheckReferences(record)) doomed.push_back(record);
    }
    // Later records first, so the earlier indexes stay valid.
    std::sort(doomed.begin(), doomed.end(), std::greater<int>());
    // Duplicate lines name the same record; after the descending sort their copies sit together,
    // so unique leaves one each.
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    for (int record : doomed)
        Table().DeleteRecord(record);
    // Deleting shifts later record indexes, so the UID index is rebuilt before the list is
    // rebuilt.
    Table().BuildUidIndex();
    Refresh();
    return static_cast<int>(doomed.size());
}

// Every line, the last too, ends with a newline; an empty selection gives an empty text.
QString PageCore::CopyCells(const QList<int>& lines, int column) const {
    QString text;
    for (int line : lines)
        text += GetCellText(line, column) + '\n';
    return text;
}

// Cells are joined with tabs in column order, one text line per selected line.
QString PageCore::CopyLines(const QList<int>& lines) const {
    QString text;
    for (int line : lines) {
        QStringList cells;
        for (int c = 0; c < ColumnCount(); ++c)
            cells << GetCellText(line, c);
        text += cells.join('\t') + '\n';
    }
    return text;
}

QString PageCore::CopyLinesWithHeader(const QList<int>& lines) const {
    // With nothing selected not even the header is copied.
    if (lines.isEmpty()) return {};
    QStringList titles;
    for (int c = 0; c < ColumnCount(); ++c)
        titles << ColumnPlainTitle(c);
    return titles.join('\t') + '\n' + CopyLines(lines);
}

int PageCore::FindNamedRecord(const QString& text) const {
    const CQ47DatabaseTable& table = Table();
    // Without a name field nothing can be found; otherwise the first match in record order wins.
    if (table.m_nNameField < 0) return -1;
    for (int r = 0; r < table.GetRecordCount(); ++r)
        if (table.GetRecord(r).GetValue(table.m_nNameField).compare(text, Qt::CaseInsensitive) == 0)
            return r;
    return -1;
}

bool PageCore::AskSaveChanges(bool withCancel) {
    // An unchanged table needs no question and lets the caller go on.
    if (!Table().m_bChanged) return true;
    const QString question =
        QStringLiteral("Do you want to save the changes you have made to this table?");
    // Without withCancel the buttons are OK and Cancel, and OK falls through to saving; Cancel is
    // preselected in both forms.
    const W32Answer answer = W32Question(
        question, withCancel ? W32Buttons::YesNoCancel : W32Buttons::OkCancel, W32Answer::Cancel);
    if (answer == W32Answer::No) return true;
    if (answer == W32Answer::Cancel) return false;
    // The caller goes on only when the save succeeded.
    return m_db.SaveTable(Table());
}
