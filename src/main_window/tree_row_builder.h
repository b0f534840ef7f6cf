#pragma once
#include "library/shown_libraries.h"
#include "workspace/element_index.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

class QTreeWidgetItem;

namespace kolmo {

// The rows by tree key: a library row under its file key and its <Body>'s key, every other row
// under its element's key. Kept by element id, so a build makes no key texts; a key text is read
// when asked.
class TreeKeyRows {
public:
    QTreeWidgetItem* value(const QString& key) const;
    QTreeWidgetItem* value(quint64 element_id) const { return by_element_.value(element_id); }
    qsizetype size() const { return by_element_.size() + by_file_.size(); }
    bool isEmpty() const { return size() == 0; }

    void reserve(qsizetype elements, qsizetype libraries);
    void insert_element(quint64 element_id, QTreeWidgetItem* row) { by_element_.insert(element_id, row); }
    void insert_file(const QString& file_name, QTreeWidgetItem* row) { by_file_.insert(file_name, row); }
    void remove_element(quint64 element_id) { by_element_.remove(element_id); }

private:
    QHash<quint64, QTreeWidgetItem*> by_element_;
    QHash<QString, QTreeWidgetItem*> by_file_;   // file name -> library row
};

// The element tree's rows and the maps that find a row again: by the element's GUID and by tree key.
struct TreeRowMaps {
    QHash<QString, QTreeWidgetItem*> guid_to_row;
    TreeKeyRows key_to_row;
};

// One library row per shown library with the rows of its folders and elements below it, each
// subtree complete before it is returned; rows of the marked elements carry NEW_ELEMENT_ROLE.
// `walk` is the element index's walk of the same libraries (a library it does not hold is walked here).
QList<QTreeWidgetItem*> build_tree_rows(const QList<BodyWithName>& libraries, const QList<ShownElement>& walk,
                                        const QSet<quint64>& new_elem_ids, TreeRowMaps& maps);

// The rows of one subtree the tree shows, `root` (a child of a shown element) first, each below
// its parent's row, entered in the key map; rows of the marked elements carry NEW_ELEMENT_ROLE.
// The GUID map is left to the caller.
QTreeWidgetItem* build_subtree_rows(const xml::ElementPtr& root, const QSet<quint64>& new_elem_ids, TreeKeyRows& keys);

// The texts of a parent row that depend on its children: a folder's mark, a library's caption.
void renew_parent_row_texts(QTreeWidgetItem* row, const xml::ElementPtr& elem);

// Column 0 of a folder's row: its caption behind the mark of a folder with or without children.
QString folder_row_text(const QString& caption, bool has_children);
// Column 0 and the tooltip of a library's row, which name the library by its caption and file.
struct LibraryRowTexts {
    QString text;
    QString tooltip;
};
LibraryRowTexts library_row_texts(const xml::ElementPtr& body, const QString& file_name);
// Column 0 and the tooltips of a library's row, which name the library by its caption and file.
void set_library_row_texts(QTreeWidgetItem* row, const xml::ElementPtr& body, const QString& file_name);

} // namespace kolmo
