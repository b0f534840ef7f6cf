#pragma once
#include "library/shown_libraries.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

class QTreeWidgetItem;

namespace kolmo {

// The element tree's rows and the maps that find a row again: by the element's GUID and by tree key.
struct TreeRowMaps {
    QHash<QString, QTreeWidgetItem*> guid_to_row;
    QHash<QString, QTreeWidgetItem*> key_to_row;
};

// One library row per shown library with the rows of its folders and elements below it, each
// subtree complete before it is returned; rows of the marked elements carry NEW_ELEMENT_ROLE.
QList<QTreeWidgetItem*> build_tree_rows(const QList<BodyWithName>& libraries, const QSet<quint64>& new_elem_ids,
                                        TreeRowMaps& maps);

} // namespace kolmo
