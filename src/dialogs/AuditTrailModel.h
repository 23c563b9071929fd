#pragma once
// The audit trail as a read-only table model that holds only the pages of entries on or near
// the screen: the row count comes from one count, a page is read when a cell of it is first
// asked, and a few pages are kept. Sorting reads the trail again in the new order.
#include "db/AuditQuery.h"

#include <QAbstractTableModel>
#include <QCache>

class CQ47Database;

class AuditTrailModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kPageRows = 200;

    AuditTrailModel(CQ47Database& db, QObject* parent = nullptr);

    // Shows the entries of this query (its order kept from the last sort); false when the trail
    // could not be read (the list is then empty and Error() says why).
    bool SetQuery(const AuditQuery& query);
    const AuditQuery& Query() const { return m_query; }
    QString Error() const { return m_strError; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    using Page = std::vector<QStringList>;
    const Page* PageOf(int row) const;
    bool Reload();

    CQ47Database& m_db;
    AuditQuery m_query;
    QStringList m_columns;
    int m_nRows = 0;
    QString m_strError;
    mutable QCache<int, Page> m_pages;
};
