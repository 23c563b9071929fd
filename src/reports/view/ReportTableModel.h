#pragma once
// A report table as a list model: it shares the table the runner made and hands out only the
// cells the view asks for; numbers and rates are right-aligned.
#include "reports/core/ReportTable.h"

#include <QAbstractTableModel>
#include <memory>

class ReportTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ReportTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // Shows `table` with its rows in the order of `order` (row indexes; empty: as made).
    void SetTable(std::shared_ptr<const ReportTable> table, std::vector<int> order = {});
    const ReportTable* Table() const { return m_table.get(); }
    // The text of a row's column by its header name; empty when there is none.
    QString Cell(int row, const QString& column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const QStringList& Row(int row) const;

    std::shared_ptr<const ReportTable> m_table;
    std::vector<int> m_order;
    std::vector<bool> m_numeric; // by column: every text a number (or empty)
};
