#pragma once
#include "library/xml_element.h"

class QTreeWidget;
class QTreeWidgetItem;

// What the rows of the properties tree hold, read back.
namespace kolmo {

// The XML element held under Qt::UserRole of the column; null when there is none.
xml::ElementPtr _row_element(const QTreeWidgetItem* item, int column = 0);

// True for a group row of the properties tree.
bool _is_property_group_row(const QTreeWidgetItem* item);

// The element the properties panel shows: that of the first selected row of the element tree.
xml::ElementPtr _first_selected_element(const QTreeWidget* tree_elems);

} // namespace kolmo
