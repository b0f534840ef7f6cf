#pragma once
#include "library/element_variant.h"

#include <QItemSelection>
#include <QItemSelectionModel>
#include <QList>
#include <QString>
#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace kolmo {

// What every row of the element tree carries: its XML element in column 0 and its kind ("file",
// "folder" or "item") in column 1, both under the user role.
inline const QString ROW_KIND_FILE = QStringLiteral("file");
inline const QString ROW_KIND_FOLDER = QStringLiteral("folder");
inline const QString ROW_KIND_ITEM = QStringLiteral("item");

inline QString tree_row_kind(const QTreeWidgetItem* row) {
    return row ? row->data(1, Qt::UserRole).toString() : QString();
}

inline xml::ElementPtr tree_row_element(const QTreeWidgetItem* row) {
    return row ? element_from_variant(row->data(0, Qt::UserRole)) : nullptr;
}

// Every row of the tree, depth first, a row before its children; hidden and collapsed rows included.
// Iterative, so deep nesting is safe.
template <typename Visit>
void walk_tree_rows(const QTreeWidget* tree, Visit&& visit) {
    QList<QTreeWidgetItem*> stack;
    for (int i = tree->topLevelItemCount() - 1; i >= 0; --i)
        stack.append(tree->topLevelItem(i));
    while (!stack.isEmpty()) {
        QTreeWidgetItem* row = stack.takeLast();
        visit(row);
        for (int i = row->childCount() - 1; i >= 0; --i)
            stack.append(row->child(i));
    }
}

// Adds the rows to the selection in one step, as setSelected on each would, but with one
// selection change (one signal to the views and the properties panel, not one per row).
inline void select_tree_rows(QTreeWidget* tree, const QList<QTreeWidgetItem*>& rows) {
    if (rows.isEmpty() || !tree->selectionModel())
        return;
    QItemSelection selection;
    selection.reserve(rows.size());
    for (QTreeWidgetItem* row : rows)
        if (const QModelIndex index = tree->indexFromItem(row); index.isValid())
            selection.append(QItemSelectionRange(index));
    tree->selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

} // namespace kolmo
