#pragma once
// The reports window over the database in use: the range and names to look at, a tab per
// report (summary, trend, worst locations, failures) with its chart and list, and the report
// saved as PDF or CSV or printed. The counting runs on the runner's thread; the window stays
// responsive and shows each report when it is ready.
#include "reports/view/ReportRunner.h"

#include <QDialog>
#include <QHash>
#include <array>

class QComboBox;
class QLabel;
class QModelIndex;
class QTabWidget;
class QTableView;
class ReportChartArea;
class ReportFilterBar;
class ReportTableModel;

class ReportsView : public QDialog {
    Q_OBJECT
public:
    explicit ReportsView(const ReportDatabase& database, QWidget* parent = nullptr);
    ~ReportsView() override;

    // The day the quick range choices count from (today unless set).
    void SetToday(const QDate& today);
    // The options the current tab's report is made with.
    ReportOptions Options(ReportKind kind) const;
    ReportKind CurrentKind() const;
    // The table the tab shows now (null while it is counted).
    std::shared_ptr<const ReportTable> Shown(ReportKind kind) const;

    // Buttons.
    void SaveCsv();
    void SavePdf();
    void Print();

signals:
    // A result chosen in a list: the window shows it on the Results page.
    void ShowResult(const QString& resultId);
    // A report came in and is shown (or failed, with the reason in the status line).
    void ReportShown(ReportKind kind);

private:
    struct Tab {
        explicit Tab(ReportKind of) : kind(of) {}
        ReportKind kind;
        QTableView* list = nullptr;
        ReportTableModel* model = nullptr;
        ReportChartArea* chart = nullptr;
        std::shared_ptr<const ReportTable> table;
        int pending = 0; // the serial being counted
        bool stale = true;
    };
    QWidget* BuildTab(Tab& tab, const char* name, bool withChart, QWidget* above = nullptr);
    QWidget* BuildSummaryChoices();
    QWidget* BuildButtons();
    Tab& TabOf(ReportKind kind) { return m_tabs[size_t(kind)]; }
    const Tab& TabOf(ReportKind kind) const { return m_tabs[size_t(kind)]; }
    // Everything counted anew; the shown tab now.
    void OptionsChanged();
    void RefreshCurrent();
    void Received(int serial, ReportKind kind, std::shared_ptr<const ReportTable> table,
                  const QString& error);
    void ShowTable(Tab& tab);
    // The trend's chart, once its protocols' band colours are read.
    void ShowTrendChart(std::shared_ptr<const ReportTable> table);
    void Activated(ReportKind kind, const QModelIndex& index);
    void SetStatus(const QString& text);

    ReportDatabase m_database;
    ReportRunner m_runner;
    ReportFilterBar* m_pFilter;
    QTabWidget* m_pTabs;
    QComboBox* m_pBy = nullptr;
    QComboBox* m_pPeriod = nullptr;
    QLabel* m_pStatus = nullptr;
    std::array<Tab, 4> m_tabs{Tab(ReportKind::Summary), Tab(ReportKind::Trend),
                              Tab(ReportKind::Failures), Tab(ReportKind::Worst)};
};
