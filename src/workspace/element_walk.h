#pragma once
#include "library/item_children.h"
#include "library/xml_element.h"

#include <QList>

namespace kolmo {

// Visits the elements below one library's <Body> the way the element tree shows them, in tree
// order: an element before its descendants, siblings in display order. Only <Item> and <Body>
// elements are visited; any other element passes its children up to the nearest visited one.
// visit(elem, parent_xml, parent_handle, children) returns the handle its children receive.
// Iterative, so deep nesting is safe.
template <class Handle, class Visit>
void walk_library_elements(const xml::ElementPtr& body, Handle body_handle, Visit&& visit) {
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
    push_children(_iter_item_children(body), body_handle, body);
    while (!stack.isEmpty()) {
        Frame f = stack.takeLast();
        const QList<xml::ElementPtr> children = _iter_item_children(f.elem);
        if (f.elem->tag() != u"Item" && f.elem->tag() != u"Body") {
            push_children(children, f.parent_handle, f.parent_xml);
            continue;
        }
        const Handle handle = visit(f.elem, f.parent_xml, f.parent_handle, children);
        push_children(children, handle, f.elem);
    }
}

} // namespace kolmo
