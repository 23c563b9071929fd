/*
 * Builds a one-column tree of check boxes whose state changes only through Toggle and SetChecked,
 * driven by row clicks and Space, and adds a layout with Clear All and Select All buttons wired to
 * SetAll.
 */
#include "dialogs/CheckList.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>

CCheckList::CCheckList(const QString& heading, const QStringList& rows, QWidget* parent)
    : QTreeWidget(parent) {
    setColumnCount(1);
    setHeaderLabels({heading});
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    header()->setSectionsClickable(false);
    for (const QString& text : rows) {
        auto* item = new QTreeWidgetItem(this, {text});
        // Not user-checkable: the click handler below toggles, so a click on the box itself
        // does not toggle twice.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(0, Qt::Unchecked);
    }
    connect(this, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { Toggle(indexOfTopLevelItem(item)); });
}

bool CCheckList::IsChecked(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    // A row out of range has no item and reads as unchecked; SetChecked ignores such rows.
    return item && item->checkState(0) == Qt::Checked;
}

void CCheckList::SetChecked(int row, bool checked) {
    if (QTreeWidgetItem* item = topLevelItem(row))
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void CCheckList::SetAll(bool checked) {
    for (int i = 0; i < topLevelItemCount(); ++i)
        SetChecked(i, checked);
}

void CCheckList::Toggle(int row) {
    SetChecked(row, !IsChecked(row));
}

void CCheckList::keyPressEvent(QKeyEvent* event) {
    // Space on the current row toggles it and is consumed; every other key gets the tree's normal
    // handling.
    if (event->key() == Qt::Key_Space && currentItem()) {
        Toggle(indexOfTopLevelItem(currentItem()));
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

QHBoxLayout* MakeClearSelectRow(CCheckList* list, QWidget* parent) {
    auto* clear = new QPushButton(QObject::tr("Clear All"), parent);
    clear->setObjectName(QStringLiteral("clearAll"));
    // Not auto-default, so Enter in the dialog does not press Clear All or Select All.
    clear->setAutoDefault(false);
    auto* select = new QPushButton(QObject::tr("Select All"), parent);
    select->setObjectName(QStringLiteral("selectAll"));
    select->setAutoDefault(false);
    QObject::connect(clear, &QPushButton::clicked, list, [list] { list->SetAll(false); });
    QObject::connect(select, &QPushButton::clicked, list, [list] { list->SetAll(true); });
    // The layout is returned without a parent, so the caller must add it to a layout of its own.
    auto* row = new QHBoxLayout;
    row->addWidget(clear);
    row->addWidget(select);
    row->addStretch(1);
    return row;
}
