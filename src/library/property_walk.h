#pragma once
#include "library/xml_element.h"

namespace kolmo {

// Calls visit(prop) for each <Property> child of the element's first <Properties>, in document
// order; an element without one (or a null element) visits nothing.
template <class Visit>
void for_each_property(const xml::ElementPtr& elem, Visit&& visit) {
    const xml::ElementPtr props = elem ? elem->find(u"Properties") : nullptr;
    if (!props)
        return;
    for (const xml::ElementPtr& prop : props->children())
        if (prop->tag() == u"Property")
            visit(prop);
}

} // namespace kolmo
