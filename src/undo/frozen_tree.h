#pragma once
#include "library/xml_element.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace kolmo {

// An immutable copy of a subtree: every node in document order with its texts, shared with the
// tree it was taken from. Two blocks (nodes, attributes) instead of an element object per node, so
// taking, comparing and dropping a copy cost little; thaw() makes elements again.
class FrozenTree {
public:
    explicit FrozenTree(const xml::Element& root);

    // A new detached subtree holding what was taken; the root without its tail.
    xml::ElementPtr thaw(bool with_root_tail = false) const;
    // Whether the subtree holds the same tags, attributes in the same order, texts and tails (the
    // root's tail included), so that its bytes are the same.
    bool same_as(const xml::Element& root) const;
    bool operator==(const FrozenTree& o) const;

private:
    struct Node {
        xml::SharedText tag, text, tail;
        uint32_t attributes_end;   // the node's attributes run from the previous node's end
        uint32_t children;         // direct children; they follow in document order
        bool operator==(const Node&) const = default;
    };
    struct Attribute {
        xml::SharedText name, value;
        bool operator==(const Attribute&) const = default;
    };
    bool same_node(const Node& n, uint32_t attributes_begin, const xml::Element& e) const;

    std::vector<Node> nodes_;
    std::vector<Attribute> attributes_;
};

} // namespace kolmo
