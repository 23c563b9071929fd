/*
 * Builds the reports window and keeps each report tab in step with the filter. Each Tab holds its
 * own list, model, optional chart, last table, the serial it waits for and a stale flag. Changing
 * the filter marks every tab stale, while the summary's own choices mark only the summary. Only
 * the tab on show is counted: RefreshCurrent sends a stale tab's request to the runner, Received
 * keeps an answer only if its serial is the one the tab still waits for, and ShowTable hands the
 * table to the model and chart and sets the status line. Double-clicks in a list and clicks on a
 * chart both end in Activated, which asks for the row's result to be shown.
 */
#include "reports/view/ReportsView.h"

#include "reports/charts/BandColours.h"
#include "reports/core/ReportActions.h"
#include "reports/view/ReportChartArea.h"
#include "reports/view/ReportFilterBar.h"
#include "reports/view/ReportTableModel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {
QTableView* MakeList(QWidget* parent, QAbstractItemModel* model) {
    auto* list = new QTableView(parent);
    list->setObjectName(QStringLiteral("reportList"));
    list->setModel(model);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setAlternatingRowColors(true);
    list->setWordWrap(false);
    // A fixed row height: the view never measures rows it does not show.
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Six pixels over the font's height leave some room between the lines.
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 6);
    list->verticalHeader()->hide();
    list->horizontalHeader()->setDefaultSectionSize(110);
    list->horizontalHeader()->setStretchLastSection(true);
    return list;
}

QComboBox* MakeChoice(QWidget* parent, const char* name,
                      const QList<std::pair<QString, int>>& entries, int chosen) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    for (const auto& [text, value] : entries)
        box->addItem(text, value);
    // findData returns -1 for a value that is not in the list, which leaves the box with nothing
    // chosen.
    box->setCurrentIndex(box->findData(chosen));
    return box;
}

// Failures still open come first, each part in time order.
std::vector<int> OpenFirst(const ReportTable& table) {
    // Without a Closed column, indexOf gives -1, every value reads as empty, and all rows count as
    // open, in table order.
    const int closed = int(table.m_columns.indexOf(QStringLiteral("Closed")));
    std::vector<int> order;
    // Pass 0 keeps the rows not marked "yes" and pass 1 the closed ones, each in table order.
    // Example: Closed values of yes, no, yes, no for rows 0 to 3 give the order 1, 3, 0, 2.
    for (int pass = 0; pass < 2; ++pass)
        for (int r = 0; r < table.m_rows.size(); ++r)
            if ((table.m_rows[r].value(closed) == QLatin1String("yes")) == (pass == 1))
                order.push_back(r);
    return order;
}
} // namespace

ReportsView::ReportsView(const ReportDatabase& database, QWidget* parent)
    : QDialog(parent), m_database(database), m_runner(database),
      m_pFilter(new ReportFilterBar(this)), m_pTabs(new QTabWidget(this)) {
    setObjectName(QStringLiteral("reportsView"));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowTitle(tr("Reports"));
    m_pTabs->setObjectName(QStringLiteral("reportTabs"));
    // Tabs are added in the same order as CurrentKind's table, which maps a tab index to its kind;
    // changing one means changing the other.
    m_pTabs->addTab(BuildTab(TabOf(ReportKind::Summary), "summaryTab", true, BuildSummaryChoices()),
                    tr("S&ummary"));
    m_pTabs->addTab(BuildTab(TabOf(ReportKind::Trend), "trendTab", true), tr("&Trend"));
    m_pTabs->addTab(BuildTab(TabOf(ReportKind::Worst), "worstTab", false), tr("&Worst locations"));
    m_pTabs->addTab(BuildTab(TabOf(ReportKind::Failures), "failuresTab", false), tr("&Failures"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pFilter);
    layout->addWidget(m_pTabs, 1);
    layout->addWidget(BuildButtons());
    resize(980, 680);

    connect(m_pFilter, &ReportFilterBar::Changed, this, &ReportsView::OptionsChanged);
    connect(m_pTabs, &QTabWidget::currentChanged, this, &ReportsView::RefreshCurrent);
    connect(&m_runner, &ReportRunner::ReportReady, this, &ReportsView::Received);
    // If the names fail to load, the pickers stay as they were and the reason goes in the status
    // line.
    connect(&m_runner, &ReportRunner::NamesReady, this,
            [this](const ReportNames& names, const QString& error) {
                if (error.isEmpty())
                    m_pFilter->SetNames(names);
                else
                    SetStatus(error);
            });
    // The worker takes jobs in the order they are posted, so the order of these two calls decides
    // which answer comes first.
    RefreshCurrent(); // the summary first, the names after it
    m_runner.LoadNames();
}

ReportsView::~ReportsView() = default;

QWidget* ReportsView::BuildTab(Tab& tab, const char* name, bool withChart, QWidget* above) {
    auto* page = new QWidget(m_pTabs);
    page->setObjectName(QLatin1String(name));
    auto* layout = new QVBoxLayout(page);
    if (above) layout->addWidget(above);
    // The model belongs to the page and lives as long as the tab's widgets.
    tab.model = new ReportTableModel(page);
    tab.list = MakeList(page, tab.model);
    const ReportKind kind = tab.kind;
    // The kind is captured rather than the Tab, so the handler looks the tab up again each time it
    // fires.
    connect(tab.list, &QTableView::doubleClicked, this,
            [this, kind](const QModelIndex& index) { Activated(kind, index); });
    if (!withChart) {
        layout->addWidget(tab.list, 1);
        return page;
    }
    auto* split = new QSplitter(Qt::Vertical, page);
    split->setObjectName(QStringLiteral("chartSplit"));
    tab.chart = new ReportChartArea(
        kind, kind == ReportKind::Summary ? "summaryChartArea" : "trendChartArea", split);
    split->addWidget(tab.chart);
    QTableView* list = tab.list;
    // A result on the chart is shown as its line in the list is.
    connect(tab.chart, &ReportChartArea::RowActivated, this, [this, kind, list](int row) {
        // The chart's row is taken as a row of the list's model. That equals the table's row only
        // where the model has no order of its own, as for the summary and the trend.
        const QModelIndex index = list->model()->index(row, 0);
        list->setCurrentIndex(index);
        Activated(kind, index);
    });
    split->addWidget(tab.list);
    // The chart gets three parts of the height and the list two.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);
    return page;
}

QWidget* ReportsView::BuildSummaryChoices() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    const ReportOptions defaults;
    m_pBy = MakeChoice(row, "groupChoice",
                       {{tr("Location"), int(ReportGroup::Location)},
                        {tr("Site"), int(ReportGroup::Site)},
                        {tr("User"), int(ReportGroup::User)},
                        {tr("Protocol"), int(ReportGroup::Protocol)},
                        {tr("Unit"), int(ReportGroup::Unit)}},
                       int(defaults.m_by));
    m_pPeriod = MakeChoice(row, "periodChoice",
                           {{tr("Day"), int(ReportPeriod::Day)},
                            {tr("Week"), int(ReportPeriod::Week)},
                            {tr("Month"), int(ReportPeriod::Month)},
                            {tr("Year"), int(ReportPeriod::Year)},
                            {tr("Whole range"), int(ReportPeriod::None)}},
                           int(defaults.m_period));
    auto* by = new QLabel(tr("&Group by:"), row);
    by->setBuddy(m_pBy);
    auto* per = new QLabel(tr("p&er:"), row);
    per->setBuddy(m_pPeriod);
    for (QWidget* w : std::initializer_list<QWidget*>{by, m_pBy, per, m_pPeriod})
        layout->addWidget(w);
    layout->addStretch(1);
    // `activated` fires only on a user's choice, not on setCurrentIndex, so building the boxes
    // requests nothing. Only the summary uses these two boxes, so only it is marked stale.
    for (QComboBox* box : {m_pBy, m_pPeriod})
        connect(box, &QComboBox::activated, this, [this] {
            TabOf(ReportKind::Summary).stale = true;
            RefreshCurrent();
        });
    return row;
}

QWidget* ReportsView::BuildButtons() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pStatus = new QLabel(row);
    m_pStatus->setObjectName(QStringLiteral("reportStatus"));
    layout->addWidget(m_pStatus, 1);
    auto* buttons = new QDialogButtonBox(row);
    const struct {
        QString text;
        const char* name;
        void (ReportsView::*run)();
    } entries[] = {{tr("Save as &PDF..."), "savePdfButton", &ReportsView::SavePdf},
                   {tr("Save as &CSV..."), "saveCsvButton", &ReportsView::SaveCsv},
                   {tr("P&rint..."), "printButton", &ReportsView::Print}};
    for (const auto& entry : entries) {
        QPushButton* button = buttons->addButton(entry.text, QDialogButtonBox::ActionRole);
        button->setObjectName(QLatin1String(entry.name));
        // Auto-default is off on every button, so Enter in a picker does not save, print or close
        // the dialog.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, entry.run);
    }
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setAutoDefault(false);
    // Close rejects the dialog, the same as Escape does.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    return row;
}

void ReportsView::SetToday(const QDate& today) {
    m_pFilter->SetToday(today);
}

ReportKind ReportsView::CurrentKind() const {
    static const ReportKind order[] = {ReportKind::Summary, ReportKind::Trend, ReportKind::Worst,
                                       ReportKind::Failures};
    // qBound turns the -1 of a tab widget with no current tab into the first tab, and keeps any
    // extra tab inside the table.
    return order[qBound(0, m_pTabs->currentIndex(), 3)];
}

ReportOptions ReportsView::Options(ReportKind kind) const {
    ReportOptions options;
    // The filter bar supplies the range and names; every other option keeps ReportOptions' default
    // unless it is set below.
    m_pFilter->Apply(options);
    options.m_nTop = 0; // the list scrolls
    // Group and period come from the summary's own boxes and apply only to the summary; other
    // kinds keep the defaults.
    if (kind == ReportKind::Summary) {
        options.m_by = ReportGroup(m_pBy->currentData().toInt());
        options.m_period = ReportPeriod(m_pPeriod->currentData().toInt());
    }
    return options;
}

std::shared_ptr<const ReportTable> ReportsView::Shown(ReportKind kind) const {
    return TabOf(kind).table;
}

void ReportsView::OptionsChanged() {
    for (Tab& tab : m_tabs)
        tab.stale = true;
    // Only the tab on show is counted now; the others wait until they are shown.
    RefreshCurrent();
}

void ReportsView::RefreshCurrent() {
    Tab& tab = TabOf(CurrentKind());
    // A tab that is already counted, or is still being counted, is only shown again.
    if (!tab.stale) return ShowTable(tab);
    tab.stale = false;
    // The old table is dropped first, so the list and chart empty out while the new one is
    // counted.
    tab.table.reset();
    if (tab.kind == ReportKind::Trend && m_pFilter->Location().isEmpty()) {
        // With no location the trend is not requested. A pending of 0 matches no serial, so any
        // answer still on its way for this tab is thrown away.
        tab.pending = 0;
        ShowTable(tab);
        SetStatus(tr("Choose a location to see its trend."));
        return;
    }
    // The new serial replaces any older one the tab was waiting for, both here and in the runner's
    // slot for this kind.
    tab.pending = m_runner.Run(tab.kind, Options(tab.kind));
    ShowTable(tab);
    SetStatus(tr("Counting the results..."));
}

void ReportsView::Received(int serial, ReportKind kind, std::shared_ptr<const ReportTable> table,
                           const QString& error) {
    Tab& tab = TabOf(kind);
    // After a pending of 0, every answer for this kind is also dropped.
    if (serial != tab.pending) return; // overtaken by newer choices
    tab.pending = 0;
    // On an error the tab's table stays null, even if a table came with the answer.
    if (error.isEmpty()) tab.table = std::move(table);
    // A tab not on show keeps its table and sets no status text; it is shown when the user turns
    // to it.
    if (kind == CurrentKind()) {
        ShowTable(tab);
        if (!error.isEmpty()) SetStatus(tr("The report could not be made: %1").arg(error));
    }
    if (!error.isEmpty()) tab.stale = true; // tried again when the tab is shown again
    // Emitted for every answer that is kept, whether its tab is shown or hidden and whether it
    // succeeded or failed.
    emit ReportShown(kind);
}

void ReportsView::ShowTable(Tab& tab) {
    // Comparing pointers skips the model reset, the column sizing and the chart when the tab's
    // table is already on show, as when the user comes back to a tab; the status line below is
    // still set.
    if (tab.model->Table() != tab.table.get()) {
        // Only the failures get an order, with open failures first; every other kind keeps its
        // rows as they were made.
        tab.model->SetTable(tab.table, tab.table && tab.kind == ReportKind::Failures
                                           ? OpenFirst(*tab.table)
                                           : std::vector<int>{});
        // Dates and actions are read in full, not cut to the width of a number.
        for (const char* wide : {"Date", "RetestDate", "LastFail", kActionColumn}) {
            const qsizetype at = tab.table ? tab.table->m_columns.indexOf(QLatin1String(wide)) : -1;
            if (at >= 0) tab.list->resizeColumnToContents(int(at));
        }
        // The trend's chart waits for band colours read on the worker, so it is drawn in
        // ShowTrendChart; the worst and failures tabs have no chart.
        if (tab.kind == ReportKind::Trend)
            ShowTrendChart(tab.table);
        else if (tab.chart)
            tab.chart->Show(tab.table);
    }
    // While a report is being counted, or after an error, the status line is left to the caller.
    if (!tab.table) return;
    const qint64 undated = tab.table->m_nUndated;
    // m_nUndated counts the results left out for having no valid date; when there are none, the
    // status line is cleared.
    if (undated == 0)
        SetStatus(QString());
    else if (undated == 1)
        SetStatus(tr("1 result without a valid date left out."));
    else
        SetStatus(tr("%1 results without a valid date left out.").arg(undated));
}

void ReportsView::Activated(ReportKind kind, const QModelIndex& index) {
    const ReportTableModel& model = *TabOf(kind).model;
    // Only rows with a ResultID cell lead anywhere; in a report without that column Cell returns
    // empty, and nothing is emitted.
    const QString id = model.Cell(index.row(), QStringLiteral("ResultID"));
    if (!id.isEmpty()) emit ShowResult(id);
}

void ReportsView::SetStatus(const QString& text) {
    m_pStatus->setText(text);
}

void ReportsView::ShowTrendChart(std::shared_ptr<const ReportTable> table) {
    ReportChartArea* chart = TabOf(ReportKind::Trend).chart;
    // The chart is emptied at once, so the previous trend never shows beside the new list.
    chart->Show(nullptr);
    if (!table || table->m_rows.isEmpty()) return;
    // Both lambdas share the colours: the job fills them on the worker's thread, and the callback
    // reads them afterwards, back on this thread.
    auto colours = std::make_shared<QHash<QString, QColor>>();
    // Without the protocols the points keep a neutral colour: the chart is shown anyway.
    m_runner.Call(
        [colours, table](CW32Database& db) {
            *colours = ReadBandColours(db, *table);
            // The job always answers empty, so the callback has no error to handle.
            return QString();
        },
        [this, colours, table](const QString&) {
            Tab& trend = TabOf(ReportKind::Trend);
            // A newer trend table may have replaced this one while the colours were read; if so,
            // this answer is dropped.
            if (trend.table == table) trend.chart->Show(table, *colours);
        });
}
