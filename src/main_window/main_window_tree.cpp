// The element tree: rows and element indexes, tree keys and tree state, selection order.
#include "main_window/xml_param_editor.h"

#include "library/item_children.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/tree_rows.h"
#include "app/roles.h"

#include <QHash>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalBlocker>

#include <algorithm>

namespace kolmo {

namespace {

// Builds the rows below one library row and fills the element indexes as it goes, in tree order:
// a row before its descendants, siblings in display order. Iterative, so deep nesting is safe.
class RowBuilder {
public:
    explicit RowBuilder(XMLParamEditor& w) : w_(w) {}

    void recurse(const xml::ElementPtr& elem, QTreeWidgetItem* parent_item, const QString& parent_path,
                 const xml::ElementPtr& parent_xml) {
        QList<Frame> stack{{elem, parent_item, parent_path, parent_xml}};
        while (!stack.isEmpty()) {
            Frame f = stack.takeLast();
            const QList<xml::ElementPtr> children = _iter_item_children(f.elem);
            if (f.elem->tag() != u"Item" && f.elem->tag() != u"Body") {
                push_children(stack, children, f.parent_item, f.parent_path, f.parent_xml);
                continue;
            }
            QTreeWidgetItem* row = make_row(f.elem, f.parent_xml, !children.isEmpty());
            if (f.parent_item)
                f.parent_item->addChild(row);
            else
                w_.tree_elems->addTopLevelItem(row);

            const QString guid = f.elem->get(u"Guid");
            QString segment = f.elem->get(u"Caption");
            if (segment.isEmpty())
                segment = guid;
            const QString path =
                f.parent_path.isEmpty() || !f.parent_item ? segment : f.parent_path + QStringLiteral(" > ") + segment;
            if (!guid.isEmpty()) {
                w_.guid_to_itemwidget.insert(guid, row);
                w_.guid_to_path.insert(guid, path);
                w_.guid_to_element.insert(guid, f.elem);
            }
            if (f.elem->tag() == u"Item" && tree_row_kind(row) == ROW_KIND_ITEM)
                w_.all_items.append(f.elem);
            push_children(stack, children, row, path, f.elem);
        }
    }

private:
    struct Frame {
        xml::ElementPtr elem;
        QTreeWidgetItem* parent_item;
        QString parent_path;
        xml::ElementPtr parent_xml;
    };

    static void push_children(QList<Frame>& stack, const QList<xml::ElementPtr>& children, QTreeWidgetItem* row,
                              const QString& path, const xml::ElementPtr& parent_xml) {
        for (qsizetype i = children.size() - 1; i >= 0; --i)
            stack.append({children[i], row, path, parent_xml});
    }

    QTreeWidgetItem* make_row(const xml::ElementPtr& elem_ptr, const xml::ElementPtr& parent_xml, bool has_children) {
        const xml::Element& elem = *elem_ptr;
        const QString caption = elem.get(u"Caption");
        auto* row = new QTreeWidgetItem(QStringList{caption, elem.get(u"Guid")});
        row->setData(0, Qt::UserRole, element_variant(elem_ptr));
        if (parent_xml)
            w_._xml_parent_by_id.insert(elem.id(), parent_xml);
        w_._tree_key_to_itemwidget.insert(xml_tree_key(elem), row);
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
        if (w_._new_elem_ids.contains(elem.id()))
            for (int c = 0; c < 2; ++c)
                row->setData(c, NEW_ELEMENT_ROLE, true);
        return row;
    }

    XMLParamEditor& w_;
};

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
    guid_to_path.clear();
    all_items.clear();
    guid_to_element.clear();
    _xml_parent_by_id.clear();
    _tree_key_to_itemwidget.clear();

    // Each library's rows are built before its row joins the tree, which inserts the whole subtree at once.
    RowBuilder builder(*this);
    for (const auto& [body, file_name] : _libraries_to_show(bodies_with_names, bodies, loaded_file_path)) {
        QTreeWidgetItem* row = make_library_row(body, file_name);
        _tree_key_to_itemwidget.insert(file_tree_key(file_name), row);
        if (body) {
            _tree_key_to_itemwidget.insert(xml_tree_key(*body), row);
            for (const xml::ElementPtr& child : _iter_item_children(body))
                builder.recurse(child, row, file_name, body);
        }
        tree_elems->addTopLevelItem(row);
    }

    if (preserve_state)
        _restore_tree_state(state.expanded, state.selected, state.current_key);
    else
        tree_elems->expandAll();
}

void XMLParamEditor::_rebuild_tree_and_indexes_preserve_filter(bool preserve_tree_state) {
    const QList<xml::ElementPtr> filtered_before = filtered_elements;
    const QString search_text = search_le->text();

    _refresh_tree_and_collect(preserve_tree_state);
    params.clear();
    params._build_indexes(all_items);
    {
        const QSignalBlocker blocker(search_le);
        search_le->setText(search_text);
    }
    on_search_text_changed(search_text);

    // The filtered elements that are still in the tree stay, the very same objects, in order, once.
    if (!filtered_before.isEmpty()) {
        QSet<quint64> alive;
        alive.reserve(all_items.size());
        for (const xml::ElementPtr& e : all_items)
            alive.insert(e->id());
        QList<xml::ElementPtr> kept;
        for (const xml::ElementPtr& e : filtered_before)
            if (e && alive.remove(e->id()))
                kept.append(e);
        filtered_elements = kept;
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
