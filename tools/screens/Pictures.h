#pragma once
// Saving widgets as PNG files into the pictures folder.
#include <QString>

class CPQ47APPDlg;
class QPixmap;
class QWidget;

void SetPictureFolder(const QString& folder);
void SavePixmap(const QPixmap& picture, const QString& name);
// Shows the widget when hidden, lets it lay itself out and saves what it draws.
void SavePicture(QWidget& widget, const QString& name);
// The top of the window with one of its toolbar menus dropped down.
void SaveMenu(CPQ47APPDlg& window, int command, const char* menuName, const QString& name);
// Each dialog the window opens, over the window's data.
void SaveDialogs(CPQ47APPDlg& window, int wifiUnit);
// The audit trail, a corrective action and the reason for a change, over the window's data.
void SaveAuditDialogs(CPQ47APPDlg& window);
