#pragma once
#include "library/xml_element.h"

#include <QtGlobal>

#include <cstdint>
#include <utility>

namespace kolmo {

// An immutable copy of a subtree: every node in document order with its texts, shared with the
// tree it was taken from. One block (nodes, then attributes) instead of an element object per
// node, and the texts' counts changed once per distinct text, so taking, comparing and dropping a
// copy cost little; thaw() makes elements again. The size of the subtree's bytes is counted from
// the sizes its texts keep.
class FrozenTree {
public:
    explicit FrozenTree(const xml::Element& root);

    // A new detached subtree holding what was taken; the root without its tail.
    xml::ElementPtr thaw(bool with_root_tail = false) const;
    // Whether the subtree holds the same tags, attributes in the same order, texts and tails (the
    // root's tail included), so that its bytes are the same.
    bool same_as(const xml::Element& root) const;
    bool operator==(const FrozenTree& o) const;
    // element_byte_size of the subtree it was taken from (with the root's tail).
    qsizetype byte_size() const { return byte_size_; }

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
    struct Walk;
    // Moves what a walk gathered into this copy's block; the texts are counted in one go.
    void fill(Walk& walk);
    bool same_node(const Node& n, uint32_t attributes_begin, const xml::Element& e) const;
    bool same_texts(const Node& n, uint32_t attributes_begin, const xml::Element& e) const;
    uint32_t attributes_begin(size_t node) const { return node == 0 ? 0 : nodes_[node - 1].attributes_end; }
    qsizetype node_bytes(size_t node) const;
    qsizetype all_bytes() const;
    // Gathers the texts of the nodes from `node` on (the root's tail only when asked).
    void gather_texts(xml::TextCounts& counts, size_t node, bool with_root_tail) const;
    void clear() noexcept;

    // One block: the nodes, then the attributes.
    Node* nodes_ = nullptr;
    Attribute* attributes_ = nullptr;
    uint32_t node_count_ = 0;
    uint32_t attribute_count_ = 0;
    qsizetype byte_size_ = 0;

public:
    FrozenTree(FrozenTree&& o) noexcept;
    FrozenTree& operator=(FrozenTree&& o) noexcept;
    FrozenTree(const FrozenTree&) = delete;
    FrozenTree& operator=(const FrozenTree&) = delete;
    ~FrozenTree() { clear(); }
};

} // namespace kolmo
