/*
 * Holds the table of page buttons, draws the tile icons and sets up each page button. A button
 * takes its text, tooltip and tile from its info, fixes its width to the widest bold text of all
 * buttons, and shows whether it is current through a style sheet. Its size hints measure height as
 * Qt's own hint with the icon's height swapped out. On each resize the icon takes whatever height
 * is left, kept between 16 and 32 pixels.
 */
#include "app/gui/PageButtons.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

// Built once on first call and shared after that. The ids here are the ones the window passes to
// SelectPage and Page, and the captions are what pages are matched against.
const QList<CPageButtonInfo>& PageButtonInfos() {
    // clang-format off
    static const QList<CPageButtonInfo> infos = {
        {1014, "Results", "Results", 0xFF1F5FAF},
        {1011, "Users", "Users", 0xFF16877A},
        {1016, "Worklist", "Worklist", 0xFFD2701A},
        {1019, "TestPlans", "Test Plans", 0xFF7046A8},
        {1018, "Locations", "Locations", 0xFF2E8B3A},
        {1020, "Sites", "Sites", 0xFF8A5A2B},
        {1015, "Settings", "Units", 0xFF48607A},
        {1013, "Protocols", "Protocols", 0xFFB8322E},
        {1012, "Assays", "Assays", 0xFFA8327E},
        {1017, "Filters", "Filters", 0xFF6B6B6B},
    };
    // clang-format on
    return infos;
}

// The tile is inset by one pixel, with corners of radius size/5. The letter size depends on the
// count: for size 32, one letter is 32*9/16 = 18 px and two letters are 32*7/16 = 14 px.
QIcon Q47TileIcon(QRgb colour, const QString& letter, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 5.0, size / 5.0);
    painter.fillPath(tile, QColor::fromRgb(colour));
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(letter.size() > 1 ? size * 7 / 16 : size * 9 / 16);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, letter);
    painter.end();
    return QIcon(pixmap);
}

// Only the first letter of each button text is compared, and a button is never compared with
// itself. "Sites" and "Settings" both start with S, so their tiles read "Si" and "Se"; every other
// tile gets one letter.
QString PageTileLetters(const CPageButtonInfo& info) {
    const QString text = QString::fromLatin1(info.m_pszText);
    for (const CPageButtonInfo& other : PageButtonInfos())
        if (other.m_nId != info.m_nId && QLatin1String(other.m_pszText).front() == text.front())
            return text.left(2);
    return text.left(1);
}

CPageButton::CPageButton(const CPageButtonInfo& info, QWidget* parent)
    : QToolButton(parent), m_info(info) {
    setObjectName(QStringLiteral("page%1").arg(QLatin1String(info.m_pszText)));
    setText(QString::fromLatin1(info.m_pszText));
    setToolTip(QString::fromLatin1(info.m_pszCaption));
    setIcon(Q47TileIcon(info.m_colour, PageTileLetters(info)));
    setIconSize(QSize(kIconSize, kIconSize));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAutoRaise(true);
    // Wide enough for the longest text in bold, so the page area never moves as pages change.
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    int widest = 0;
    for (const CPageButtonInfo& other : PageButtonInfos())
        widest = std::max(widest, metrics.horizontalAdvance(QLatin1String(other.m_pszText)));
    // Adds 16 px to the widest bold text. The current button is bold, so switching pages does not
    // change this width.
    setFixedWidth(widest + 16);
    SetCurrent(false);
}

void CPageButton::SetCurrent(bool current) {
    // White background; dark blue text for the current page, dark grey for the others.
    setStyleSheet(
        QStringLiteral("QToolButton { background: white; color: %1; %2 }")
            .arg(current ? QStringLiteral("rgb(0,0,128)") : QStringLiteral("rgb(64,64,64)"),
                 current ? QStringLiteral("font-weight: bold;") : QString()));
    // The current state is also exposed as the dynamic property "current", next to the style
    // sheet.
    setProperty("current", current);
}

// The base hint is measured with the current icon height. For example, a base hint of 60 with a 32
// px icon gives 60 - 32 + 16 = 44 for a 16 px icon.
int CPageButton::HeightWithIcon(int icon) const {
    return QToolButton::sizeHint().height() - iconSize().height() + icon;
}

QSize CPageButton::sizeHint() const {
    return QSize(QToolButton::sizeHint().width(), HeightWithIcon(kIconSize));
}

QSize CPageButton::minimumSizeHint() const {
    return QSize(QToolButton::sizeHint().width(), HeightWithIcon(kSmallestIcon));
}

// For example, a button 50 px high whose height with no icon is 28 has 22 px of room, so the icon
// becomes 22 px. The icon size is set only when it changes, because setting it changes the base
// hint again.
void CPageButton::resizeEvent(QResizeEvent* event) {
    QToolButton::resizeEvent(event);
    const int room = height() - HeightWithIcon(0);
    const int icon = std::clamp(room, kSmallestIcon, kIconSize);
    if (icon != iconSize().height()) setIconSize(QSize(icon, icon));
}
