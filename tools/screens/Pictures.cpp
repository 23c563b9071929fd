/*
 * Writes widgets and dropped-down menus as PNG files into one folder. SetPictureFolder() must run
 * first, because every save builds its path from the folder it stores. SavePicture() shows a
 * widget and processes events, and for top-level windows it adds a drawn caption through Framed().
 * SaveMenu() triggers a toolbar command, paints the opened menu onto a grab of the window and
 * crops the result around it.
 */
#include "Pictures.h"

#include "app/gui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <cstdio>

namespace {
QString g_folder;
constexpr int kMargin = 24; // room around a dropped menu
} // namespace

void SetPictureFolder(const QString& folder) {
    g_folder = folder;
    QDir().mkpath(folder);
}

void SavePixmap(const QPixmap& picture, const QString& name) {
    const QString file = QDir(g_folder).filePath(name + QStringLiteral(".png"));
    if (!picture.save(file)) std::fprintf(stderr, "could not write %s\n", qPrintable(file));
}

// What the window draws under a plain caption with its title, as a desktop would frame it
// (offscreen windows have no frame of their own).
QPixmap Framed(QWidget& window) {
    const QPixmap inside = window.grab();
    const QFontMetrics metrics(window.font());
    // The caption is the font's line height plus 10 pixels; a 16-pixel font gives 26.
    const int caption = metrics.height() + 10;
    // The extra two pixels of width and one of height form a one-pixel border on the left, right
    // and bottom, since the inside is drawn at x 1 under the caption.
    QPixmap framed(inside.width() + 2, inside.height() + caption + 1);
    framed.fill(QColor(0x5A, 0x5A, 0x5A));
    QPainter painter(&framed);
    painter.setPen(Qt::white);
    QFont bold = window.font();
    bold.setBold(true);
    painter.setFont(bold);
    const QRect title(10, 0, inside.width() - 40, caption);
    painter.drawText(
        title, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetrics(bold).elidedText(window.windowTitle(), Qt::ElideRight, title.width()));
    painter.drawText(QRect(inside.width() - 26, 0, 24, caption), Qt::AlignCenter,
                     QStringLiteral("\u2715"));
    painter.drawPixmap(1, caption, inside);
    return framed;
}

void SavePicture(QWidget& widget, const QString& name) {
    if (!widget.isVisible()) widget.show();
    // Lets the newly shown widget lay itself out and paint before it is grabbed.
    QApplication::processEvents();
    SavePixmap(widget.isWindow() ? Framed(widget) : widget.grab(), name);
}

void SaveMenu(CPQ47APPDlg& window, int command, const char* menuName, const QString& name) {
    window.Command(command)->trigger();
    QApplication::processEvents();
    auto* menu = window.findChild<QMenu*>(QLatin1String(menuName));
    if (!menu || !menu->isVisible()) {
        std::fprintf(stderr, "menu %s did not open\n", menuName);
        return;
    }
    QPixmap picture = window.grab();
    // The menu is a window of its own, so its global position is mapped into the window's
    // coordinates and its own grab is painted on top.
    const QRect dropped(window.mapFromGlobal(menu->pos()), menu->size());
    {
        QPainter painter(&picture);
        painter.drawPixmap(dropped.topLeft(), menu->grab());
    }
    // The crop runs from the top-left corner to the menu's far corner plus kMargin and is at least
    // 640 wide; a 200×150 menu at (300,40) gives 524 by 214, which is widened to 640.
    const QRect shown = QRect(0, 0, 1, 1).united(dropped.adjusted(0, 0, kMargin, kMargin));
    SavePixmap(picture.copy(QRect(0, 0, qMax(shown.width(), 640), shown.height())), name);
    // Closing the menu and processing events means the next SaveMenu starts with no menu open.
    menu->close();
    QApplication::processEvents();
}
