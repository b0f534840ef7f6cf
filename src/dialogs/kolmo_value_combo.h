#pragma once
#include "params/value_editor_spec.h"

#include <optional>

class QComboBox;

namespace kolmo {

// Refills an editable value field with the host's choices of an editor (labels shown, stored
// values as item data; "— не выбрано —" first when the editor names no default), keeping the value
// it held: a label or stored value among the new choices becomes the current item, any other
// value stays as typed text. Without a list or yes/no editor the field is free text. The field
// emits no signal meanwhile.
void _fill_kolmo_value_combo(QComboBox& combo, const std::optional<KolmoValueEditorSpec>& spec);

// The tooltip of such a field: the editor's description, and for lists and yes/no that the
// library receives the item's code; empty without an editor.
QString kolmo_value_field_tooltip(const std::optional<KolmoValueEditorSpec>& spec);

} // namespace kolmo
