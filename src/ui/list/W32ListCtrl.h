#pragma once
// The report list used for every grid: page lists whose lines hold record indexes only (texts
// and colours asked of the owner per visible cell), and small dialog grids that keep their
// texts. Columns map to fields, the heading reports clicks to the owner, and cells are edited
// in place by the column's edit descriptor.
#include "ui/list/ListModel.h"

#include <QTableView>
#include <functional>
#include <map>
#include <optional>

class CW32HeaderCtrl;

enum W32EditKind {
    EDIT_NONE = 0,
    EDIT_TEXT = 1,        // integer 1 least length, integer 2 greatest length
    EDIT_INTEGER = 2,     // integer 1 smallest, integer 2 largest
    EDIT_REAL = 3,        // integer 2 decimals, reals smallest and largest
    EDIT_REAL_TEXT = 4,   // as EDIT_REAL; the text stays as typed
    EDIT_CHOICE = 5,      // by index over the choices
    EDIT_CHOICE_TEXT = 6, // by text over the choices
    EDIT_COMBO = 7,       // text with suggestions, integer 2 greatest length
    EDIT_CUSTOM = 8,      // the callback edits the text
};

struct CW32ListCtrlEdit {
    using Callback = std::function<bool(int line, int column, QString& text)>;
    int m_nKind = EDIT_NONE;
    Callback m_callback;
    QStringList m_choices;
    int m_nInt1 = 0;
    int m_nInt2 = 0;
    double m_dReal1 = 0;
    double m_dReal2 = 0;
};

class CW32ListCtrl : public QTableView {
    Q_OBJECT
public:
    using HeadingCallback = std::function<void(int column, bool rightClick)>;
    using PermissionCallback = std::function<bool(int line, int column)>;
    using EditEndCallback = std::function<void(int line, int column, bool tab)>;
    using CellCallback = std::function<void(int line, int column)>;
    using MenuCallback = std::function<void(int line, int column, const QPoint& global)>;
    using KeyCallback = std::function<bool(QKeyEvent* event)>;

    explicit CW32ListCtrl(QWidget* parent = nullptr);

    ListModel& Model() { return *m_pModel; }
    const ListModel& Model() const { return *m_pModel; }
    CW32HeaderCtrl& Heading() { return *m_pHeading; }

    void SetSmallestColumnWidth(int width);
    int SmallestColumnWidth() const { return m_nSmallestWidth; }
    void SetEmptyText(const QString& text);
    void SetTextCallback(ListModel::TextCallback callback);
    void SetColourCallback(ListModel::ColourCallback callback);
    void SetMarkCallback(ListModel::MarkCallback callback) {
        m_pModel->SetMarkCallback(std::move(callback));
    }
    void SetHeadingCallback(HeadingCallback callback);
    void SetEditPermissionCallback(PermissionCallback callback) { m_permission = callback; }
    void SetEditEndCallback(EditEndCallback callback) { m_editEnd = callback; }
    // The owner takes double clicks itself (line and column -1 below the last line).
    void SetDoubleClickCallback(CellCallback callback) { m_doubleClick = callback; }
    // A right click on the lines: the line and column hit (-1 when none).
    void SetMenuCallback(MenuCallback callback) { m_menu = callback; }
    // Keys offered to the owner first; true when it handled the key.
    void SetKeyCallback(KeyCallback callback) { m_keys = callback; }
    void SetRefusedCharacters(const QString& refused) { m_strRefused = refused; }
    void SetHeadingTextColour(std::optional<QColor> colour) { m_pModel->SetHeadingColour(colour); }
    void SetGridLines(bool on) { setShowGrid(on); }
    void SetSingleSelection(bool single);

    int InsertColumn(int field, const QString& title, W32Align align, int width);
    int InsertPlainColumn(const QString& title, W32Align align, int width);
    int AppendRecordLine(int record) { return m_pModel->AppendRecordLine(record); }
    int AppendTextLine(const QString& text) { return m_pModel->AppendTextLine(text); }
    int GetLineCount() const { return m_pModel->LineCount(); }
    int GetColumnCount() const { return m_pModel->ColumnCount(); }
    int RecordOfLine(int line) const { return m_pModel->RecordOfLine(line); }
    int FieldOfColumn(int column) const { return m_pModel->FieldOfColumn(column); }

    void SetColumnEdit(int column, const CW32ListCtrlEdit& edit);
    void SetColumnEdit(int column, W32EditKind kind, int int1, int int2);
    void SetColumnEdit(int column, W32EditKind kind, int decimals, double smallest, double largest);
    void SetColumnEdit(int column, W32EditKind kind, const QStringList& choices);
    void SetColumnEdit(int column, const QStringList& suggestions, int greatest);
    void SetColumnEdit(int column, CW32ListCtrlEdit::Callback callback);
    const CW32ListCtrlEdit* ColumnEdit(int column) const;

    QString CellText(int line, int column, bool trim = false) const;
    void SetCellText(int line, int column, const QString& text);
    QString ColumnHeadingText(int column) const;

    QList<int> SelectedLines() const;
    int FirstSelectedLine() const;
    bool IsLineSelected(int line) const;
    bool HasSelection() const;
    void SelectLines(int first, int last = -1, bool showLastFirst = false);

    bool HitTest(const QPoint& viewportPoint, int& line, int& column) const;
    bool HitTestCursor(int& line, int& column) const;
    // The cell's rectangle in viewport coordinates; false when there is no such cell.
    bool CellRectangle(int line, int column, int widthLimit, bool scroll, QRect& rect);

    void AutoSizeColumn(int column, int least, int greatest);
    void StretchColumn(int column, int least, bool force);
    void MoveLine(int from, int to);
    void SwapLines(int a, int b) { m_pModel->SwapLines(a, b); }

    void Clear();
    bool EditListCell(int line, int column, bool notify);
    // Whether the last EditListCell ended with Tab.
    bool LastEditEndedWithTab() const { return m_bLastTab; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool RunEditor(int line, int column, const CW32ListCtrlEdit& edit, QString& text,
                   const QRect& cell, int& ending);

    ListModel* m_pModel;
    CW32HeaderCtrl* m_pHeading;
    QString m_strEmpty;
    QString m_strRefused;
    int m_nSmallestWidth = 0;
    std::map<int, CW32ListCtrlEdit> m_edits;
    PermissionCallback m_permission;
    EditEndCallback m_editEnd;
    CellCallback m_doubleClick;
    MenuCallback m_menu;
    KeyCallback m_keys;
    bool m_bLastTab = false;
};
