#pragma once
// The text rules of the three filter dialogs, without widgets: what the filter definition,
// condition and value dialogs show, which buttons they enable and what they write back.
#include "db/PageFilter.h"

#include <QList>
#include <QString>
#include <QStringList>

class CQ47Database;
class CQ47DatabaseTable;

// Names of the date formats ("YYYY/MM/DD", "DD/MM/YYYY", "MM/DD/YYYY"), index = setting.
QString DateFormatName(int dateFormat);

// ---- Filter definition dialog (CFilterDlg)

// Characters no cell of the field list accepts.
inline const QString kFilterDlgRefused = QStringLiteral(";");

// One line of the field list: a checked line is a column of the filter.
struct FilterFieldLine {
    bool m_bChecked = false;
    QString m_strField;
    QString m_strTitle;
    QString m_strFiltering;
    QString m_strSorting;
};

struct FilterDlgButtons {
    bool m_bNameEditable = false;
    bool m_bCompact = false; // also OK
    bool m_bOk = false;
    bool m_bMoveUp = false;
    bool m_bMoveDown = false;
};

// "Filter Definition: <caption> Table".
QString FilterDlgTitle(const QString& caption);
// The name edit's text: the name, or "<caption> Table" for an unnamed filter that keeps its name.
QString FilterDlgNameText(const CPageFilter& filter, const QString& caption, bool nameEditable);
// The lines at opening: the filter's columns (checked), then the other visible fields.
QList<FilterFieldLine> FilterDlgLines(const CPageFilter& filter, const CQ47DatabaseTable& table);
FilterDlgButtons FilterDlgButtonStates(const QList<FilterFieldLine>& lines, int selected,
                                       bool nameEditable);
// Moves the unchecked lines above the last checked one to just below it; returns the line the
// selection follows to (the same line's new position).
int FilterDlgCompact(QList<FilterFieldLine>& lines, int selected);
// Exchanges the selected line with the one above (up) or below; returns the new selection.
int FilterDlgMove(QList<FilterFieldLine>& lines, int selected, bool up);
// The refusal message for a new filter's name (already trimmed), empty when it may be used.
QString FilterDlgCheckNewName(const CQ47Database& db, const QString& name);
// OK: the filter takes the page caption and the checked lines as its columns.
void FilterDlgApply(CPageFilter& filter, const QList<FilterFieldLine>& lines,
                    const CQ47DatabaseTable& table, const QString& caption);

// ---- Filter condition dialog (CConditionDlg)

// Characters no cell of the condition list accepts.
inline const QString kConditionDlgRefused = QStringLiteral(";|_");
inline constexpr int kConditionDlgMaxLines = 10;
inline constexpr int kConditionDlgMaxValue = 25; // characters of a value

struct ConditionLine {
    QString m_strType;
    QString m_strComparison;
    QString m_strMin;
    QString m_strMax;
};

struct ConditionDlgButtons {
    bool m_bDelete = false;
    bool m_bAdd = false;
    bool m_bNegate = false;
};

// "Filter Condition Definition: <column title>".
QString ConditionDlgTitle(const QString& columnTitle);
// "Note: Enter dates in <format name> format".
QString ConditionDlgNote(int dateFormat);
// The default data type name of a field's type code ("Text", "Number" or "Date").
QString ConditionDlgDefaultType(uint16_t typeCode);
// The lines of a filtering text (an empty text gives one Equals line of the default type);
// stored dates shown in the date format; `negate` set by a leading "Not".
QList<ConditionLine> ConditionDlgLines(const QString& filtering, const QString& defaultType,
                                       int dateFormat, bool& negate);
// A new line: the default type, Equals, no values.
ConditionLine ConditionDlgNewLine(const QString& defaultType);
// "Exclusive Conditions (all of the following must be false):" or the inclusive heading.
QString ConditionDlgHeading(bool negate);
ConditionDlgButtons ConditionDlgButtonStates(int lineCount, int selected);
// "Range (Max)" may be edited only on a Range line.
bool ConditionDlgMaxEditable(const ConditionLine& line);
// After the comparison changed: a line that is no longer Range loses its maximum.
void ConditionDlgComparisonChanged(ConditionLine& line);
// OK: the filtering text, dates typed in the date format turned into stored form.
QString ConditionDlgFiltering(const QList<ConditionLine>& lines, bool negate, int dateFormat);

// ---- Filter value dialog (CValueDlg)

struct ValueDlgTexts {
    QString m_strTitle;     // "Fitler: <filter name>"
    QString m_strCondition; // "'<title>' [Not ]<comparison>..."
    QString m_strValueLabel;
    QString m_strRangeLabel;
    bool m_bRangeShown = false;
    QString m_strNote; // the date format name for a Date condition
    QString m_strValue;
    QString m_strRange;
    bool m_bValueEditable = false;
    bool m_bRangeEditable = false;
    bool m_bPickDates = false; // drop-downs open the Select Date dialog
};

ValueDlgTexts ValueDlgSetup(const QString& filterName, const QString& columnTitle, bool negated,
                            const CPageFilterCondition& condition, int dateFormat);
// "Next >": the condition takes the two trimmed texts, dates turned into stored form.
void ValueDlgAccept(CPageFilterCondition& condition, const QString& value, const QString& range,
                    int dateFormat);
