/*
 * Chooses the global time and date formats and whether units take the computer's clock, with live
 * previews of the current time in the chosen formats. A timer that runs only while the dialog is
 * shown refreshes the previews, and any change of format refreshes them at once. OK saves into
 * record 0 of the settings table. Synchronise Now saves, closes, and then starts a time
 * synchronisation.
 */
#include "dialogs/TimeDateDlg.h"

#include "db/Q47Database.h"
#include "db/Q47DateTime.h"
#include "dialogs/UnitTasks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QComboBox* MakeList(const QStringList& items, int selected, const char* name, QWidget* parent) {
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->addItems(items);
    // A stored index outside the list is clamped to its nearest end; e.g. a DateFormat of 5
    // selects MM/DD/YYYY, and a negative value selects the first item.
    list->setCurrentIndex(qBound(0, selected, int(items.size()) - 1));
    return list;
}

QLineEdit* MakePreview(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    // Display only: the field can't be edited or reached with Tab.
    edit->setFocusPolicy(Qt::NoFocus);
    return edit;
}
} // namespace

CTimeDateDlg::CTimeDateDlg(CQ47Database& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("timeDateDlg"));
    setWindowTitle(tr("Global Time and Date Format Settings"));
    m_time = MakeList({"AM/PM", "24H"}, db.ReadSetting(QStringLiteral("TimeFormat")), "timeFormat",
                      this);
    m_date = MakeList({"YYYY/MM/DD", "DD/MM/YYYY", "MM/DD/YYYY"},
                      db.ReadSetting(QStringLiteral("DateFormat")), "dateFormat", this);
    m_timePreview = MakePreview("timePreview", this);
    m_datePreview = MakePreview("datePreview", this);
    m_timeSync = new QCheckBox(tr("Synchronise Unit's Time and Date with Computer Clock"), this);
    m_timeSync->setObjectName(QStringLiteral("timeSync"));
    m_timeSync->setChecked(db.ReadSetting(QStringLiteral("TimeSync")) != 0);
    m_syncNow = new QPushButton(tr("Synchronise Now"), this);
    m_syncNow->setObjectName(QStringLiteral("syncNow"));
    m_syncNow->setAutoDefault(false);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CTimeDateDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CTimeDateDlg::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Time Format:"), this), 0, 0);
    grid->addWidget(m_time, 0, 1);
    grid->addWidget(m_timePreview, 0, 2);
    grid->addWidget(new QLabel(tr("Date Format:"), this), 1, 0);
    grid->addWidget(m_date, 1, 1);
    grid->addWidget(m_datePreview, 1, 2);
    grid->setColumnMinimumWidth(2, 130);
    auto* syncRow = new QHBoxLayout;
    syncRow->addWidget(m_timeSync, 1);
    syncRow->addWidget(m_syncNow);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(syncRow);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Holds the synchronisation as a callable. parentWidget() is read when it runs, so the
    // synchronisation is given the dialog's parent rather than the dialog, which is closed by
    // then.
    m_synchronise = [this] { StartTimeSynchronisation(m_db, parentWidget()); };
    m_timer.setObjectName(QStringLiteral("previewTimer"));
    m_timer.setInterval(kPreviewMs);
    connect(&m_timer, &QTimer::timeout, this, &CTimeDateDlg::Preview);
    connect(m_time, &QComboBox::currentIndexChanged, this, &CTimeDateDlg::Preview);
    connect(m_date, &QComboBox::currentIndexChanged, this, &CTimeDateDlg::Preview);
    connect(m_syncNow, &QPushButton::clicked, this, &CTimeDateDlg::SynchroniseNow);
    Preview();
}

void CTimeDateDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Refreshes at once so the previews are current when the window appears, before the first
    // timer tick after kPreviewMs.
    Preview();
    m_timer.start();
}

void CTimeDateDlg::hideEvent(QHideEvent* event) {
    m_timer.stop(); // an idle window keeps no timer running
    QDialog::hideEvent(event);
}

void CTimeDateDlg::Preview() {
    // The preview formats the current moment from the "yyMMddHHmm" text passed to
    // Q47FormatDateTime. It uses the unsaved combo indexes, so a choice is visible before it is
    // saved.
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyMMddHHmm"));
    const int tf = m_time->currentIndex(), df = m_date->currentIndex();
    m_timePreview->setText(Q47FormatDateTime(now, DT_TIME, tf, df));
    m_datePreview->setText(Q47FormatDateTime(now, DT_DATE, tf, df));
}

void CTimeDateDlg::Save() {
    CQ47DatabaseTable& settings = m_db.Table(TBL_SETTINGS);
    // Writes nothing without a settings record, but m_onSaved still runs when it is set.
    if (settings.GetRecordCount() > 0) {
        settings.SetValue(0, QStringLiteral("TimeSync"), m_timeSync->isChecked() ? "1" : "0");
        settings.SetValue(0, QStringLiteral("TimeFormat"), QString::number(m_time->currentIndex()));
        settings.SetValue(0, QStringLiteral("DateFormat"), QString::number(m_date->currentIndex()));
        m_db.SaveTable(settings);
    }
    if (m_onSaved) m_onSaved();
}

void CTimeDateDlg::accept() {
    Save();
    QDialog::accept();
}

void CTimeDateDlg::SynchroniseNow() {
    // The three buttons stay disabled through both the save and the synchronisation, so none of
    // them can be pressed while that work runs.
    for (QPushButton* b : {m_syncNow, m_ok, m_cancel})
        b->setEnabled(false);
    // accept saves and hides the dialog, which also stops the preview timer. The save comes first,
    // so the table holds the chosen settings before synchronisation starts with the same database.
    accept();
    if (m_synchronise) m_synchronise();
    for (QPushButton* b : {m_syncNow, m_ok, m_cancel})
        b->setEnabled(true);
}
