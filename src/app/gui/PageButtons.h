#pragma once
// The ten page buttons down the left edge: the page's icon and its button text, dark blue for
// the current page and dark grey for the others, the page caption as the tooltip. The pages
// themselves are matched to their buttons by caption. In a short window the icons shrink
// first, so the labels stay whole down to the window's smallest size.
#include "db/Q47Database.h"

#include <QList>
#include <QString>
#include <QToolButton>

struct CPageButtonInfo {
    int m_nId;             // the button's command id
    const char* m_pszText; // button text
    const char* m_pszCaption;
    QRgb m_colour; // the page's colour, in its icon
};
// Top to bottom.
const QList<CPageButtonInfo>& PageButtonInfos();

// The letters on a page's tile: the first letter of its button text, or the first two where
// another button's text begins with the same letter (Sites and Settings).
QString PageTileLetters(const CPageButtonInfo& info);

class CPageButton : public QToolButton {
    Q_OBJECT
public:
    static constexpr int kIconSize = 32;
    static constexpr int kSmallestIcon = 16;

    CPageButton(const CPageButtonInfo& info, QWidget* parent);
    const CPageButtonInfo& Info() const { return m_info; }
    void SetCurrent(bool current);

    // Measured with the full icon; the smallest with the smallest icon, the label whole.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int HeightWithIcon(int icon) const;

    CPageButtonInfo m_info;
};

// A square icon of our own: a rounded tile in the colour with one or two letters on it.
QIcon Q47TileIcon(QRgb colour, const QString& letter, int size = 32);
