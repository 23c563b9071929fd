/*
 * Holds the dialog-free rules behind the filter definition, condition and value dialogs. They
 * build and reorder field lines, compute button states, and convert a filtering string to
 * condition lines and back. A filtering string is an optional leading "Not", then parts joined by
 * '|', each one type_comparison_min_max joined by '_'. Dates are kept as ten digits and shown in
 * the chosen date format; the reading and writing functions convert between the two forms.
 */
#include "pages/core/FilterRules.h"

#include "db/Q47Database.h"
#include "db/Q47DateTime.h"

namespace {
bool IsStoredDate(const QString& text) {
    // Only exactly ten ASCII digits count as a stored date; any other text is shown unchanged.
    if (text.size() != 10) return false;
    for (QChar c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

QString ShownDate(const QString& text, int dateFormat) {
    return IsStoredDate(text) ? Q47FormatDateTime(text, DT_DATE, TF_24H, dateFormat) : text;
}

bool IsDateWord(const QString& type) {
    return type.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0;
}

int FieldByName(const CQ47DatabaseTable& table, const QString& name) {
    for (int i = 0; i < table.GetFieldCount(); ++i)
        if (table.m_fields[i].m_strName.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}
} // namespace

QString DateFormatName(int dateFormat) {
    static const QStringList names = {"YYYY/MM/DD", "DD/MM/YYYY", "MM/DD/YYYY"};
    // An unknown format index falls back to the first name, so 5 gives "YYYY/MM/DD".
    return names.value(dateFormat, names[0]);
}

// ---- Filter definition dialog

QString FilterDlgTitle(const QString& caption) {
    return QStringLiteral("Filter Definition: %1 Table").arg(caption);
}

QString FilterDlgNameText(const CPageFilter& filter, const QString& caption, bool nameEditable) {
    // An unnamed filter whose name cannot be edited is shown as the caption plus " Table".
    if (filter.m_strName.isEmpty() && !nameEditable) return caption + QStringLiteral(" Table");
    return filter.m_strName;
}

QList<FilterFieldLine> FilterDlgLines(const CPageFilter& filter, const CQ47DatabaseTable& table) {
    QList<FilterFieldLine> lines;
    // The filter's own columns come first, checked and in filter order. They are followed by the
    // table's fields of nonzero width that are not already listed, compared case-insensitively,
    // unchecked and in table order.
    for (const CPageFilterColumn& column : filter.m_columns)
        lines.append({true, column.m_strFieldName, column.m_strTitle, column.m_strFiltering,
                      column.m_strSorting});
    for (int f = 0; f < table.GetFieldCount(); ++f) {
        const CFieldStyle& style = table.GetStyle(f);
        if (style.m_nWidth == 0) continue;
        const QString name = table.GetFieldName(f);
        bool present = false;
        for (const FilterFieldLine& line : lines)
            present = present || line.m_strField.compare(name, Qt::CaseInsensitive) == 0;
        if (!present) lines.append({false, name, style.m_strTitle, {}, {}});
    }
    return lines;
}

FilterDlgButtons FilterDlgButtonStates(const QList<FilterFieldLine>& lines, int selected,
                                       bool nameEditable) {
    FilterDlgButtons buttons;
    buttons.m_bNameEditable = nameEditable;
    for (const FilterFieldLine& line : lines)
        buttons.m_bCompact = buttons.m_bCompact || line.m_bChecked;
    // Compact and OK need at least one checked line; moving needs a checked selected line with a
    // neighbour on that side.
    buttons.m_bOk = buttons.m_bCompact;
    const bool checked = selected >= 0 && selected < lines.size() && lines[selected].m_bChecked;
    buttons.m_bMoveUp = checked && selected > 0;
    buttons.m_bMoveDown = checked && selected < lines.size() - 1;
    return buttons;
}

// Moves the unchecked lines that lie before the last checked one behind the checked lines, keeping
// their order, and leaves lines after it in place. For example, A+ B- C+ D- with B selected
// becomes A C B D and returns 2. An out-of-range selection comes back as given.
int FilterDlgCompact(QList<FilterFieldLine>& lines, int selected) {
    int last = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].m_bChecked) last = i;
    QList<int> order; // old positions in their new order
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i <= last; ++i)
            if (lines[i].m_bChecked == (pass == 0)) order << i;
    for (int i = last + 1; i < lines.size(); ++i)
        order << i;
    QList<FilterFieldLine> compacted;
    int follow = selected;
    for (int i = 0; i < order.size(); ++i) {
        compacted << lines[order[i]];
        if (order[i] == selected) follow = i;
    }
    lines = compacted;
    return follow;
}

int FilterDlgMove(QList<FilterFieldLine>& lines, int selected, bool up) {
    const int other = up ? selected - 1 : selected + 1;
    // A move past either end, or from an invalid selection, changes nothing and returns the
    // selection unchanged.
    if (selected < 0 || selected >= lines.size() || other < 0 || other >= lines.size())
        return selected;
    lines.swapItemsAt(selected, other);
    return other;
}

// Returns the message to show, or an empty string when the name is accepted.
QString FilterDlgCheckNewName(const CQ47Database& db, const QString& name) {
    if (name.isEmpty()) return QStringLiteral("Please enter a new Filter Name.");
    if (CPageFilter::FindByName(db, name) >= 0)
        return QStringLiteral(
            "A filter with the same name already exists.\n\nPlease enter a different Filter Name.");
    return {};
}

void FilterDlgApply(CPageFilter& filter, const QList<FilterFieldLine>& lines,
                    const CQ47DatabaseTable& table, const QString& caption) {
    filter.m_strPage = caption;
    filter.m_columns.clear();
    for (const FilterFieldLine& line : lines) {
        // Columns are rebuilt from the checked lines in their shown order, each found
        // case-insensitively in the table by name. A name missing from the table is dropped, and
        // the table's spelling is stored.
        const int field = line.m_bChecked ? FieldByName(table, line.m_strField) : -1;
        if (field >= 0)
            filter.AddColumn(field, table.GetFieldName(field), line.m_strTitle, line.m_strFiltering,
                             line.m_strSorting);
    }
    filter.m_bDefined = true;
}

// ---- Filter condition dialog

QString ConditionDlgTitle(const QString& columnTitle) {
    return QStringLiteral("Filter Condition Definition: %1").arg(columnTitle);
}

QString ConditionDlgNote(int dateFormat) {
    return QStringLiteral("Note: Enter dates in %1 format").arg(DateFormatName(dateFormat));
}

QString ConditionDlgDefaultType(uint16_t typeCode) {
    return PageFilterTypeNames().value(CPageFilter::DataClass(typeCode));
}

ConditionLine ConditionDlgNewLine(const QString& defaultType) {
    return {defaultType, QStringLiteral("Equals"), {}, {}};
}

QList<ConditionLine> ConditionDlgLines(const QString& filtering, const QString& defaultType,
                                       int dateFormat, bool& negate) {
    // An empty filtering reads as one part with an empty type, Equals and no values, so a new
    // condition starts as a single Equals line of the default type.
    QStringList parts = (filtering.isEmpty() ? QStringLiteral("_Equals__") : filtering).split('|');
    negate = false;
    if (!parts.isEmpty() && parts.first().compare(QLatin1String("Not"), Qt::CaseInsensitive) == 0) {
        parts.removeFirst();
        negate = true;
    }
    QList<ConditionLine> lines;
    for (const QString& part : parts) {
        const QStringList items = part.split('_');
        // Missing items read as empty, so "X_Y" gives an empty minimum and maximum.
        auto item = [&](int i) { return i < items.size() ? items[i] : QString(); };
        ConditionLine line;
        line.m_strType = item(0).isEmpty() ? defaultType
                                           : PageFilterTypeNames().value(PageFilterTypeOf(item(0)));
        line.m_strComparison = PageFilterComparisonNames().value(PageFilterComparisonOf(item(1)));
        line.m_strMin = item(2);
        line.m_strMax = item(3);
        // Stored date values are turned into the display format for editing, and
        // ConditionDlgFiltering turns them back.
        if (IsDateWord(line.m_strType)) {
            line.m_strMin = ShownDate(line.m_strMin, dateFormat);
            line.m_strMax = ShownDate(line.m_strMax, dateFormat);
        }
        lines << line;
    }
    return lines;
}

QString ConditionDlgHeading(bool negate) {
    return negate ? QStringLiteral("Exclusive Conditions (all of the following must be false):")
                  : QStringLiteral("Inclusive Conditions (any of the following must be true):");
}

ConditionDlgButtons ConditionDlgButtonStates(int lineCount, int selected) {
    ConditionDlgButtons buttons;
    // Delete needs a selection within the lines; Add stops at kConditionDlgMaxLines.
    buttons.m_bDelete = lineCount > 0 && selected >= 0 && selected < lineCount;
    buttons.m_bAdd = lineCount < kConditionDlgMaxLines;
    buttons.m_bNegate = lineCount > 0;
    return buttons;
}

bool ConditionDlgMaxEditable(const ConditionLine& line) {
    return line.m_strComparison.compare(QLatin1String("Range"), Qt::CaseInsensitive) == 0;
}

void ConditionDlgComparisonChanged(ConditionLine& line) {
    // Only the Range comparison keeps a maximum, so any other comparison clears it.
    if (!ConditionDlgMaxEditable(line)) line.m_strMax.clear();
}

QString ConditionDlgFiltering(const QList<ConditionLine>& lines, bool negate, int dateFormat) {
    // No lines give an empty filtering, not the Equals default that ConditionDlgLines reads from
    // an empty string.
    if (lines.isEmpty()) return {};
    QStringList parts;
    if (negate) parts << QStringLiteral("Not");
    for (const ConditionLine& line : lines) {
        QString min = line.m_strMin, max = line.m_strMax;
        if (IsDateWord(line.m_strType)) {
            min = Q47ParseDisplayDate(min, dateFormat);
            max = Q47ParseDisplayDate(max, dateFormat);
        }
        // Type and comparison are written as their display names, with the values joined in the
        // order min then max.
        parts << QStringList{line.m_strType, line.m_strComparison, min, max}.join('_');
    }
    return parts.join('|');
}

// ---- Filter value dialog

ValueDlgTexts ValueDlgSetup(const QString& filterName, const QString& columnTitle, bool negated,
                            const CPageFilterCondition& condition, int dateFormat) {
    ValueDlgTexts texts;
    const QString type = PageFilterTypeNames().value(condition.m_nType);
    const bool range = condition.m_nComparison == PFC_RANGE;
    const bool date = condition.m_nType == PFT_DATE;
    texts.m_strTitle = QStringLiteral("Fitler: %1").arg(filterName);
    texts.m_strCondition = QStringLiteral("'%1' %2%3...")
                               .arg(columnTitle, negated ? QStringLiteral("Not ") : QString(),
                                    PageFilterComparisonNames().value(condition.m_nComparison));
    // "Min " is prefixed only for a range, while the second label always reads "Max ".
    texts.m_strValueLabel = (range ? QStringLiteral("Min ") : QString()) + type + ':';
    texts.m_strRangeLabel = QStringLiteral("Max ") + type + ':';
    texts.m_bRangeShown = range;
    texts.m_strNote = date ? DateFormatName(dateFormat) : QString();
    // A value that starts with '?' is open and editable, and the text after the '?' is offered.
    // For example, "?5" shows an editable "5", while "5" shows a fixed "5".
    texts.m_bValueEditable = condition.m_strMin.startsWith('?');
    texts.m_bRangeEditable = condition.m_strMax.startsWith('?');
    texts.m_strValue = texts.m_bValueEditable ? condition.m_strMin.mid(1) : condition.m_strMin;
    texts.m_strRange = texts.m_bRangeEditable ? condition.m_strMax.mid(1) : condition.m_strMax;
    if (date) {
        texts.m_strValue = ShownDate(texts.m_strValue, dateFormat);
        texts.m_strRange = ShownDate(texts.m_strRange, dateFormat);
    }
    texts.m_bPickDates = date;
    return texts;
}

void ValueDlgAccept(CPageFilterCondition& condition, const QString& value, const QString& range,
                    int dateFormat) {
    // Both texts are trimmed, and for dates they are parsed back to the stored form. The '?' is
    // not put back, so the condition then holds plain values.
    condition.m_strMin = value.trimmed();
    condition.m_strMax = range.trimmed();
    if (condition.m_nType == PFT_DATE) {
        condition.m_strMin = Q47ParseDisplayDate(condition.m_strMin, dateFormat);
        condition.m_strMax = Q47ParseDisplayDate(condition.m_strMax, dateFormat);
    }
}
