#pragma once
// A list of numbered rows edited in place: column 0 holds the row number, the other columns
// follow their cell rule. The list keeps at least its fixed number of rows.
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableWidget>

struct CCellRule {
    enum Kind { Integer, Real, Text, Choice };
    Kind m_kind = Text;
    double m_dMin = 0;
    double m_dMax = 0;
    int m_nDecimals = 0;           // Real: at most this many decimals
    bool m_bFixedDecimals = false; // Real: written with exactly m_nDecimals decimals
    int m_nMaxLength = 0;          // Text
    QStringList m_choices;         // Choice

    static CCellRule Int(int min, int max) {
        return {Integer, double(min), double(max), 0, false, 0, {}};
    }
    static CCellRule Number(double min, double max, int decimals, bool fixed) {
        return {Real, min, max, decimals, fixed, 0, {}};
    }
    static CCellRule Chars(int maxLength) { return {Text, 0, 0, 0, false, maxLength, {}}; }
    static CCellRule OneOf(const QStringList& choices) {
        return {Choice, 0, 0, 0, false, 0, choices};
    }
    // The text to store for what was typed; a null string when it breaks the rule.
    QString Accept(const QString& typed) const;
};

class CCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    CCellDelegate(const QList<CCellRule>& rules, QObject* parent)
        : QStyledItemDelegate(parent), m_rules(rules) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

private:
    const CCellRule* Rule(const QModelIndex& index) const;
    QList<CCellRule> m_rules; // for columns 1..n
};

class CNumberedList : public QTableWidget {
    Q_OBJECT
public:
    // headers include the number column; rules cover the other columns.
    CNumberedList(const QStringList& headers, const QList<CCellRule>& rules, int fixedRows,
                  QWidget* parent = nullptr);

    // Rows of cell texts without the number; missing cells empty. Fills up to the fixed count.
    void SetRows(const QList<QStringList>& rows);
    QList<QStringList> Rows() const;
    QString Cell(int row, int column) const; // column counted without the number
    bool IsRowEmpty(int row) const;

    void DeleteRow();
    void InsertRow();
    // Removes empty rows and fills up to the fixed count; false when more rows remain.
    bool Compact();
    void SelectRow(int row);

signals:
    void Edited();

private:
    void Renumber();
    void AppendEmptyRow();
    int Columns() const { return columnCount() - 1; }
    int m_nFixed;
};
