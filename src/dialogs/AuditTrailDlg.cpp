/*
 * Builds a filter bar over a read-only table view backed by AuditTrailModel. Each filter change
 * ends in ApplyFilter, which turns the widgets into an AuditQuery through CurrentQuery, hands it
 * to the model, and shows the entry count or the read error. Text and combo edits wait on a
 * single-shot timer, while the check boxes and dates apply at once. Export runs the same query
 * unpaged and writes every matching row as CSV. The record-history constructor fixes the table and
 * record key, so every query stays on that one record.
 */
#include "dialogs/AuditTrailDlg.h"

#include "db/AuditTrail.h"
#include "db/Q47Database.h"
#include "dialogs/AuditTrailModel.h"
#include "platform/W32Prompt.h"
#include "reports/core/ReportCsv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Each key press restarts this wait, so the trail is read again only once typing pauses for 250
// ms.
constexpr int kTypingPause = 250; // ms after the last key before the list is read again

// The actions the program writes; a site's other entries can be typed.
QStringList KnownActions() {
    // The Audit constants plus fixed action names. The combo box is editable, so any other action
    // can still be typed as a filter.
    return {QLatin1String(Audit::kAdd),          QLatin1String(Audit::kChange),
            QLatin1String(Audit::kDelete),       QLatin1String(Audit::kMerge),
            QStringLiteral("corrective action"), QStringLiteral("setting"),
            QStringLiteral("database upgrade"),  QStringLiteral("dbmerge"),
            QStringLiteral("db copy"),           QStringLiteral("restore")};
}

QStringList KnownTables() {
    QStringList tables;
    // Every Q47Table index from 0 to TBL_COUNT - 1, by its database name, plus two more table
    // names.
    for (int i = 0; i < TBL_COUNT; ++i)
        tables << CQ47Database::TableName(Q47Table(i));
    tables << QStringLiteral("CorrectiveActions") << QStringLiteral("AuditOptions");
    return tables;
}

// Columns that say little in a list (they are in the export).
constexpr int kHiddenColumns[] = {4, 5, 13}; // Host, Program, Hash
} // namespace

CAuditTrailDlg::CAuditTrailDlg(CQ47Database& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("auditTrailDlg"));
    setWindowTitle(tr("Audit Trail"));
    Build();
}

CAuditTrailDlg::CAuditTrailDlg(CQ47Database& db, const QString& table, const QString& recordKey,
                               QWidget* parent)
    : QDialog(parent), m_db(db), m_strTable(table), m_strRecordKey(recordKey) {
    setObjectName(QStringLiteral("auditTrailDlg"));
    setWindowTitle(tr("History of %1 record %2").arg(table, recordKey));
    Build();
}

// The first item "(all)" carries empty data, which CurrentQuery passes as the filter. Every other
// item carries its own text. NoInsert keeps typed text out of the list, so a typed value filters
// without becoming a choice.
QComboBox* CAuditTrailDlg::Choices(const char* name, const QStringList& choices) {
    auto* box = new QComboBox(this);
    box->setObjectName(QLatin1String(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItem(tr("(all)"), QString());
    for (const QString& choice : choices)
        box->addItem(choice, choice);
    box->setMinimumContentsLength(14);
    return box;
}

void CAuditTrailDlg::Build() {
    // A non-empty record key means history mode for one record.
    const bool history = !m_strRecordKey.isEmpty();
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("findText"));
    m_text->setPlaceholderText(tr("user, record, field, value or reason"));
    m_text->setClearButtonEnabled(true);
    m_table = Choices("tableFilter", KnownTables());
    m_action = Choices("actionFilter", KnownActions());
    // In history mode the table box only displays the record's table and cannot be changed;
    // CurrentQuery uses m_strTable there anyway.
    if (history) {
        m_table->setCurrentText(m_strTable);
        m_table->setEnabled(false);
    }
    const QDate today = QDate::currentDate();
    m_useFrom = new QCheckBox(tr("From"), this);
    m_useFrom->setObjectName(QStringLiteral("useFrom"));
    // From starts one month before today and To on today. Both date edits stay disabled until
    // their check box is ticked, through the toggled connections below.
    m_from = new QDateEdit(today.addMonths(-1), this);
    m_from->setObjectName(QStringLiteral("fromDate"));
    m_useTo = new QCheckBox(tr("To"), this);
    m_useTo->setObjectName(QStringLiteral("useTo"));
    m_to = new QDateEdit(today, this);
    m_to->setObjectName(QStringLiteral("toDate"));
    for (QDateEdit* edit : {m_from, m_to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setEnabled(false);
    }
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("entryCount"));

    auto* filters = new QGridLayout;
    filters->addWidget(new QLabel(tr("Find:"), this), 0, 0);
    filters->addWidget(m_text, 0, 1, 1, 3);
    filters->addWidget(new QLabel(tr("Table:"), this), 0, 4);
    filters->addWidget(m_table, 0, 5);
    filters->addWidget(new QLabel(tr("Action:"), this), 0, 6);
    filters->addWidget(m_action, 0, 7);
    filters->addWidget(m_useFrom, 1, 0);
    filters->addWidget(m_from, 1, 1);
    filters->addWidget(m_useTo, 1, 2);
    filters->addWidget(m_to, 1, 3);
    // The dates are read as UTC days: CurrentQuery builds their bounds in Qt::UTC.
    filters->addWidget(new QLabel(tr("(days in UTC)"), this), 1, 4, 1, 2);
    filters->addWidget(m_count, 1, 6, 1, 2, Qt::AlignRight);
    filters->setColumnStretch(1, 1);
    filters->setColumnStretch(3, 1);

    m_model = new AuditTrailModel(m_db, this);
    m_list = new QTableView(this);
    m_list->setObjectName(QStringLiteral("auditList"));
    m_list->setModel(m_model);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setWordWrap(false);
    m_list->setAlternatingRowColors(true);
    m_list->verticalHeader()->hide();
    // A fixed line height: the view never measures lines it does not show.
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // With a fixed height the view does not size rows to their content; each row is the font
    // height plus 6 pixels.
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 6);
    m_list->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->horizontalHeader()->setSortIndicatorShown(true);
    // This indicator, column 0 ascending, is the order that enabling sorting below passes to the
    // model's sort.
    m_list->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    for (int column : kHiddenColumns)
        m_list->setColumnHidden(column, true);
    // Widths for columns 0 to 11. The zeros at 4 and 5 belong to hidden columns and are skipped.
    const int widths[] = {56, 160, 96, 60, 0, 0, 96, 80, 60, 84, 110, 110};
    for (int column = 0; column < int(std::size(widths)); ++column)
        if (widths[column] > 0) m_list->setColumnWidth(column, widths[column]);

    auto* exportButton = new QPushButton(tr("Export..."), this);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    exportButton->setAutoDefault(false);
    connect(exportButton, &QPushButton::clicked, this, &CAuditTrailDlg::Export);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("closeButton"));
    buttons->addButton(exportButton, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &CAuditTrailDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);

    // Single-shot, so a burst of edits gives one timeout and one read.
    m_typing = new QTimer(this);
    m_typing->setSingleShot(true);
    m_typing->setInterval(kTypingPause);
    connect(m_typing, &QTimer::timeout, this, &CAuditTrailDlg::ApplyFilter);
    connect(m_text, &QLineEdit::textChanged, m_typing, qOverload<>(&QTimer::start));
    for (QComboBox* box : {m_table, m_action})
        connect(box, &QComboBox::currentTextChanged, m_typing, qOverload<>(&QTimer::start));
    connect(m_useFrom, &QCheckBox::toggled, m_from, &QDateEdit::setEnabled);
    connect(m_useTo, &QCheckBox::toggled, m_to, &QDateEdit::setEnabled);
    // Check boxes and date edits call ApplyFilter directly, without the typing pause.
    for (QCheckBox* box : {m_useFrom, m_useTo})
        connect(box, &QCheckBox::toggled, this, &CAuditTrailDlg::ApplyFilter);
    for (QDateEdit* edit : {m_from, m_to})
        connect(edit, &QDateEdit::dateChanged, this, &CAuditTrailDlg::ApplyFilter);
    // Sorting by a heading reads the trail again in that order.
    m_list->setSortingEnabled(true);
    // The first read runs only after every connection is made, and it fills the count label.
    ApplyFilter();
    resize(960, 520);
}

AuditQuery CAuditTrailDlg::CurrentQuery() const {
    // The query starts from the model's own, so the sort column and order chosen by a heading
    // carry over; SetQuery keeps them too.
    AuditQuery query = m_model->Query();
    query.m_strText = m_text->text().trimmed();
    // A choice of the list, or what was typed into it.
    auto chosen = [](const QComboBox* box) {
        // Text that matches an item, "(all)" included, gives that item's data, so "(all)" becomes
        // an empty filter. Text matching no item is used as typed, trimmed.
        const int at = box->findText(box->currentText());
        return at >= 0 ? box->itemData(at).toString() : box->currentText().trimmed();
    };
    query.m_strTable = m_strRecordKey.isEmpty() ? chosen(m_table) : m_strTable;
    query.m_strRecordKey = m_strRecordKey;
    query.m_strAction = chosen(m_action);
    // From starts at 00:00:00 UTC and To ends at 23:59:59 UTC, so the same day in both covers that
    // whole UTC day. An unticked box gives a null QDateTime.
    query.m_from =
        m_useFrom->isChecked() ? QDateTime(m_from->date(), QTime(0, 0), Qt::UTC) : QDateTime();
    query.m_to =
        m_useTo->isChecked() ? QDateTime(m_to->date(), QTime(23, 59, 59), Qt::UTC) : QDateTime();
    return query;
}

void CAuditTrailDlg::ApplyFilter() {
    // Stops a pending timeout, so a direct call is not followed by a second, identical read.
    m_typing->stop();
    // %n picks the plural form from the model's row count, which is capped at the largest int.
    if (m_model->SetQuery(CurrentQuery()))
        m_count->setText(tr("%n entries", nullptr, m_model->rowCount()));
    else
        m_count->setText(tr("The audit trail cannot be read: %1").arg(m_model->Error()));
}

void CAuditTrailDlg::Export() {
    // The proposed name carries today's date in ISO form.
    const QString file = W32SaveFileName(
        {tr("Export the Audit Trail"),
         QStringLiteral("AuditTrail-%1.csv").arg(QDate::currentDate().toString(Qt::ISODate)),
         tr("CSV Files (*.csv)")});
    // An empty name means the save dialog was cancelled.
    if (file.isEmpty()) return;
    ReportTable table;
    table.m_columns = AuditColumns();
    std::vector<QStringList> rows;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool done = false;
    {
        // The database scope covers only the read and closes before the CSV is written. Offset 0
        // with a limit of -1 differs from the model's paged reads of kPageRows.
        CQ47Database::Scope scope(m_db, false);
        done = scope.Ok() && ReadAuditRows(m_db, CurrentQuery(), 0, -1, rows);
        if (!done) error = tr("the audit trail cannot be read: %1").arg(m_db.LastError());
    }
    // The rows are moved into the report table, not copied.
    for (QStringList& row : rows)
        table.m_rows << std::move(row);
    // When the read failed, nothing is written and the read's error message is kept. Otherwise
    // WriteReportCsv fills error on failure.
    done = done && WriteReportCsv(file, table, &error);
    // The wait cursor is restored on both the success and the failure path before any message is
    // shown.
    QApplication::restoreOverrideCursor();
    if (done)
        W32Message(tr("%n audit entries were exported to %1.", nullptr, int(table.m_rows.size()))
                       .arg(file),
                   W32Icon::Information);
    else
        W32Message(tr("The audit trail was not exported: %1").arg(error), W32Icon::Stop);
}
