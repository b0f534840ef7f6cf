// The element tree's rows, built from the XML of the shown libraries.
#include "main_window/tree_row_builder.h"

#include "app/roles.h"
#include "library/item_children.h"
#include "library/tree_key.h"
#include "main_window/element_tree_row.h"
#include "dialogs/tree_rows.h"
#include "workspace/element_walk.h"

#include <QFont>
#include <QTreeWidgetItem>

namespace kolmo {

namespace {

// Builds the row of one element below its parent's row.
ElementTreeRow* make_row(const xml::ElementPtr& elem_ptr, bool has_children, bool folder,
                         const QSet<quint64>& new_elem_ids, const QFont& bold) {
    const xml::Element& elem = *elem_ptr;
    const QString caption = elem.get(u"Caption");
    auto* row = new ElementTreeRow(elem_ptr, folder ? ElementTreeRow::Kind::Folder : ElementTreeRow::Kind::Item,
                                   folder ? folder_row_text(caption, has_children) : caption, elem.get(u"Guid"),
                                   new_elem_ids.contains(elem.id()));
    if (folder) {
        row->setFont(0, bold);
        // A folder can be moved and can take other rows in.
        row->setFlags(row->flags() | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
    } else {
        // Drop has to be cleared explicitly, because a tree item accepts drops by default;
        // otherwise rows could be dropped into a plain item.
        row->setFlags((row->flags() | Qt::ItemIsDragEnabled) & ~Qt::ItemIsDropEnabled);
    }
    return row;
}

ElementTreeRow* make_library_row(const xml::ElementPtr& body, const QString& file_name, const QFont& bold) {
    const LibraryRowTexts texts = library_row_texts(body, file_name);
    auto* row = new ElementTreeRow(body, ElementTreeRow::Kind::File, texts.text, file_name, false);
    row->setToolTip(0, texts.tooltip);
    row->setToolTip(1, texts.tooltip);
    // The reverse of an item: a library takes rows in but cannot be dragged itself.
    row->setFlags((row->flags() | Qt::ItemIsDropEnabled) & ~Qt::ItemIsDragEnabled);
    row->setFont(0, bold);
    return row;
}

} // namespace

// Finds a row by its key text. The prefix picks the map: file names for libraries, numeric ids for
// elements. An unknown prefix gives null.
QTreeWidgetItem* TreeKeyRows::value(const QString& key) const {
    if (key.startsWith(FILE_TREE_KEY_PREFIX))
        return by_file_.value(key.sliced(FILE_TREE_KEY_PREFIX.size()));
    if (!key.startsWith(XML_TREE_KEY_PREFIX))
        return nullptr;
    // Only the key text xml_tree_key makes names the element ("xml::007" or "xml::+7" do not).
    const QStringView digits = QStringView(key).sliced(XML_TREE_KEY_PREFIX.size());
    bool ok = false;
    const quint64 id = digits.toULongLong(&ok);
    // The number is printed back and compared with the text: "007" parses to 7, prints as "7" and
    // is refused, so one element does not answer to several keys.
    return ok && digits == QString::number(id) ? by_element_.value(id) : nullptr;
}

void TreeKeyRows::reserve(qsizetype elements, qsizetype libraries) {
    by_element_.reserve(elements);
    by_file_.reserve(libraries);
}

// The prefix depends on whether the folder has children, so the text must be renewed when it gains
// its first child or loses its last; renew_parent_row_texts does that.
QString folder_row_text(const QString& caption, bool has_children) {
    return (has_children ? FOLDER_WITH_CHILDREN_PREFIX : EMPTY_FOLDER_PREFIX) + caption;
}

// With file "a.xml" and caption "Pumps" the text is the prefix plus "Pumps (a.xml)" and the
// tooltip has the file name above the caption. Without a caption both fall back to the file name.
LibraryRowTexts library_row_texts(const xml::ElementPtr& body, const QString& file_name) {
    const QString caption = _library_caption_from_body(body);
    return {caption.isEmpty() ? LIBRARY_ROW_PREFIX + file_name
                              : LIBRARY_ROW_PREFIX + caption + QStringLiteral(" (") + file_name + QLatin1Char(')'),
            caption.isEmpty() ? file_name : file_name + QLatin1Char('\n') + caption};
}

void set_library_row_texts(QTreeWidgetItem* row, const xml::ElementPtr& body, const QString& file_name) {
    const LibraryRowTexts texts = library_row_texts(body, file_name);
    row->setText(0, texts.text);
    row->setToolTip(0, texts.tooltip);
    row->setToolTip(1, texts.tooltip);
}

// Builds rows for the root and all below it and enters them in the key map. The top row is
// returned without a parent, so the caller has to place it in a tree. GUIDs are not recorded here,
// unlike in build_tree_rows.
QTreeWidgetItem* build_subtree_rows(const xml::ElementPtr& root, const QSet<quint64>& new_elem_ids, TreeKeyRows& keys) {
    QFont bold;
    bold.setBold(true);
    const auto make = [&](const xml::ElementPtr& elem, const QList<xml::ElementPtr>& children) {
        ElementTreeRow* row = make_row(elem, !children.isEmpty(), is_folder_elem(*elem), new_elem_ids, bold);
        keys.insert_element(elem->id(), row);
        return row;
    };
    QTreeWidgetItem* const top = make(root, _iter_item_children(root));
    walk_library_elements(root, top, [&](const xml::ElementPtr& elem, const xml::ElementPtr&, QTreeWidgetItem* parent,
                                         const QList<xml::ElementPtr>& children) -> QTreeWidgetItem* {
        QTreeWidgetItem* row = make(elem, children);
        parent->addChild(row);
        // The returned row serves as the parent for this element's own children.
        return row;
    });
    return top;
}

void renew_parent_row_texts(QTreeWidgetItem* row, const xml::ElementPtr& elem) {
    const QString kind = tree_row_kind(row);
    if (kind == ROW_KIND_FOLDER)
        row->setText(0, folder_row_text(elem->get(u"Caption"), _has_item_children(*elem)));
    else if (kind == ROW_KIND_FILE)
        set_library_row_texts(row, elem, row->text(1));
}

// Turns the flat walk into rows in one pass. A parent is given by its index and must stand before
// its children; a negative index marks a library's start. In a walk A, x(0), y(1), B(-1), z(3),
// library A takes places 0 to 2 and B starts at 3.
QList<QTreeWidgetItem*> build_tree_rows(const QList<BodyWithName>& libraries, const QList<ShownElement>& walk,
                                        const QSet<quint64>& new_elem_ids, TreeRowMaps& maps) {
    QList<QTreeWidgetItem*> library_rows;
    library_rows.reserve(libraries.size());
    // One font for all bold rows (fonts are implicitly shared): the default font, bold.
    QFont bold;
    bold.setBold(true);
    QList<ShownElement> own_walk;
    QList<QTreeWidgetItem*> rows;   // the row of each walked element, by its place in its walk
    qsizetype next = 0;             // where the next library starts in `walk`
    for (const auto& [body, file_name] : libraries) {
        QTreeWidgetItem* library_row = make_library_row(body, file_name, bold);
        maps.key_to_row.insert_file(file_name, library_row);
        library_rows.append(library_row);
        // A library without a body still gets its row and file key, but no element rows.
        if (!body)
            continue;
        maps.key_to_row.insert_element(body->id(), library_row);
        const QList<ShownElement>* elements = &walk;
        qsizetype at = next;
        // The shared walk is used only if this library starts exactly at the expected place.
        // Otherwise a walk of its own is made, and `next` stays put so a later library can still
        // match.
        if (at >= walk.size() || walk[at].elem != body) {
            own_walk.clear();
            append_library_walk(body, own_walk);
            elements = &own_walk;
            at = 0;
        }
        rows.resize(elements->size());
        // The walk's first entry is the body itself, already shown by the library row, so no
        // second row is made and its children hang directly below that one.
        rows[at++] = library_row;
        for (; at < elements->size() && (*elements)[at].parent >= 0; ++at) {
            const ShownElement& shown = (*elements)[at];
            QTreeWidgetItem* row = make_row(shown.elem, shown.has_children, shown.folder, new_elem_ids, bold);
            rows[shown.parent]->addChild(row);
            rows[at] = row;
            maps.key_to_row.insert_element(shown.elem->id(), row);
            if (const QString guid = row->text(1); !guid.isEmpty())
                maps.guid_to_row.insert(guid, row);
        }
        // Only the shared walk moves the start on; places in a library's own walk mean nothing
        // there.
        if (elements == &walk)
            next = at;
    }
    return library_rows;
}

} // namespace kolmo
