#pragma once

class QLineEdit;

namespace kolmo {

// Selects a field's whole text each time it gains focus, by key or by click, so that typing
// replaces a pre-filled value instead of appending to it.
void select_all_on_focus(QLineEdit* edit);

} // namespace kolmo
