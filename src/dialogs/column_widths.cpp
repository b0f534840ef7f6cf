/*
 * Sizes the visible columns of a tree view in one pass, skipping hidden ones and leaving the last
 * to stretch.
 */
#include "dialogs/column_widths.h"

#include <QHeaderView>
#include <QTreeView>

namespace kolmo {

void fit_columns_to_contents(QTreeView* view) {
    QHeaderView* header = view->header();
    header->setStretchLastSection(true);
    for (int column = 0; column + 1 < header->count(); ++column)
        if (!view->isColumnHidden(column))
            view->resizeColumnToContents(column);
}

} // namespace kolmo
