#pragma once
#include "library/xml_element.h"

namespace kolmo {

// One element (with its subtree) that a step took from one logical parent (a folder's <Item> or a
// library's <Body>) to another, so that views can follow the step by moving its row.
struct ElementMove {
    xml::ElementPtr element;
    xml::ElementPtr from;
    xml::ElementPtr to;
};

} // namespace kolmo
