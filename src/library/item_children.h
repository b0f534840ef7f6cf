#pragma once
#include "library/xml_element.h"

#include <QList>
#include <QString>

namespace kolmo {

// An Item is a folder when its Content attribute, its first <Content> child's text and its
// ModelFileName attribute are all empty after trimming.
bool is_folder_elem(const xml::Element& item);

// The child Items of a Body or Item in display order: those in its Items containers, then the
// direct ones, stably sorted by lower-cased Caption in code-point order, caption-less ones last.
// A StgContext has none.
QList<xml::ElementPtr> _iter_item_children(const xml::ElementPtr& elem);

// Whether _iter_item_children would give anything, without building or sorting the list.
bool _has_item_children(const xml::Element& elem);

// Removes child from under its logical parent owner, from whichever of the owner's direct Items
// containers holds it or from the owner itself. False, changing nothing, when it is in neither.
bool _remove_item_from_owner(const xml::ElementPtr& owner, const xml::ElementPtr& child);

// The Body's trimmed Caption, else the trimmed Caption of its first Items/Item, else empty.
QString _library_caption_from_body(const xml::ElementPtr& body);

// The Caption of a folder or element row: "📁 " with children, "📂 " without.
inline const QString FOLDER_WITH_CHILDREN_PREFIX = QStringLiteral("📁 ");
inline const QString EMPTY_FOLDER_PREFIX = QStringLiteral("📂 ");
inline const QString LIBRARY_ROW_PREFIX = QStringLiteral("📄 ");

} // namespace kolmo
