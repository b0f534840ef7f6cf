#pragma once
#include "library/item_children.h"
#include "library/xml_element.h"

#include <QList>

#include <utility>

namespace kolmo {

// Whether the walks below visit the element: an <Item> or a <Body>.
inline bool is_walked_element(const xml::Element& elem) { return elem.tag() == u"Item" || elem.tag() == u"Body"; }

// walk_library_elements from `tops`, children of `parent_xml` in display order, whose handle is
// `parent_handle`: each of them and everything below it.
template <class Handle, class Visit>
void walk_item_subtrees(const QList<xml::ElementPtr>& tops, const xml::ElementPtr& parent_xml, Handle parent_handle,
                        Visit&& visit) {
    struct Frame {
        xml::ElementPtr elem;
        Handle parent_handle;
        xml::ElementPtr parent_xml;
    };
    QList<Frame> stack;
    const auto push_children = [&stack](const QList<xml::ElementPtr>& children, const Handle& handle,
                                        const xml::ElementPtr& parent_xml) {
        for (qsizetype i = children.size() - 1; i >= 0; --i)
            stack.append({children[i], handle, parent_xml});
    };
    push_children(tops, parent_handle, parent_xml);
    while (!stack.isEmpty()) {
        Frame f = stack.takeLast();
        const QList<xml::ElementPtr> children = _iter_item_children(f.elem);
        if (!is_walked_element(*f.elem)) {
            push_children(children, f.parent_handle, f.parent_xml);
            continue;
        }
        const Handle handle = visit(f.elem, f.parent_xml, f.parent_handle, children);
        push_children(children, handle, f.elem);
    }
}

// Visits the elements below one library's <Body> the way the element tree shows them, in tree
// order: an element before its descendants, siblings in display order. Only <Item> and <Body>
// elements are visited; any other element passes its children up to the nearest visited one.
// visit(elem, parent_xml, parent_handle, children) returns the handle its children receive.
// Iterative, so deep nesting is safe.
template <class Handle, class Visit>
void walk_library_elements(const xml::ElementPtr& body, Handle body_handle, Visit&& visit) {
    walk_item_subtrees(_iter_item_children(body), body, body_handle, std::forward<Visit>(visit));
}

} // namespace kolmo
