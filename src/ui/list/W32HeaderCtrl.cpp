#include "ui/list/W32HeaderCtrl.h"

#include <QContextMenuEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kArrowRoom = 16; // width kept free for the arrow at a key's right edge
constexpr int kStrongArrow = 9;
constexpr int kWeakArrow = 7;
} // namespace

CW32HeaderCtrl::CW32HeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setObjectName(QStringLiteral("listHeading"));
    setHighlightSections(false);
    setSortIndicatorShown(false);
    setStretchLastSection(false);
    setSectionsMovable(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const auto report = [this](int column) {
        if (m_callback && column >= 0) m_callback(column, false);
    };
    connect(this, &QHeaderView::sectionClicked, this, report);
    connect(this, &QHeaderView::sectionDoubleClicked, this, report);
}

void CW32HeaderCtrl::SetCallback(Callback callback) {
    m_callback = std::move(callback);
    setSectionsClickable(true); // items answer clicks like buttons
}

void CW32HeaderCtrl::SetSortKeys(const QList<CW32SortKey>& keys) {
    if (keys == m_sortKeys) return;
    m_sortKeys = keys;
    viewport()->update();
}

int CW32HeaderCtrl::KeyRank(int column) const {
    for (int rank = 0; rank < m_sortKeys.size(); ++rank)
        if (m_sortKeys[rank].m_nColumn == column) return rank;
    return -1;
}

QRect CW32HeaderCtrl::ArrowRectIn(const QRect& section, int rank) const {
    const int size = rank == 0 ? kStrongArrow : kWeakArrow;
    const int right = section.right() - (kArrowRoom - size) / 2;
    return QRect(right - size + 1, section.center().y() - size / 2, size, size);
}

QRect CW32HeaderCtrl::ArrowRect(int column) const {
    const int rank = KeyRank(column);
    if (rank < 0 || isSectionHidden(column)) return {};
    const QRect section(sectionViewportPosition(column), 0, sectionSize(column), height());
    return ArrowRectIn(section, rank);
}

QSize CW32HeaderCtrl::sectionSizeFromContents(int logicalIndex) const {
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    if (KeyRank(logicalIndex) >= 0) size.rwidth() += kArrowRoom;
    return size;
}

// The first key's arrow is larger and dark, the later keys' smaller and grey: the order of the
// keys reads at a glance. Up for ascending, down for descending.
void CW32HeaderCtrl::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // The style leaves an empty clip behind when the painter had none; the state is kept here.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    const int rank = KeyRank(logicalIndex);
    if (rank < 0 || rect.width() < kArrowRoom) return;
    const QRect arrow = ArrowRectIn(rect, rank);
    QPainterPath triangle;
    if (m_sortKeys[rank].m_bDescending) {
        triangle.moveTo(arrow.left(), arrow.top());
        triangle.lineTo(arrow.right() + 1, arrow.top());
        triangle.lineTo(arrow.center().x() + 0.5, arrow.bottom() + 1);
    } else {
        triangle.moveTo(arrow.left(), arrow.bottom() + 1);
        triangle.lineTo(arrow.right() + 1, arrow.bottom() + 1);
        triangle.lineTo(arrow.center().x() + 0.5, arrow.top());
    }
    triangle.closeSubpath();
    painter->save();
    painter->setClipRect(rect);
    // A long title runs under the arrow; the arrow stays readable on the heading's own colour.
    painter->fillRect(arrow.adjusted(-3, -2, 3, 2), palette().color(QPalette::Button));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(triangle, rank == 0 ? QColor(32, 32, 32) : QColor(128, 128, 128));
    painter->restore();
}

void CW32HeaderCtrl::contextMenuEvent(QContextMenuEvent* event) {
    // logicalIndexAt takes the horizontal scroll position into account.
    const int column = logicalIndexAt(event->pos());
    event->accept();
    if (m_callback && column >= 0) m_callback(column, true);
}
