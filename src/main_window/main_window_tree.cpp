// The element tree: rows and element indexes, tree keys and tree state, selection order.
#include "main_window/xml_param_editor.h"

#include "library/item_children.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/tree_rows.h"
#include "workspace/element_walk.h"
#include "app/roles.h"

#include <QHash>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalBlocker>

#include <algorithm>

namespace kolmo {

namespace {

// Builds the row of one element below its parent's row; the element index comes from the workspace.
QTreeWidgetItem* make_row(const xml::ElementPtr& elem_ptr, bool has_children, const QSet<quint64>& new_elem_ids) {
    const xml::Element& elem = *elem_ptr;
    const QString caption = elem.get(u"Caption");
    auto* row = new QTreeWidgetItem(QStringList{caption, elem.get(u"Guid")});
    row->setData(0, Qt::UserRole, element_variant(elem_ptr));
    if (_is_folder_item(elem)) {
        QFont font = row->font(0);
        font.setBold(true);
        row->setFont(0, font);
        row->setText(0, (has_children ? FOLDER_WITH_CHILDREN_PREFIX : EMPTY_FOLDER_PREFIX) + caption);
        row->setData(1, Qt::UserRole, ROW_KIND_FOLDER);
        row->setFlags(row->flags() | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
    } else {
        row->setData(1, Qt::UserRole, ROW_KIND_ITEM);
        row->setFlags((row->flags() | Qt::ItemIsDragEnabled) & ~Qt::ItemIsDropEnabled);
    }
    if (new_elem_ids.contains(elem.id()))
        for (int c = 0; c < 2; ++c)
            row->setData(c, NEW_ELEMENT_ROLE, true);
    return row;
}

QTreeWidgetItem* make_library_row(const xml::ElementPtr& body, const QString& file_name) {
    const QString caption = _library_caption_from_body(body);
    auto* row = new QTreeWidgetItem(QStringList{
        caption.isEmpty() ? LIBRARY_ROW_PREFIX + file_name
                          : LIBRARY_ROW_PREFIX + caption + QStringLiteral(" (") + file_name + QLatin1Char(')'),
        file_name});
    row->setData(0, Qt::UserRole, element_variant(body));
    row->setData(1, Qt::UserRole, ROW_KIND_FILE);
    row->setFlags((row->flags() | Qt::ItemIsDropEnabled) & ~Qt::ItemIsDragEnabled);
    QFont font = row->font(0);
    font.setBold(true);
    row->setFont(0, font);
    const QString tip = caption.isEmpty() ? file_name : file_name + QLatin1Char('\n') + caption;
    row->setToolTip(0, tip);
    row->setToolTip(1, tip);
    return row;
}


} // namespace

void XMLParamEditor::_refresh_tree_and_collect(bool preserve_state) {
    TreeState state;
    if (preserve_state)
        state = _capture_tree_state();

    tree_elems->setUpdatesEnabled(false);
    const auto updates_back = qScopeGuard([this] { tree_elems->setUpdatesEnabled(true); });
    tree_elems->clear();
    // The rows are gone, so no list may keep pointing at them.
    _highlighted_items.clear();
    guid_to_itemwidget.clear();
    _tree_key_to_itemwidget.clear();
    _workspace->rebuild_element_index();

    // Each library's rows are built before its row joins the tree, which inserts the whole subtree at once.
    const QSet<quint64>& new_elem_ids = _workspace->_new_elem_ids();
    for (const auto& [body, file_name] : _workspace->libraries_to_show()) {
        QTreeWidgetItem* library_row = make_library_row(body, file_name);
        _tree_key_to_itemwidget.insert(file_tree_key(file_name), library_row);
        if (body) {
            _tree_key_to_itemwidget.insert(xml_tree_key(*body), library_row);
            walk_library_elements(body, library_row,
                                  [&](const xml::ElementPtr& elem, const xml::ElementPtr&, QTreeWidgetItem* parent_row,
                                      const QList<xml::ElementPtr>& children) {
                                      QTreeWidgetItem* row = make_row(elem, !children.isEmpty(), new_elem_ids);
                                      parent_row->addChild(row);
                                      _tree_key_to_itemwidget.insert(xml_tree_key(*elem), row);
                                      const QString guid = elem->get(u"Guid");
                                      if (!guid.isEmpty())
                                          guid_to_itemwidget.insert(guid, row);
                                      return row;
                                  });
        }
        tree_elems->addTopLevelItem(library_row);
    }

    if (preserve_state)
        _restore_tree_state(state.expanded, state.selected, state.current_key);
    else
        tree_elems->expandAll();
}

void XMLParamEditor::_rebuild_tree_and_indexes_preserve_filter(bool preserve_tree_state) {
    const QList<xml::ElementPtr> filtered_before = _workspace->filtered_elements();
    const QString search_text = search_le->text();

    _refresh_tree_and_collect(preserve_tree_state);
    _workspace->params().clear();
    _workspace->params()._build_indexes(_workspace->all_items());
    {
        const QSignalBlocker blocker(search_le);
        search_le->setText(search_text);
    }
    on_search_text_changed(search_text);

    // The filtered elements that are still in the tree stay, the very same objects, in order, once.
    if (!filtered_before.isEmpty()) {
        QSet<quint64> alive;
        alive.reserve(_workspace->all_items().size());
        for (const xml::ElementPtr& e : _workspace->all_items())
            alive.insert(e->id());
        QList<xml::ElementPtr> kept;
        for (const xml::ElementPtr& e : filtered_before)
            if (e && alive.remove(e->id()))
                kept.append(e);
        _workspace->filtered_elements() = kept;
    }
    update_filtered_tree();
}

std::optional<QString> XMLParamEditor::_make_tree_key(const QTreeWidgetItem* item) const {
    if (!item)
        return std::nullopt;
    if (tree_row_kind(item) == ROW_KIND_FILE)
        return file_tree_key(item->text(1));
    if (const xml::ElementPtr elem = tree_row_element(item))
        return xml_tree_key(*elem);
    return std::nullopt;
}

TreeState XMLParamEditor::_capture_tree_state() const {
    TreeState state;
    const QTreeWidgetItem* current = tree_elems->currentItem();
    walk_tree_rows(tree_elems, [&](QTreeWidgetItem* row) {
        const std::optional<QString> key = _make_tree_key(row);
        if (!key)
            return;
        if (row->isExpanded())
            state.expanded.insert(*key);
        if (row->isSelected())
            state.selected.insert(*key);
        if (row == current)
            state.current_key = *key;
    });
    return state;
}

void XMLParamEditor::_restore_tree_state(const QSet<QString>& expanded, const QSet<QString>& selected,
                                         const std::optional<QString>& current_key) {
    for (const QString& key : expanded)
        if (QTreeWidgetItem* row = _tree_key_to_itemwidget.value(key))
            row->setExpanded(true);
    for (const QString& key : selected)
        if (QTreeWidgetItem* row = _tree_key_to_itemwidget.value(key))
            row->setSelected(true);
    // The current row comes back without touching the selection just restored: a plain
    // setCurrentItem would replace a multiple selection by the current row alone.
    if (current_key)
        if (QTreeWidgetItem* row = _tree_key_to_itemwidget.value(*current_key))
            tree_elems->selectionModel()->setCurrentIndex(tree_elems->indexFromItem(row),
                                                          QItemSelectionModel::NoUpdate);
}

void XMLParamEditor::_expand_item_and_parents(QTreeWidgetItem* it) {
    for (; it; it = it->parent())
        it->setExpanded(true);
}

QList<QTreeWidgetItem*> XMLParamEditor::_filter_top_level_selected(const QList<QTreeWidgetItem*>& items) const {
    const QSet<const QTreeWidgetItem*> chosen(items.cbegin(), items.cend());
    QList<QTreeWidgetItem*> kept;
    for (QTreeWidgetItem* row : items) {
        bool inside = false;
        for (const QTreeWidgetItem* up = row ? row->parent() : nullptr; up && !inside; up = up->parent())
            inside = chosen.contains(up);
        if (!inside)
            kept.append(row);
    }
    return kept;
}

QList<QTreeWidgetItem*> XMLParamEditor::_ordered_tree_selection(const QList<QTreeWidgetItem*>& items) const {
    const QList<QTreeWidgetItem*> kept = _filter_top_level_selected(items);
    // Child indexes come from one table per parent met, built once, so no row costs a linear search.
    QHash<const QTreeWidgetItem*, QHash<const QTreeWidgetItem*, int>> index_in_parent;
    const auto index_of = [&](const QTreeWidgetItem* row) {
        const QTreeWidgetItem* parent = row->parent();
        auto it = index_in_parent.find(parent);
        if (it == index_in_parent.end()) {
            QHash<const QTreeWidgetItem*, int> table;
            const int n = parent ? parent->childCount() : tree_elems->topLevelItemCount();
            table.reserve(n);
            for (int i = 0; i < n; ++i)
                table.insert(parent ? parent->child(i) : tree_elems->topLevelItem(i), i);
            it = index_in_parent.insert(parent, table);
        }
        return it->value(row, -1);
    };
    struct Placed {
        QList<int> position;
        QTreeWidgetItem* row;
    };
    QList<Placed> placed;
    placed.reserve(kept.size());
    for (QTreeWidgetItem* row : kept) {
        QList<int> position;
        for (const QTreeWidgetItem* up = row; up; up = up->parent())
            position.prepend(index_of(up));
        placed.append({std::move(position), row});
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.position < b.position; });
    QList<QTreeWidgetItem*> out;
    out.reserve(placed.size());
    for (const Placed& p : placed)
        out.append(p.row);
    return out;
}

} // namespace kolmo
