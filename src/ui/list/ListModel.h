#pragma once
// The model under every list: columns that each show one field, and lines that hold a record
// index only. Texts and colours are asked of the owner for each cell the view draws; a dialog
// grid without a text callback keeps its few texts in the lines instead.
#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

enum class W32Align { Left = 0, Right = 1, Centre = 2 };

class ListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using TextCallback = std::function<QString(int record, int field)>;
    using ColourCallback = std::function<void(int record, int field, QColor& text, QColor& back)>;
    // A mark drawn before a cell's text (an icon), asked for each cell drawn; null: none.
    using MarkCallback = std::function<QVariant(int record, int column)>;

    explicit ListModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void SetTextCallback(TextCallback callback);
    void SetColourCallback(ColourCallback callback);
    void SetMarkCallback(MarkCallback callback) { m_mark = std::move(callback); }
    bool IsVirtual() const { return bool(m_text); }

    int InsertColumn(int field, const QString& title, W32Align align);
    int ColumnCount() const { return int(m_columns.size()); }
    int FieldOfColumn(int column) const;
    QString ColumnTitle(int column) const; // "*" when the column does not exist
    void SetHeadingColour(std::optional<QColor> colour);

    // Lines of a virtual list: record indexes, in display order.
    void SetRecordLines(std::vector<int> records);
    // Lines read from the owner's own list, which must outlive its use here: nothing is copied.
    // Changing that list afterwards needs another call (the view is reset).
    void ShareRecordLines(const std::vector<int>* records);
    int AppendRecordLine(int record);
    // Lines of a dialog grid: one text per column.
    int AppendTextLine(const QString& first);
    int InsertTextLine(int line, const QStringList& texts = {});
    void RemoveLine(int line);
    int LineCount() const;
    int RecordOfLine(int line) const; // identity while the line map is empty

    QString CellText(int line, int column) const;
    void SetCellText(int line, int column, const QString& text);
    // Exchanges two lines whole (record, texts and check mark).
    void SwapLines(int a, int b);

    // A check box on every line of a dialog grid, in the first column.
    void SetCheckBoxes(bool on) { m_bCheckBoxes = on; }
    bool IsChecked(int line) const;
    void SetChecked(int line, bool checked);

    void Clear();
    // Tells the view that every visible text may have changed (a cell edited elsewhere).
    void Redraw();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void CheckChanged(int line);

private:
    struct Column {
        int field;
        QString title;
        W32Align align;
    };
    struct TextLine {
        QStringList texts;
        bool checked = false;
    };
    bool IsCell(const QModelIndex& index) const;
    void Colours(int line, int column, QColor& text, QColor& back) const;
    Qt::Alignment Alignment(int column) const;

    TextCallback m_text;
    ColourCallback m_colours;
    MarkCallback m_mark;
    std::vector<Column> m_columns;
    const std::vector<int>& Records() const { return m_pShared ? *m_pShared : m_records; }

    std::vector<int> m_records; // virtual lists: 4 bytes a line
    const std::vector<int>* m_pShared = nullptr;
    std::vector<TextLine> m_lines; // dialog grids
    std::optional<QColor> m_headingColour;
    bool m_bCheckBoxes = false;
    // The colours of the last cell asked: the view asks text and background one after the other.
    mutable int m_nColourRow = -1;
    mutable int m_nColourColumn = -1;
    mutable QColor m_textColour;
    mutable QColor m_backColour;
};
