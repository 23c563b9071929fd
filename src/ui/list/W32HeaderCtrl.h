#pragma once
// The list's heading: reports clicks and right clicks on its items to the list's owner and
// keeps every item at least the list's smallest column width. Clicking does not sort; the
// heading shows the sort keys its owner applied, each with an arrow, the first key strongest.
#include <QHeaderView>
#include <QList>
#include <functional>

struct CW32SortKey {
    int m_nColumn;
    bool m_bDescending;
    bool operator==(const CW32SortKey&) const = default;
};

class CW32HeaderCtrl : public QHeaderView {
    Q_OBJECT
public:
    using Callback = std::function<void(int column, bool rightClick)>;

    explicit CW32HeaderCtrl(QWidget* parent = nullptr);
    void SetCallback(Callback callback);
    // The sort keys in force, strongest first; the arrows follow them.
    void SetSortKeys(const QList<CW32SortKey>& keys);
    const QList<CW32SortKey>& SortKeys() const { return m_sortKeys; }
    // Where a column's arrow is drawn (viewport coordinates); empty when it is not a key.
    QRect ArrowRect(int column) const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    int KeyRank(int column) const;
    QRect ArrowRectIn(const QRect& section, int rank) const;

    Callback m_callback;
    QList<CW32SortKey> m_sortKeys;
};
