#pragma once
#include <QString>

class QComboBox;

namespace kolmo {

// The stored value chosen in a combo box filled from _kolmo_editor_choices (labels as text, stored
// values as item data); for an item without data, or no current item, the text shown or typed.
QString _combo_current_storage_text(const QComboBox& combo);

} // namespace kolmo
