// The element tree following one move: the moved row goes under its new parent's row where a
// rebuild would put it, instead of all rows being made again.
#include "main_window/element_tree_panel.h"

#include "library/item_children.h"
#include "main_window/main_elements_tree_widget.h"
#include "dialogs/tree_rows.h"
#include "workspace/library_workspace.h"

#include <QLineEdit>
#include <QScopeGuard>

namespace kolmo {

namespace {

// Whether the child rows of `parent_row`, `skipped_row` aside, show `children`, `skipped` aside, in order.
bool rows_show(const QTreeWidgetItem* parent_row, const QList<xml::ElementPtr>& children,
               const QTreeWidgetItem* skipped_row, const xml::ElementPtr& skipped) {
    qsizetype next = 0;
    for (int i = 0; i < parent_row->childCount(); ++i) {
        const QTreeWidgetItem* row = parent_row->child(i);
        if (row == skipped_row)
            continue;
        if (next < children.size() && children[next] == skipped)
            ++next;
        if (next >= children.size() || tree_row_element(row) != children[next])
            return false;
        ++next;
    }
    if (next < children.size() && children[next] == skipped)
        ++next;
    return next == children.size();
}

} // namespace

void ElementTreePanel::_follow_element_move(const ElementMove& move) {
    // Rows out of step with the documents are built again from them.
    if (!_move_row(move))
        _rebuild_rows();
    else if (_tree_search_active)
        on_search_text_changed(_search_le->text());
}

bool ElementTreePanel::_move_row(const ElementMove& move) {
    if (_refreshing || !move.element || !move.from || !move.to)
        return false;
    QTreeWidgetItem* const row = _rows.key_to_row.value(move.element->id());
    QTreeWidgetItem* const from_row = _rows.key_to_row.value(move.from->id());
    QTreeWidgetItem* const to_row = _rows.key_to_row.value(move.to->id());
    if (!row || !from_row || !to_row || from_row == to_row || row->parent() != from_row ||
        tree_row_element(to_row) != move.to || tree_row_element(from_row) != move.from)
        return false;
    // Both parents' rows must be what a build gave before the move, the moved row aside.
    const QList<xml::ElementPtr> to_children = _iter_item_children(move.to);
    const qsizetype at = to_children.indexOf(move.element);
    if (at < 0 || !rows_show(to_row, to_children, nullptr, move.element) ||
        !rows_show(from_row, _iter_item_children(move.from), row, nullptr))
        return false;

    // The view forgets the expanded and selected rows it takes out; they come back as they were.
    QList<QTreeWidgetItem*> expanded;
    QList<QTreeWidgetItem*> selected;
    QTreeWidgetItem* const current = _tree->currentItem();
    bool current_moved = false;
    QList<QTreeWidgetItem*> stack{row};
    while (!stack.isEmpty()) {
        QTreeWidgetItem* r = stack.takeLast();
        if (r->isExpanded())
            expanded.append(r);
        if (r->isSelected())
            selected.append(r);
        current_moved = current_moved || r == current;
        for (int i = r->childCount() - 1; i >= 0; --i)
            stack.append(r->child(i));
    }

    _tree->setUpdatesEnabled(false);
    const auto updates_back = qScopeGuard([this] { _tree->setUpdatesEnabled(true); });
    // A current row taken out would make the view pick and scroll to another one while its rows are
    // being laid out again: it lets go of it first, while the layout still holds.
    if (current_moved)
        _tree->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    from_row->takeChild(from_row->indexOfChild(row));
    to_row->insertChild(int(at), row);
    for (QTreeWidgetItem* r : std::as_const(expanded))
        r->setExpanded(true);
    select_tree_rows(_tree, selected);
    if (current_moved)
        _tree->selectionModel()->setCurrentIndex(_tree->indexFromItem(current), QItemSelectionModel::NoUpdate);
    renew_parent_row_texts(from_row, move.from);
    renew_parent_row_texts(to_row, move.to);
    return true;
}

} // namespace kolmo
