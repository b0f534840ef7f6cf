// The element tree: the window's entry points, forwarded to the element tree panel.
#include "main_window/xml_param_editor.h"

#include "main_window/element_tree_panel.h"
#include "main_window/main_elements_tree_widget.h"

#include <QLineEdit>
#include <QSignalBlocker>

namespace kolmo {

void XMLParamEditor::_refresh_tree_and_collect(bool preserve_state) { _tree_panel->refresh(preserve_state); }

void XMLParamEditor::_rebuild_tree_and_indexes_preserve_filter(bool preserve_tree_state,
                                                               const ParamIndexUpdate& update,
                                                               const std::optional<ElementMove>& move) {
    const QString search_text = search_le()->text();

    _workspace->rebuild(update, preserve_tree_state ? move : std::nullopt);
    if (!preserve_tree_state) {
        // The rows kept their state through the rebuild; this one starts afresh.
        tree_elems()->clearSelection();
        tree_elems()->expandAll();
    }
    {
        const QSignalBlocker blocker(search_le());
        search_le()->setText(search_text);
    }
    on_search_text_changed(search_text);
}

void XMLParamEditor::on_search_text_changed(const QString& text) { _tree_panel->apply_search_text(text); }

std::optional<QString> XMLParamEditor::_make_tree_key(const QTreeWidgetItem* item) const {
    return ElementTreePanel::make_tree_key(item);
}

TreeState XMLParamEditor::_capture_tree_state() const { return _tree_panel->capture_tree_state(); }

void XMLParamEditor::_restore_tree_state(const QSet<QString>& expanded, const QSet<QString>& selected,
                                         const std::optional<QString>& current_key) {
    _tree_panel->restore_tree_state(expanded, selected, current_key);
}

void XMLParamEditor::_expand_item_and_parents(QTreeWidgetItem* it) { ElementTreePanel::expand_item_and_parents(it); }

QList<QTreeWidgetItem*> XMLParamEditor::_filter_top_level_selected(const QList<QTreeWidgetItem*>& items) const {
    return ElementTreePanel::filter_top_level_selected(items);
}

QList<QTreeWidgetItem*> XMLParamEditor::_ordered_tree_selection(const QList<QTreeWidgetItem*>& items) const {
    return _tree_panel->ordered_tree_selection(items);
}

} // namespace kolmo
