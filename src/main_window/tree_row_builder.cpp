// The element tree's rows, built from the XML of the shown libraries.
#include "main_window/tree_row_builder.h"

#include "app/roles.h"
#include "library/item_children.h"
#include "library/tree_key.h"
#include "main_window/tree_rows.h"
#include "workspace/element_walk.h"

#include <QFont>
#include <QTreeWidgetItem>

namespace kolmo {

namespace {

// Builds the row of one element below its parent's row.
QTreeWidgetItem* make_row(const xml::ElementPtr& elem_ptr, bool has_children, const QSet<quint64>& new_elem_ids,
                          const QFont& bold) {
    const xml::Element& elem = *elem_ptr;
    const QString caption = elem.get(u"Caption");
    auto* row = new QTreeWidgetItem(QStringList{caption, elem.get(u"Guid")});
    row->setData(0, Qt::UserRole, element_variant(elem_ptr));
    if (_is_folder_item(elem)) {
        row->setFont(0, bold);
        row->setText(0, folder_row_text(caption, has_children));
        row->setData(1, Qt::UserRole, ROW_KIND_FOLDER);
        row->setFlags(row->flags() | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
    } else {
        row->setData(1, Qt::UserRole, ROW_KIND_ITEM);
        row->setFlags((row->flags() | Qt::ItemIsDragEnabled) & ~Qt::ItemIsDropEnabled);
    }
    if (new_elem_ids.contains(elem.id()))
        for (int c = 0; c < 2; ++c)
            row->setData(c, NEW_ELEMENT_ROLE, true);
    return row;
}

QTreeWidgetItem* make_library_row(const xml::ElementPtr& body, const QString& file_name, const QFont& bold) {
    auto* row = new QTreeWidgetItem(QStringList{QString(), file_name});
    set_library_row_texts(row, body, file_name);
    row->setData(0, Qt::UserRole, element_variant(body));
    row->setData(1, Qt::UserRole, ROW_KIND_FILE);
    row->setFlags((row->flags() | Qt::ItemIsDropEnabled) & ~Qt::ItemIsDragEnabled);
    row->setFont(0, bold);
    return row;
}

} // namespace

QString folder_row_text(const QString& caption, bool has_children) {
    return (has_children ? FOLDER_WITH_CHILDREN_PREFIX : EMPTY_FOLDER_PREFIX) + caption;
}

void set_library_row_texts(QTreeWidgetItem* row, const xml::ElementPtr& body, const QString& file_name) {
    const QString caption = _library_caption_from_body(body);
    row->setText(0, caption.isEmpty() ? LIBRARY_ROW_PREFIX + file_name
                                      : LIBRARY_ROW_PREFIX + caption + QStringLiteral(" (") + file_name + QLatin1Char(')'));
    const QString tip = caption.isEmpty() ? file_name : file_name + QLatin1Char('\n') + caption;
    row->setToolTip(0, tip);
    row->setToolTip(1, tip);
}

QList<QTreeWidgetItem*> build_tree_rows(const QList<BodyWithName>& libraries, const QSet<quint64>& new_elem_ids,
                                        TreeRowMaps& maps) {
    QList<QTreeWidgetItem*> library_rows;
    library_rows.reserve(libraries.size());
    // One font for all bold rows (fonts are implicitly shared): the default font, bold.
    QFont bold;
    bold.setBold(true);
    for (const auto& [body, file_name] : libraries) {
        QTreeWidgetItem* library_row = make_library_row(body, file_name, bold);
        maps.key_to_row.insert(file_tree_key(file_name), library_row);
        if (body) {
            maps.key_to_row.insert(xml_tree_key(*body), library_row);
            walk_library_elements(body, library_row,
                                  [&](const xml::ElementPtr& elem, const xml::ElementPtr&, QTreeWidgetItem* parent_row,
                                      const QList<xml::ElementPtr>& children) {
                                      QTreeWidgetItem* row = make_row(elem, !children.isEmpty(), new_elem_ids, bold);
                                      parent_row->addChild(row);
                                      maps.key_to_row.insert(xml_tree_key(*elem), row);
                                      const QString guid = elem->get(u"Guid");
                                      if (!guid.isEmpty())
                                          maps.guid_to_row.insert(guid, row);
                                      return row;
                                  });
        }
        library_rows.append(library_row);
    }
    return library_rows;
}

} // namespace kolmo
