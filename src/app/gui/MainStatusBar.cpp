/*
 * Shows the window's state at its foot: the current page's lines against its table's records, the
 * page's filter or view, whether any table is unsaved, who is logged in, and where the database
 * is. The bar is built once, with a Find button and five labels; each Show call rewrites their
 * texts from the page, the database and the access state. For a server database the connection
 * target, in URL or libpq keyword form, is reduced to user, host, port and database name, or to a
 * service name.
 */
#include "app/gui/MainStatusBar.h"

#include "db/Q47Database.h"
#include "dialogs/AppAccess.h"
#include "pages/PageView.h"

#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QToolButton>
#include <QUrl>

namespace {
// "key=value" words of a libpq keyword target; quoted values keep their blanks.
QMap<QString, QString> TargetKeywords(const QString& target) {
    // Group 1 is the key, group 2 the whole value and group 3 the inside of a quoted value.
    // Example: "host=db1 dbname='my data'" gives host as "db1" and dbname as "my data". Keys are
    // lower-cased, and a repeated key keeps its last value.
    static const QRegularExpression word(
        QStringLiteral("(\\w+)\\s*=\\s*('((?:[^'\\\\]|\\\\.)*)'|\\S+)"));
    QMap<QString, QString> keywords;
    for (const QRegularExpressionMatch& match : word.globalMatch(target)) {
        const QString quoted = match.captured(3);
        // A start of 0 or more tells a quoted value apart from an unquoted one, so '' gives an
        // empty value rather than the two quote marks.
        keywords.insert(match.captured(1).toLower(),
                        match.capturedStart(3) >= 0 ? quoted : match.captured(2));
    }
    return keywords;
}

// An empty host is shown as localhost, and a URL path's leading slash is dropped. Example: user
// "pq", host "", port "5433" and name "/lab" give "pq@localhost:5433/lab".
QString HostAndName(QString user, const QString& host, const QString& port, QString name) {
    QString label = host.isEmpty() ? QStringLiteral("localhost") : host;
    if (!port.isEmpty()) label += QLatin1Char(':') + port;
    if (name.startsWith(QLatin1Char('/'))) name.remove(0, 1);
    if (!name.isEmpty()) label += QLatin1Char('/') + name;
    return user.isEmpty() ? label : user + QLatin1Char('@') + label;
}
} // namespace

CMainStatusBar::CMainStatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("statusBar"));
    setSizeGripEnabled(false); // the window's own frame resizes it
    m_pFind = new QToolButton(this);
    m_pFind->setObjectName(QStringLiteral("findButton"));
    m_pFind->setAutoRaise(true);
    m_pFind->setText(tr("Find..."));
    addWidget(m_pFind);
    // Ordinary widgets sit on the left after the Find button; permanent ones sit at the right.
    m_pLines = AddLabel("statusLines", false);
    m_pFilter = AddLabel("statusFilter", false);
    m_pChanges = AddLabel("statusChanges", false);
    m_pUser = AddLabel("statusUser", true);
    m_pDatabase = AddLabel("statusDatabase", true);
}

QLabel* CMainStatusBar::AddLabel(const char* name, bool permanent) {
    auto* label = new QLabel(this);
    label->setObjectName(QLatin1String(name));
    label->setContentsMargins(6, 0, 6, 0);
    if (permanent)
        addPermanentWidget(label);
    else
        addWidget(label);
    return label;
}

void CMainStatusBar::Show(CPageView* page, const CQ47Database& db, bool unsaved) {
    if (page) {
        PageCore& core = page->Core();
        m_pLines->setText(
            tr("%1 of %2 lines").arg(core.LineCount()).arg(core.Table().GetRecordCount()));
        const CPageFilter& filter = core.Filter();
        // A saved filter (nonzero UID) is shown by name; otherwise the label says whether the page
        // is in its default view or a changed one.
        m_pFilter->setText(filter.m_nUID != 0      ? tr("Filter: %1").arg(filter.m_strName)
                           : filter.m_bDefaultView ? tr("Default view")
                                                   : tr("Changed view"));
    }
    // Without a page, both labels are hidden and keep their last text.
    m_pLines->setVisible(page);
    m_pFilter->setVisible(page);
    m_pChanges->setText(unsaved ? tr("Unsaved changes") : tr("No unsaved changes"));
    m_pChanges->setStyleSheet(unsaved ? QStringLiteral("color: rgb(176,0,0); font-weight: bold;")
                                      : QStringLiteral("color: rgb(96,96,96);"));
    const CAppAccess& access = CAppAccess::Get();
    m_pUser->setText(access.Level() == LEVEL_NOBODY ? tr("Nobody logged in")
                                                    : tr("Logged in: %1").arg(access.LoggedIn()));
    if (db.OnServer()) {
        m_pDatabase->setText(tr("Server: %1").arg(ServerLabel(db.ServerTarget())));
        m_pDatabase->setToolTip(tr("The database on a PostgreSQL server"));
    } else {
        // Only the file name is shown; the tooltip holds the full path.
        m_pDatabase->setText(tr("File: %1").arg(QFileInfo(db.DatabasePath()).fileName()));
        m_pDatabase->setToolTip(QFileInfo(db.DatabasePath()).absoluteFilePath());
    }
}

QString CMainStatusBar::ServerLabel(const QString& target) {
    const QString trimmed = target.trimmed();
    if (trimmed.contains(QLatin1String("://"))) {
        const QUrl url(trimmed);
        return HostAndName(url.userName(), url.host(),
                           url.port() > 0 ? QString::number(url.port()) : QString(), url.path());
    }
    const QMap<QString, QString> words = TargetKeywords(trimmed);
    // A service is shown by name only when no host or dbname is given alongside it; otherwise
    // those are shown instead.
    if (words.contains(QStringLiteral("service")) && !words.contains(QStringLiteral("host")) &&
        !words.contains(QStringLiteral("dbname")))
        return tr("service %1").arg(words.value(QStringLiteral("service")));
    return HostAndName(words.value(QStringLiteral("user")), words.value(QStringLiteral("host")),
                       words.value(QStringLiteral("port")), words.value(QStringLiteral("dbname")));
}
