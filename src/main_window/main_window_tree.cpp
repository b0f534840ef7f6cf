// The element tree: the window's entry points other code calls, forwarded to the element tree panel.
#include "main_window/xml_param_editor.h"

#include "main_window/element_tree_panel.h"

namespace kolmo {

void XMLParamEditor::_refresh_tree_and_collect(bool preserve_state) { _tree_panel->refresh(preserve_state); }

void XMLParamEditor::_rebuild_tree_and_indexes_preserve_filter(bool preserve_tree_state,
                                                               const ParamIndexUpdate& update) {
    _tree_panel->rebuild_preserving_search(preserve_tree_state, update);
}

} // namespace kolmo
