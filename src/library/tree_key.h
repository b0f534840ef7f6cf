#pragma once
#include "library/xml_element.h"

#include <QSet>
#include <QString>

#include <optional>

namespace kolmo {

// Tree keys name a row of the element tree by what it stands for, so the row of the same library
// or element is found again after a rebuild. The texts are shared by every part that forms keys.
inline const QString FILE_TREE_KEY_PREFIX = QStringLiteral("file::");
inline const QString XML_TREE_KEY_PREFIX = QStringLiteral("xml::");

inline QString file_tree_key(const QString& library_file_name) { return FILE_TREE_KEY_PREFIX + library_file_name; }
inline QString xml_tree_key(quint64 element_id) { return XML_TREE_KEY_PREFIX + QString::number(element_id); }
inline QString xml_tree_key(const xml::Element& elem) { return xml_tree_key(elem.id()); }

// Expanded, selected and current rows by tree key, from the capture before a rebuild to the restore
// after it.
struct TreeState {
    QSet<QString> expanded;
    QSet<QString> selected;
    std::optional<QString> current_key;
};

} // namespace kolmo
