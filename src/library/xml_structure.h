#pragma once
#include "library/source_meta.h"
#include "library/xml_element.h"
#include "library/xml_parent_map.h"

#include <QList>
#include <QString>

namespace kolmo {

// Navigation and restructuring of the loaded library documents. Refusals are a null, empty or false
// result that changes nothing; none of these shows a message or touches a view.

// The Body of the element's library, following the logical parents; null when the walk meets no
// Body, or when it would go round in a loop.
xml::ElementPtr _root_body_for_xml(const xml::ElementPtr& elem, const XmlParentMap& parents);

// The first record of sources whose body is that very Body.
SourceMetaPtr _get_source_meta_for_elem(const xml::ElementPtr& elem, const XmlParentMap& parents,
                                        const QList<SourceMetaPtr>& sources);

// The folder holding the element's library file; the empty text when unknown.
QString _source_root_for_elem(const xml::ElementPtr& elem, const XmlParentMap& parents,
                              const QList<SourceMetaPtr>& sources);

// Removes child from parent's first Items container, else from parent itself.
bool _remove_child_from_parent(const xml::ElementPtr& parent, const xml::ElementPtr& child);

// The parent's first Items container (gets aType="0" when it has none), created when missing.
xml::ElementPtr _ensure_items_container(const xml::ElementPtr& parent);

// Appends a child Item the way the parent already holds its children: into its Items container,
// else directly when it has direct Item children, else into a new Items container.
void _append_child_item_like_existing(const xml::ElementPtr& parent_elem, const xml::ElementPtr& child_elem);

// A random version-4 UUID, lower-case, with hyphens and without braces.
QString _new_guid();

// Move a folder or an element to another parent of the same library, as its last child, and record
// the new parent in parents. False, changing nothing, for a move to the current parent, across
// libraries, without a recorded parent, or into the moved element itself or its own subtree.
bool _move_folder_xml(const xml::ElementPtr& folder_elem, const xml::ElementPtr& new_parent_elem, XmlParentMap& parents);
bool _move_item_xml(const xml::ElementPtr& item_elem, const xml::ElementPtr& new_parent_elem, XmlParentMap& parents);

} // namespace kolmo
