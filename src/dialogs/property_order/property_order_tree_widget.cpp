/*
 * Checks each drop against the two-level shape before anything moves. Forbidden drops are ignored,
 * parameter rows dropped at the edge of a group row are moved here by hand, and the remaining
 * drops go to the standard handling.
 */
#include "dialogs/property_order/property_order_tree_widget.h"

#include <QDropEvent>

#include <algorithm>

namespace kolmo {

void PropertyOrderTreeWidget::dropEvent(QDropEvent* event) {
    const QList<QTreeWidgetItem*> dragged = selectedItems();
    if (dragged.isEmpty()) {
        QTreeWidget::dropEvent(event);
        return;
    }
    const bool has_group = std::any_of(dragged.cbegin(), dragged.cend(), [](QTreeWidgetItem* i) { return !i->parent(); });
    const bool has_child = std::any_of(dragged.cbegin(), dragged.cend(), [](QTreeWidgetItem* i) { return i->parent(); });
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    const DropIndicatorPosition indicator = dropIndicatorPosition();
    // A group row is refused on or beside a parameter row and directly on any row, which leaves
    // the edges of group rows and the empty area.
    if (has_group && ((target && target->parent()) || indicator == OnItem)) {
        event->ignore();
        return;
    }
    if (has_child) {
        if (!target) {
            event->ignore();
            return;
        }
        if (!target->parent() && indicator != OnItem) {
            QList<QTreeWidgetItem*> rows;
            for (QTreeWidgetItem* row : dragged)
                if (row->parent())
                    rows.append(row);
            // Dropped above the group row, the rows go to its start; below it, to its end.
            move_into_group(rows, target, indicator == AboveItem);
            // The view ends an internal move it did not carry out itself by removing the rows still
            // selected: after this move those can only be the group rows of a mixed selection, which
            // stay where they are.
            clearSelection();
            if (after_drop_callback)
                after_drop_callback();
            event->accept();
            return;
        }
        if (target->parent() && indicator == OnItem) {
            event->ignore();
            return;
        }
    }
    QTreeWidget::dropEvent(event);
    if (after_drop_callback)
        after_drop_callback();
}

void PropertyOrderTreeWidget::move_into_group(const QList<QTreeWidgetItem*>& rows, QTreeWidgetItem* dest_group, bool at_start) {
    QList<std::pair<std::pair<int, int>, QTreeWidgetItem*>> keyed;
    // The positions are recorded before any row moves, since selectedItems() need not follow tree
    // order and each move shifts the indexes.
    for (QTreeWidgetItem* row : rows)
        keyed.append({{indexOfTopLevelItem(row->parent()), row->parent()->indexOfChild(row)}, row});
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    int at = 0;
    for (const auto& [key, row] : keyed) {
        QTreeWidgetItem* group = row->parent();
        // The index is looked up afresh, as earlier moves may have shifted it. Moving B and C to
        // the start of A, B, C gives B, A, C and then B, C, A.
        group->takeChild(group->indexOfChild(row));
        dest_group->insertChild(at_start ? at++ : dest_group->childCount(), row);
    }
}

} // namespace kolmo
