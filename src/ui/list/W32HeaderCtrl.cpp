#include "ui/list/W32HeaderCtrl.h"

#include <QContextMenuEvent>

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

void CW32HeaderCtrl::contextMenuEvent(QContextMenuEvent* event) {
    // logicalIndexAt takes the horizontal scroll position into account.
    const int column = logicalIndexAt(event->pos());
    event->accept();
    if (m_callback && column >= 0) m_callback(column, true);
}
