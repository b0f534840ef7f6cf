/*
 * Copies the structure tree's selected items into the dialog's state at each mouse press, before
 * the tree handles that press, and lets the event go on.
 */
#include "dialogs/element_import/import_tree_click_filter.h"

#include "dialogs/element_import/import_elements_dialog.h"

#include <QEvent>
#include <QTreeWidget>

namespace kolmo {

_TreeShiftClickFilter::_TreeShiftClickFilter(ImportElementsDialog* dialog) : QObject(dialog), _dialog(dialog) {}

bool _TreeShiftClickFilter::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress)
        _dialog->mutable_state()._pre_click_selection = _dialog->widgets().structure_tree->selectedItems();
    return false;
}

} // namespace kolmo
