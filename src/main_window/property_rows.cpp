#include "main_window/property_rows.h"

#include "app/roles.h"

#include <QTreeWidget>
#include <QVariant>

namespace kolmo {

xml::ElementPtr _row_element(const QTreeWidgetItem* item, int column) {
    if (!item)
        return nullptr;
    return item->data(column, Qt::UserRole).value<xml::ElementPtr>();
}

bool _is_property_group_row(const QTreeWidgetItem* item) {
    return item && item->data(0, PROPERTY_GROUP_ROW_ROLE).toBool();
}

xml::ElementPtr _first_selected_element(const QTreeWidget* tree_elems) {
    const QList<QTreeWidgetItem*> selected = tree_elems->selectedItems();
    return selected.isEmpty() ? nullptr : _row_element(selected.first());
}

QString _first_selected_kind(const QTreeWidget* tree_elems) {
    const QList<QTreeWidgetItem*> selected = tree_elems->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->data(1, Qt::UserRole).toString();
}

} // namespace kolmo
