#pragma once
// The ten page buttons down the left edge: the page's icon and its button text, dark blue for
// the current page and dark grey for the others, the page caption as the tooltip. The pages
// themselves are matched to their buttons by caption.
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

class CPageButton : public QToolButton {
    Q_OBJECT
public:
    CPageButton(const CPageButtonInfo& info, QWidget* parent);
    const CPageButtonInfo& Info() const { return m_info; }
    void SetCurrent(bool current);

private:
    CPageButtonInfo m_info;
};

// A square icon of our own: a rounded tile in the colour with a letter on it.
QIcon Q47TileIcon(QRgb colour, const QString& letter, int size = 32);
