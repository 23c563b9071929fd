/*
 * Registers itself as the handler for file, mailto, http and https links while it exists, so each
 * URL the window asks the desktop to open is recorded in m_urls instead of being launched; the
 * destructor removes those handlers again.
 */
#pragma once
// Catches what the window would open with the desktop's programs.
#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

class OpenedUrls : public QObject {
    Q_OBJECT
public:
    OpenedUrls() {
        for (const char* scheme : {"file", "mailto", "http", "https"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "Open");
    }
    ~OpenedUrls() override {
        for (const char* scheme : {"file", "mailto", "http", "https"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    Q_INVOKABLE void Open(const QUrl& url) { m_urls << url; }
    QList<QUrl> m_urls;
};
