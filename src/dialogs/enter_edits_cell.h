#pragma once

class QAbstractItemView;

namespace kolmo {

// Enter (or Return) in the view edits its current cell when that cell may be edited, and does
// nothing else: the key goes no further, so no button of the view's dialog takes it. An editor
// that is open keeps the key for its own commit.
void enter_edits_current_cell(QAbstractItemView& view);

} // namespace kolmo
