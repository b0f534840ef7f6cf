// The element tree: the window's entry points other code calls, forwarded to the element tree panel.
#include "main_window/xml_param_editor.h"

#include "main_window/element_tree_panel.h"

namespace kolmo {

void XMLParamEditor::_refresh_tree_and_collect(bool preserve_state) { _tree_panel->refresh(preserve_state); }

} // namespace kolmo
