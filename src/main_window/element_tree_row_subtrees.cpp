// The element tree following subtrees that came into the shown libraries or left them (a paste, its
// undo and redo): their rows go in where a rebuild would put them, or go, instead of all rows
// being made again.
#include "main_window/element_tree_panel.h"

#include "library/item_children.h"
#include "main_window/main_elements_tree_widget.h"
#include "dialogs/tree_rows.h"
#include "workspace/library_workspace.h"

#include <QLineEdit>
#include <QScopeGuard>

namespace kolmo {

namespace {

// The GUID texts of the row and every row below it.
void collect_guids(QTreeWidgetItem* top, QSet<QString>& guids, QSet<const QTreeWidgetItem*>* rows = nullptr) {
    QList<QTreeWidgetItem*> stack{top};
    while (!stack.isEmpty()) {
        QTreeWidgetItem* row = stack.takeLast();
        if (const QString guid = row->text(1); !guid.isEmpty())
            guids.insert(guid);
        if (rows)
            rows->insert(row);
        for (int i = 0; i < row->childCount(); ++i)
            stack.append(row->child(i));
    }
}

} // namespace

void ElementTreePanel::_follow_subtrees(const QList<xml::ElementPtr>& roots, bool inserted) {
    // Rows out of step with the documents are built again from them.
    if (!(inserted ? _insert_rows(roots) : _remove_rows(roots)))
        _rebuild_rows();
    else if (!inserted && _tree_search_active)
        on_search_text_changed(_search_le->text());   // rows that led only to the removed ones hide
}

void ElementTreePanel::_renew_guid_rows(const QSet<QString>& guids) {
    for (const QString& guid : guids) {
        const xml::ElementPtr elem = _workspace.guid_to_element().value(guid);
        if (QTreeWidgetItem* row = elem ? _rows.key_to_row.value(elem->id()) : nullptr)
            _rows.guid_to_row.insert(guid, row);
        else
            _rows.guid_to_row.remove(guid);
    }
}

bool ElementTreePanel::_insert_rows(const QList<xml::ElementPtr>& roots) {
    if (_refreshing)
        return false;
    QSet<quint64> pending;   // roots whose rows are not in yet
    for (const xml::ElementPtr& root : roots) {
        if (!root || _rows.key_to_row.value(root->id()))
            return false;
        pending.insert(root->id());
    }
    _tree->setUpdatesEnabled(false);
    const auto updates_back = qScopeGuard([this] { _tree->setUpdatesEnabled(true); });
    QSet<QString> guids;
    for (const xml::ElementPtr& root : roots) {
        pending.remove(root->id());
        const xml::ElementPtr parent = _workspace._xml_parent_by_id().value(root->id());
        QTreeWidgetItem* const parent_row = parent ? _rows.key_to_row.value(parent->id()) : nullptr;
        if (!parent_row || tree_row_element(parent_row) != parent)
            return false;
        // The parent's rows must show its children in order, the new ones still to come aside.
        int at = -1;
        int next = 0;
        for (const xml::ElementPtr& child : _iter_item_children(parent)) {
            if (child == root) {
                at = next;
            } else if (!pending.contains(child->id())) {
                if (next >= parent_row->childCount() || tree_row_element(parent_row->child(next)) != child)
                    return false;
                ++next;
            }
        }
        if (at < 0 || next != parent_row->childCount())
            return false;
        QTreeWidgetItem* const row = build_subtree_rows(root, _workspace._new_elem_ids(), _rows.key_to_row);
        parent_row->insertChild(at, row);
        renew_parent_row_texts(parent_row, parent);
        collect_guids(row, guids);
    }
    _renew_guid_rows(guids);
    if (_tree_search_active)
        on_search_text_changed(_search_le->text());
    return true;
}

bool ElementTreePanel::_remove_rows(const QList<xml::ElementPtr>& roots) {
    if (_refreshing)
        return false;
    QList<QTreeWidgetItem*> rows;
    for (const xml::ElementPtr& root : roots) {
        QTreeWidgetItem* const row = root ? _rows.key_to_row.value(root->id()) : nullptr;
        if (!row || !row->parent() || tree_row_element(row) != root || rows.contains(row))
            return false;
        rows.append(row);
    }
    QSet<QString> guids;
    QSet<const QTreeWidgetItem*> gone;
    for (QTreeWidgetItem* row : std::as_const(rows))
        collect_guids(row, guids, &gone);
    for (const QTreeWidgetItem* row : std::as_const(gone))
        if (const xml::ElementPtr elem = tree_row_element(row))
            _rows.key_to_row.remove_element(elem->id());
    _highlighted_items.removeIf([&](QTreeWidgetItem* row) { return gone.contains(row); });

    _tree->setUpdatesEnabled(false);
    const auto updates_back = qScopeGuard([this] { _tree->setUpdatesEnabled(true); });
    // A current row taken out would make the view pick and scroll to another one while its rows
    // are laid out again: it lets go of it first.
    if (gone.contains(_tree->currentItem()))
        _tree->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* row : std::as_const(rows)) {
        QTreeWidgetItem* const parent_row = row->parent();
        delete parent_row->takeChild(parent_row->indexOfChild(row));
        if (const xml::ElementPtr parent = tree_row_element(parent_row))
            renew_parent_row_texts(parent_row, parent);
    }
    _renew_guid_rows(guids);
    return true;
}

} // namespace kolmo
