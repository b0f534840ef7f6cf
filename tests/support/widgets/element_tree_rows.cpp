/*
 * Builds element tree rows by hand and selects one of them, for tests that need a tree without
 * loading a library.
 */
#include "support/widgets/element_tree_rows.h"

#include <QItemSelectionModel>
#include <QTreeWidget>
#include "library/element_variant.h"

#include <QVariant>

namespace kolmo::test {

QTreeWidgetItem* add_element_row(QTreeWidget* tree, const xml::ElementPtr& elem, const QString& kind,
                                 QTreeWidgetItem* parent) {
    auto* row = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    // The tag is passed as the fallback for a missing Caption. A null element gives a row with
    // empty text and no element data, only its kind.
    row->setText(0, elem ? elem->get(u"Caption", elem->tag()) : QString());
    if (elem)
        row->setData(0, Qt::UserRole, element_variant(elem));
    row->setData(1, Qt::UserRole, kind);
    return row;
}

// Only the selection changes; the tree's current item stays where it was.
void select_only(QTreeWidget* tree, QTreeWidgetItem* row) {
    // One selection change, as a click makes it.
    tree->selectionModel()->select(tree->indexFromItem(row),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

} // namespace kolmo::test
