/*
 * Reads back what the rows of both trees carry in their data roles, answering null or false for a
 * missing row, so handlers can pass on a row without testing it first.
 */
#include "main_window/property_rows.h"

#include "app/roles.h"
#include "dialogs/tree_rows.h"

#include <QTreeWidget>

namespace kolmo {

xml::ElementPtr _row_element(const QTreeWidgetItem* item, int column) {
    return item ? element_from_variant(item->data(column, Qt::UserRole)) : nullptr;
}

bool _is_property_group_row(const QTreeWidgetItem* item) {
    return item && item->data(0, PROPERTY_GROUP_ROW_ROLE).toBool();
}

xml::ElementPtr _first_selected_element(const QTreeWidget* tree_elems) {
    const QList<QTreeWidgetItem*> selected = tree_elems->selectedItems();
    // Null both for an empty selection and for a selected row without an element.
    return selected.isEmpty() ? nullptr : _row_element(selected.first());
}

} // namespace kolmo
