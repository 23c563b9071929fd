/*
 * Shows the corrective actions recorded for one result and records a new one. FillList reads the
 * actions under a read-only database scope; accept builds a CorrectiveAction from the edits and
 * adds it under a writable scope, keeping the dialog open on failure. CCorrectiveMarks answers,
 * from one lazy read, whether a result ID has any recorded action, comparing IDs without regard to
 * case.
 */
#include "dialogs/CorrectiveActionDlg.h"

#include "db/CorrectiveActions.h"
#include "db/Q47Database.h"
#include "platform/W32Prompt.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

CCorrectiveActionDlg::CCorrectiveActionDlg(CQ47Database& db, const QString& resultId,
                                           const QString& summary, QWidget* parent)
    : QDialog(parent), m_db(db), m_strResultId(resultId) {
    setObjectName(QStringLiteral("correctiveActionDlg"));
    setWindowTitle(tr("Corrective Action for %1").arg(resultId));
    auto* about = new QLabel(summary.isEmpty() ? tr("Result %1").arg(resultId)
                                               : tr("Result %1: %2").arg(resultId, summary),
                             this);
    about->setObjectName(QStringLiteral("resultLabel"));
    about->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("actionList"));
    m_list->setHeaderLabels(
        {tr("Recorded (UTC)"), tr("By"), tr("Category"), tr("Action"), tr("Retest")});
    m_list->setRootIsDecorated(false);
    m_list->setWordWrap(true);
    m_list->header()->setStretchLastSection(false);
    // Only the Action column stretches; FillList sizes the others to their contents.
    m_list->header()->setSectionResizeMode(3, QHeaderView::Stretch);

    auto* form = new QFormLayout;
    m_action = new QPlainTextEdit(this);
    m_action->setObjectName(QStringLiteral("actionText"));
    m_action->setTabChangesFocus(true);
    m_action->setPlaceholderText(tr("What was done (required)"));
    m_action->setMaximumHeight(80);
    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("category"));
    for (const QString& category : CorrectiveCategories())
        m_category->addItem(tr(qPrintable(category)), category);
    m_retest = new QLineEdit(this);
    m_retest->setObjectName(QStringLiteral("retestId"));
    m_retest->setPlaceholderText(tr("optional: the Result ID of the retest"));
    form->addRow(tr("Action:"), m_action);
    form->addRow(tr("Category:"), m_category);
    form->addRow(tr("Retest:"), m_retest);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("closeButton"));
    // AcceptRole makes the button emit accepted, which leads to accept.
    m_record = buttons->addButton(tr("Record Action"), QDialogButtonBox::AcceptRole);
    m_record->setObjectName(QStringLiteral("recordButton"));
    m_record->setEnabled(false);
    connect(m_action, &QPlainTextEdit::textChanged, this,
            [this] { m_record->setEnabled(!m_action->toPlainText().trimmed().isEmpty()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &CCorrectiveActionDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CCorrectiveActionDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(about);
    layout->addWidget(new QLabel(tr("Actions recorded:"), this));
    layout->addWidget(m_list, 1);
    layout->addWidget(new QLabel(tr("A new action (actions are kept as recorded; a later one "
                                    "follows them):"),
                                 this));
    layout->addLayout(form);
    layout->addWidget(buttons);
    FillList();
    resize(640, 440);
    m_action->setFocus();
}

void CCorrectiveActionDlg::FillList() {
    m_list->clear();
    std::vector<CorrectiveAction> actions;
    // The scope is read-only; if it cannot be opened or the read fails, a warning is shown and the
    // list stays empty.
    CQ47Database::Scope scope(m_db, false);
    if (!scope.Ok() || !ReadCorrectiveActions(m_db, m_strResultId, actions)) {
        W32Message(tr("The corrective actions cannot be read: %1").arg(m_db.LastError()),
                   W32Icon::Warning);
        return;
    }
    for (const CorrectiveAction& a : actions)
        new QTreeWidgetItem(m_list,
                            {a.m_strTime, a.m_strAppUser.isEmpty() ? a.m_strOsUser : a.m_strAppUser,
                             tr(qPrintable(a.m_strCategory)), a.m_strAction, a.m_strRetest});
    for (int column : {0, 1, 2, 4})
        m_list->resizeColumnToContents(column);
}

void CCorrectiveActionDlg::accept() {
    CorrectiveAction action;
    action.m_strResultId = m_strResultId;
    action.m_strAction = m_action->toPlainText().trimmed();
    action.m_strCategory = m_category->currentData().toString();
    // The retest ID is optional and stored trimmed, so it may be empty.
    action.m_strRetest = m_retest->text().trimmed();
    QString error;
    bool done = false;
    {
        CQ47Database::Scope scope(m_db, true);
        done = scope.Ok() && AddCorrectiveAction(m_db, action, &error);
        // When the scope itself failed, the database's last error is shown instead of the add's
        // error.
        if (!scope.Ok()) error = m_db.LastError();
    }
    if (!done) {
        // On failure the dialog stays open, so the typed action is not lost.
        W32Message(tr("The corrective action was not recorded: %1.").arg(error), W32Icon::Stop);
        return;
    }
    QDialog::accept();
}

bool CCorrectiveMarks::Has(const QString& resultId) {
    // The first call reads every action found with an empty result ID and keeps their IDs
    // lowercased. Later calls reuse the set, even if that read failed and left it empty.
    if (!m_ids) {
        m_ids.emplace();
        std::vector<CorrectiveAction> actions;
        CQ47Database::Scope scope(m_db, false);
        if (scope.Ok() && ReadCorrectiveActions(m_db, {}, actions))
            for (const CorrectiveAction& action : actions)
                m_ids->insert(action.m_strResultId.toLower());
    }
    return m_ids->contains(resultId.toLower());
}
