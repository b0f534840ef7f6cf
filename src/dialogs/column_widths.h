#pragma once

class QTreeView;

namespace kolmo {

// Widens every column but the last to what its header and rows need, once the rows are in; the
// last one takes the rest. Qt measures a bounded number of rows, so a long list costs no more.
void fit_columns_to_contents(QTreeView* view);

} // namespace kolmo
