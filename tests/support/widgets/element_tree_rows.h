#pragma once
#include "library/xml_element.h"

#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

namespace kolmo::test {

// A row of the element tree as the loader makes it: the element under Qt::UserRole of column 0,
// its kind ("file", "folder", "item") under Qt::UserRole of column 1. Top level without a parent.
QTreeWidgetItem* add_element_row(QTreeWidget* tree, const xml::ElementPtr& elem, const QString& kind,
                                 QTreeWidgetItem* parent = nullptr);

// Makes the row the only selected one, in one selection change.
void select_only(QTreeWidget* tree, QTreeWidgetItem* row);

} // namespace kolmo::test
