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

// Column 0 of a folder's row: its caption behind the mark of a folder with or without children.
QString folder_row_text(const QString& caption, bool has_children);
// Column 0 and the tooltips of a library's row, which name the library by its caption and file.
void set_library_row_texts(QTreeWidgetItem* row, const xml::ElementPtr& body, const QString& file_name);

} // namespace kolmo
