/*
 * Builds the scheduling dialog: a group for when to run (daily or repeating, plus a start time)
 * and a group for what is stored now, the last action's result and, without systemd, a crontab
 * line. Every edit to the when-controls runs Changed, which turns them into arguments for
 * ParseSchedule and enables Enable only when they parse. Enable and Disable hand the parsed spec
 * and the run command to EnableSchedule and DisableSchedule and report the outcome. Both then
 * reread the stored state with ShowState. m_strCtl and m_strDataDir feed both the command and that
 * state read.
 */
#include "app/gui/ScheduleDlg.h"

#include "app/ScheduleUnits.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {
// Sets the object name and returns the same pointer, so creating, naming and assigning a widget
// fit in one expression.
template <typename W> W* Named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}
} // namespace

CScheduleDlg::CScheduleDlg(const QString& ctlProgram, const QString& dataDir, QWidget* parent)
    : QDialog(parent), m_strCtl(ctlProgram), m_strDataDir(dataDir),
      m_bSystemd(ScheduleHasSystemd()) {
    setObjectName(QStringLiteral("scheduleDlg"));
    setWindowTitle(tr("Scheduled Synchronisation"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildWhen());
    layout->addWidget(BuildState());
    auto* buttons = Named(new QDialogButtonBox(this), "scheduleButtons");
    m_enable =
        Named(buttons->addButton(tr("&Enable"), QDialogButtonBox::ActionRole), "enableButton");
    m_disable =
        Named(buttons->addButton(tr("&Disable"), QDialogButtonBox::ActionRole), "disableButton");
    Named(buttons->addButton(QDialogButtonBox::Close), "closeButton");
    connect(m_enable, &QPushButton::clicked, this, &CScheduleDlg::Enable);
    connect(m_disable, &QPushButton::clicked, this, &CScheduleDlg::Disable);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Called here only once m_enable and m_disable exist, because it enables m_enable. It sets the
    // problem text and the crontab line for the initial choice, daily at 06:00. No signal has
    // fired before this, since the controls were set before they were connected.
    Changed();
    ShowState();
}

QWidget* CScheduleDlg::BuildWhen() {
    auto* box = Named(new QGroupBox(tr("Synchronise the connected Units"), this), "whenGroup");
    auto* form = new QFormLayout(box);
    m_daily = Named(new QRadioButton(tr("Once a day"), box), "dailyRadio");
    m_repeat = Named(new QRadioButton(tr("Every"), box), "repeatRadio");
    // This is set before the toggled connections below, so Changed cannot run while m_enable is
    // still unset.
    m_daily->setChecked(true);
    m_every = Named(new QLineEdit(QStringLiteral("1h"), box), "everyEdit");
    m_every->setToolTip(tr("5min to 59min, 1h to 23h, or 1d to 31d"));
    m_every->setPlaceholderText(tr("e.g. 30min, 2h, 7d"));
    form->addRow(m_daily);
    form->addRow(m_repeat, m_every);
    m_at = Named(new QTimeEdit(QTime(6, 0), box), "atEdit");
    m_at->setDisplayFormat(QStringLiteral("HH:mm"));
    form->addRow(Named(new QLabel(tr("&At (or from):"), box), "atCaption"), m_at);
    // labelForField returns the label added in this row. Making the time edit its buddy lets the
    // &A mnemonic move focus there.
    static_cast<QLabel*>(form->labelForField(m_at))->setBuddy(m_at);
    m_problem = Named(new QLabel(box), "problemLabel");
    m_problem->setStyleSheet(QStringLiteral("color: rgb(170,0,0);"));
    m_problem->setWordWrap(true);
    form->addRow(m_problem);
    // Switching between the radios can emit toggled from both, so Changed may run twice. Each call
    // reads the controls afresh, so the result is the same.
    for (QRadioButton* radio : {m_daily, m_repeat})
        connect(radio, &QRadioButton::toggled, this, &CScheduleDlg::Changed);
    connect(m_every, &QLineEdit::textChanged, this, &CScheduleDlg::Changed);
    connect(m_at, &QTimeEdit::timeChanged, this, &CScheduleDlg::Changed);
    return box;
}

QWidget* CScheduleDlg::BuildState() {
    auto* box = Named(new QGroupBox(tr("Now"), this), "stateGroup");
    auto* layout = new QVBoxLayout(box);
    m_state = Named(new QLabel(box), "stateLabel");
    m_state->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_state->setWordWrap(true);
    layout->addWidget(m_state);
    m_result = Named(new QLabel(box), "resultLabel");
    m_result->setWordWrap(true);
    layout->addWidget(m_result);
    m_cronCaption = Named(new QLabel(tr("No systemd user manager runs for this session. To "
                                        "synchronise without it, add this line to your crontab "
                                        "(crontab -e):"),
                                     box),
                          "cronCaption");
    m_cronCaption->setWordWrap(true);
    layout->addWidget(m_cronCaption);
    m_cron = Named(new QLineEdit(box), "cronLine");
    m_cron->setReadOnly(true);
    m_cron->setMinimumWidth(480);
    layout->addWidget(m_cron);
    // Visible from the start only when no systemd user manager was found at construction. Enable
    // still shows them later if it gets NoSystemd.
    m_cronCaption->setVisible(!m_bSystemd);
    m_cron->setVisible(!m_bSystemd);
    return box;
}

QStringList CScheduleDlg::Command() const {
    return ScheduleRunCommand(m_strCtl, m_strDataDir);
}

QString CScheduleDlg::Read(SScheduleSpec& spec) const {
    // The time always goes as --at, and --every is added only for the repeating choice. For
    // example, Every " 30min " at 06:00 gives --at 06:00 --every 30min. An empty return means the
    // spec was filled.
    QStringList args{QStringLiteral("--at"), m_at->time().toString(QStringLiteral("HH:mm"))};
    if (m_repeat->isChecked()) args << QStringLiteral("--every") << m_every->text().trimmed();
    return ParseSchedule(args, spec);
}

void CScheduleDlg::Changed() {
    // The interval edit is enabled only while Every is checked, matching Read, which ignores it
    // otherwise.
    m_every->setEnabled(m_repeat->isChecked());
    SScheduleSpec spec;
    const QString problem = Read(spec);
    m_problem->setText(problem.isEmpty() ? QString()
                                         : tr("The time is not valid: %1").arg(problem));
    m_problem->setVisible(!problem.isEmpty());
    m_enable->setEnabled(problem.isEmpty());
    // The crontab line is kept current even while hidden, and is cleared while the controls are
    // not valid.
    m_cron->setText(problem.isEmpty() ? ScheduleCronLine(spec, Command()) : QString());
}

void CScheduleDlg::Enable() {
    SScheduleSpec spec;
    // The controls are parsed again rather than relying on the button's state; if they are not
    // valid, nothing is done.
    if (!Read(spec).isEmpty()) return;
    const ScheduleOutcome outcome = EnableSchedule(spec, Command());
    switch (outcome.m_result) {
    case ScheduleOutcome::Done:
        m_result->setText(outcome.m_strText);
        break;
    case ScheduleOutcome::NoSystemd:
        m_result->setText(tr("Written, but not started: no systemd user manager runs for this "
                             "session. Use the crontab line below instead."));
        // The line EnableSchedule returned replaces the one Changed computed.
        m_cron->setText(outcome.m_strCronLine);
        m_cronCaption->show();
        m_cron->show();
        break;
    case ScheduleOutcome::Failed:
        m_result->setText(tr("Not enabled: %1").arg(outcome.m_strText));
        break;
    }
    // Runs for every outcome, so the state label and Disable's state follow what is stored now.
    ShowState();
}

void CScheduleDlg::Disable() {
    const ScheduleOutcome outcome = DisableSchedule();
    // Only a failure gets the prefix; other outcomes show their own text as it is.
    m_result->setText(outcome.m_result == ScheduleOutcome::Failed
                          ? tr("Not disabled: %1").arg(outcome.m_strText)
                          : outcome.m_strText);
    ShowState();
}

void CScheduleDlg::ShowState() {
    const ScheduleState state = ReadScheduleState(m_strDataDir);
    m_state->setText(state.Lines().join(QLatin1Char('\n')));
    // Disable is offered only while a schedule is stored.
    m_disable->setEnabled(!state.m_strSchedule.isEmpty());
}
