/*
 * Shows where the database lives, makes a backup on demand, and restores from a chosen file or
 * from the automatic backups found in the data folder. A server database and a database file take
 * separate paths for each action: ServerBackup or BackupDatabaseFile for backups, and
 * ServerRestore or CQ47Restore for restores. Both restore buttons go through Restore, which first
 * asks ConfirmRestore. After a successful restore the dialog is accepted, and only then is
 * m_onRestored called. Both callbacks, m_hasUnsavedChanges and m_onRestored, are optional and run
 * only when set.
 */
#include "dialogs/BackupDlg.h"

#include "db/AutoBackup.h"
#include "db/DatabaseRestore.h"
#include "db/OutputFile.h"
#include "db/Q47Database.h"
#include "db/ServerBackup.h"
#include "platform/W32Prompt.h"

#include <QApplication>
#include <QDate>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
QPushButton* Button(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

// The folder of the template database with a trailing '/'. The automatic backup list, the restore
// chooser and the kept copy's location all use it.
QString DataDir(const CQ47Database& db) {
    return QFileInfo(db.TemplatePath()).absolutePath() + '/';
}
} // namespace

CBackupDlg::CBackupDlg(CQ47Database& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("backupDlg"));
    setWindowTitle(tr("Backup / Restore"));
    // The label shows the server target or the file path, and its text can be selected with the
    // mouse.
    auto* where = new QLabel(db.OnServer() ? tr("Database on the server: %1").arg(db.ServerTarget())
                                           : tr("Database: %1").arg(db.DatabasePath()),
                             this);
    where->setObjectName(QStringLiteral("databaseLabel"));
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* backUp = Button(tr("Back Up Now..."), "backupNowButton", this);
    auto* restore = Button(tr("Restore from File..."), "restoreFileButton", this);
    connect(backUp, &QPushButton::clicked, this, &CBackupDlg::BackUpNow);
    connect(restore, &QPushButton::clicked, this, &CBackupDlg::RestoreFromFile);
    auto* actions = new QHBoxLayout;
    actions->addWidget(backUp);
    actions->addWidget(restore);
    actions->addStretch(1);

    // A server database gets only a note; a file database gets the backup schedule and the
    // automatic backup folder.
    auto* listLabel = new QLabel(
        db.OnServer() ? tr("Automatic backups are made of a database file only; the server's "
                           "are the site's to arrange.")
                      : tr("Automatic backups (daily: the last 7 days and 4 weeks; one before "
                           "every upgrade), in %1:")
                            .arg(AutoBackupFolder(DataDir(db))),
        this);
    listLabel->setWordWrap(true);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("autoBackupList"));
    m_list->setHeaderLabels({tr("Made"), tr("Kind"), tr("Size"), tr("File")});
    m_list->setRootIsDecorated(false);
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_restoreSelected = Button(tr("Restore Selected"), "restoreSelectedButton", this);
    // Restore Selected is enabled only while a row of the list is selected.
    m_restoreSelected->setEnabled(false);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this,
            [this] { m_restoreSelected->setEnabled(!m_list->selectedItems().isEmpty()); });
    connect(m_restoreSelected, &QPushButton::clicked, this, &CBackupDlg::RestoreSelected);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("closeButton"));
    connect(buttons, &QDialogButtonBox::rejected, this, &CBackupDlg::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_restoreSelected);
    bottom->addStretch(1);
    bottom->addWidget(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(where);
    layout->addLayout(actions);
    layout->addWidget(listLabel);
    layout->addWidget(m_list, 1);
    layout->addLayout(bottom);
    FillList();
    resize(620, 360);
}

void CBackupDlg::FillList() {
    m_list->clear();
    const QLocale locale;
    // Each row shows only the file name but stores the full path in column 0's UserRole, which
    // RestoreSelected reads back.
    for (const CAutoBackup& backup : ListAutoBackups(DataDir(m_db))) {
        auto* item =
            new QTreeWidgetItem(m_list, {locale.toString(backup.m_time, QLocale::ShortFormat),
                                         backup.m_bUpgrade ? tr("before upgrade") : tr("daily"),
                                         locale.formattedDataSize(backup.m_nSize),
                                         QFileInfo(backup.m_strPath).fileName()});
        item->setData(0, Qt::UserRole, backup.m_strPath);
    }
}

QString CBackupDlg::ProposedName() const {
    const QString date = QDate::currentDate().toString(Qt::ISODate);
    // A server backup is proposed as a .dump file and a file backup as a .mdb file, each named
    // with today's ISO date.
    return m_db.OnServer() ? QStringLiteral("Database-%1.dump").arg(date)
                           : QStringLiteral("Database-%1.mdb").arg(date);
}

void CBackupDlg::BackUpNow() {
    const QString file = W32SaveFileName(
        {tr("Back Up the Database"), ProposedName(),
         m_db.OnServer() ? tr("Server Backups (*.dump)") : tr("Database Files (*.mdb)")});
    if (file.isEmpty()) return;
    QString error;
    bool done = false;
    if (m_db.OnServer()) {
        // The server backup gives no progress, so only a wait cursor is shown.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        done = ServerBackup(m_db.ServerTarget(), file, error);
        QApplication::restoreOverrideCursor();
    } else {
        QProgressDialog progress(tr("Backing up the database..."), tr("Cancel"), 0, 100, this);
        progress.setObjectName(QStringLiteral("backupProgress"));
        progress.setWindowModality(Qt::WindowModal);
        // A backup that ends within 500 ms never shows the progress dialog.
        progress.setMinimumDuration(500);
        done = BackupDatabaseFile(m_db.DatabasePath(), file, error,
                                  [&progress](qint64 pages, qint64 total) {
                                      // The value is a percentage: 250 of 1000 pages gives 25, and
                                      // a total of 0 gives 0 instead of dividing by zero. The
                                      // lambda returns false once Cancel has been pressed.
                                      progress.setValue(int(total ? pages * 100 / total : 0));
                                      return !progress.wasCanceled();
                                  });
    }
    if (done)
        W32Message(tr("The database was backed up to %1.").arg(file), W32Icon::Information);
    else
        W32Message(tr("The backup was not made: %1").arg(error), W32Icon::Stop);
}

void CBackupDlg::RestoreFromFile() {
    QFileDialog chooser(this, tr("Restore the Database from"), DataDir(m_db),
                        m_db.OnServer() ? tr("Server Backups (*.dump);;All Files (*)")
                                        : tr("Database Files (*.mdb);;All Files (*)"));
    chooser.setObjectName(QStringLiteral("restoreFileDialog"));
    // Only an existing file can be chosen. The dialog opens in the data folder and filters by the
    // file type that matches the database kind.
    chooser.setFileMode(QFileDialog::ExistingFile);
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
    Restore(chooser.selectedFiles().constFirst());
}

void CBackupDlg::RestoreSelected() {
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    // Only the first selected row is restored.
    if (!selected.isEmpty()) Restore(selected.first()->data(0, Qt::UserRole).toString());
}

bool CBackupDlg::ConfirmRestore(const QString& file) {
    // The restore is refused while the callback reports unsaved changes, before any question is
    // asked.
    if (m_hasUnsavedChanges && m_hasUnsavedChanges()) {
        W32Message(tr("There are changes that are not saved yet. Save them (or undo them) "
                      "before a restore."),
                   W32Icon::Warning);
        return false;
    }
    // The question states where the database in use will be kept: a dump in the data folder for a
    // server, or a dated copy beside the file.
    const QString kept = m_db.OnServer()
                             ? tr("a pg_dump file Database.before-restore-%1.dump in %2")
                                   .arg(QDate::currentDate().toString(Qt::ISODate), DataDir(m_db))
                             : tr("Database.before-restore-%1.mdb beside it")
                                   .arg(QDate::currentDate().toString(Qt::ISODate));
    const QString question =
        tr("Replace the database in use by the backup %1?\n\nThe database in use now is kept as "
           "%2. The program closes after the restore; start it again to work on the restored "
           "database.")
            .arg(file, kept);
    // No is the default answer, so pressing Enter does not replace the database.
    return W32Question(question, W32Buttons::YesNo, W32Answer::No, W32Icon::Warning) ==
           W32Answer::Yes;
}

void CBackupDlg::Restore(const QString& file) {
    if (!ConfirmRestore(file)) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The server and file paths both return a CQ47RestoreResult, so the handling below is shared.
    const CQ47RestoreResult result = m_db.OnServer()
                                         ? ServerRestore(m_db.ServerTarget(), file, DataDir(m_db))
                                         : CQ47Restore(DataDir(m_db), true).RestoreFile(file);
    QApplication::restoreOverrideCursor();
    // On failure the error is shown and the dialog stays open.
    if (!result.m_bOk) {
        W32Message(result.m_strError, W32Icon::Stop);
        return;
    }
    QString done = tr("The database was restored from %1. The one it replaced was kept as %2.")
                       .arg(file, result.m_strKept);
    // A warning from the restore is added to the message and turns its icon into a warning.
    if (!result.m_strWarning.isEmpty()) done += QStringLiteral("\n\n") + result.m_strWarning;
    W32Message(done + QStringLiteral("\n\n") +
                   tr("The program closes now; start it again to work on the restored database."),
               result.m_strWarning.isEmpty() ? W32Icon::Information : W32Icon::Warning);
    // The dialog closes first, and then the optional restored callback runs.
    accept();
    if (m_onRestored) m_onRestored();
}
