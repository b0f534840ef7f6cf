/*
 * Copies a subtree into one flat block and answers questions about it: its written size, whether a
 * live subtree still equals it, and a fresh set of elements on request. A walk gathers pointers to
 * the texts in document order, fill() turns them into nodes followed by attributes, and the nodes'
 * child counts and attribute end marks stand in for links. Thawing, comparing and measuring all
 * rely on that same order. Text counts are changed in batches: retained before the copies are
 * adopted, and released together when the block is dropped.
 */
#include "undo/frozen_tree.h"

#include "library/prefetch.h"
#include "library/xml_bytes.h"

#include <algorithm>
#include <new>
#include <vector>

namespace kolmo {

// The nodes of a copy being made, gathered as the places of their texts in blocks kept per thread
// (a batch makes thousands of small copies); fill() then counts the texts once and copies them
// into a block of the exact size.
struct FrozenTree::Walk {
    // Points into the live elements, so a gathered walk is good only while the tree stays
    // unchanged.
    struct Place {
        const xml::SharedText *tag, *text, *tail;
        // Running total of attributes gathered up to and including this node. Nodes with 2, 0 and
        // 1 attributes store 2, 2 and 3, so the last one owns index 2 alone.
        uint32_t attributes_end;
        uint32_t children;
    };
    struct AttributePlace {
        const xml::SharedText *name, *value;
    };
    std::vector<Place> nodes;
    std::vector<AttributePlace> attributes;
    std::vector<const xml::Element*> stack;

    // Clearing the vectors keeps their capacity, which later walks on the thread reuse. There is
    // one Walk per thread, so a caller must be done with it before anything else on that thread
    // calls scratch() again.
    static Walk& scratch() {
        static thread_local Walk walk;
        walk.nodes.clear();
        walk.attributes.clear();
        walk.stack.clear();
        return walk;
    }
    // Pushes the children last to first, so that the first child is popped next and the walk stays
    // in document order.
    void push_children(const xml::Element& e) {
        const QList<xml::ElementPtr>& children = e.children();
        for (qsizetype i = children.size() - 1; i >= 0; --i) {
            // The children are far apart in memory: all of them are asked for at once.
            const auto* child = reinterpret_cast<const char*>(children[i].get());
            prefetch(child);
            prefetch(child + 64);
            prefetch(child + 128);
            stack.push_back(children[i].get());
        }
    }
    void take(const xml::Element& e) {
        const xml::AttributeList list = e.attributes();
        for (auto it = list.begin(); it != list.end(); ++it)
            attributes.push_back({&it.slot()->name, &it.slot()->value});
        // Must come after the node's attributes were pushed, because attributes.size() is then
        // this node's end mark.
        nodes.push_back({&e.sharedTag(), &e.sharedText(), &e.sharedTail(), uint32_t(attributes.size()),
                         uint32_t(e.childCount())});
        push_children(e);
    }
};

// Expects a walk with its nodes in document order, and leaves the walk's node and attribute lists
// empty.
void FrozenTree::fill(Walk& walk) {
    const size_t node_count = walk.nodes.size();
    const size_t attribute_count = walk.attributes.size();
    // Allocated before any count changes: a failure leaves every text as it was.
    void* block = ::operator new(node_count * sizeof(Node) + attribute_count * sizeof(Attribute));
    xml::TextCounts counts(xml::TextCounts::Count::Retain);
    for (const Walk::Place& p : walk.nodes) {
        counts.add(*p.tag);
        counts.add(*p.text);
        counts.add(*p.tail);
    }
    for (const Walk::AttributePlace& a : walk.attributes) {
        counts.add(*a.name);
        counts.add(*a.value);
    }
    // The counts have to be raised before the adopt() calls below, which take copies that are
    // already counted.
    counts.apply();
    using xml::TextCounts;
    auto* nodes = static_cast<Node*>(block);
    // The attributes start right behind the last node. Node itself contains SharedText members, so
    // its size is a multiple of their alignment and the address suits Attribute too.
    auto* attributes = reinterpret_cast<Attribute*>(nodes + node_count);
    for (size_t i = 0; i < node_count; ++i) {
        const Walk::Place& p = walk.nodes[i];
        new (nodes + i) Node{TextCounts::adopt(*p.tag), TextCounts::adopt(*p.text), TextCounts::adopt(*p.tail),
                             p.attributes_end, p.children};
    }
    for (size_t i = 0; i < attribute_count; ++i)
        new (attributes + i) Attribute{TextCounts::adopt(*walk.attributes[i].name),
                                       TextCounts::adopt(*walk.attributes[i].value)};
    // Gives back a block held earlier before its pointers are overwritten. From the constructor
    // nodes_ is still null and this returns at once.
    clear();
    nodes_ = nodes;
    attributes_ = attributes;
    node_count_ = uint32_t(node_count);
    attribute_count_ = uint32_t(attribute_count);
    // Drops the pointers into the source tree, so that the thread's scratch does not keep them
    // after the copy is done.
    walk.nodes.clear();
    walk.attributes.clear();
}

// Does nothing without a block, which is how a moved-from copy can be destroyed or assigned to.
void FrozenTree::clear() noexcept {
    if (!nodes_)
        return;
    xml::TextCounts counts(xml::TextCounts::Count::Release);
    for (uint32_t i = 0; i < node_count_; ++i) {
        Node& n = nodes_[i];
        // The release of these texts is gathered in counts, so each one is abandoned before
        // ~Node() runs; otherwise the destructor would release it a second time.
        for (xml::SharedText* t : {&n.tag, &n.text, &n.tail}) {
            counts.add(*t);
            xml::TextCounts::abandon(*t);
        }
        n.~Node();
    }
    for (uint32_t i = 0; i < attribute_count_; ++i) {
        Attribute& a = attributes_[i];
        counts.add(a.name);
        counts.add(a.value);
        xml::TextCounts::abandon(a.name);
        xml::TextCounts::abandon(a.value);
        a.~Attribute();
    }
    counts.apply();
    ::operator delete(nodes_);
    nodes_ = nullptr;
    attributes_ = nullptr;
    // byte_size_ is left alone here; move assignment overwrites it right after.
    node_count_ = attribute_count_ = 0;
}

// Takes the block over without touching a text count. The source ends with null pointers and zero
// counts, so its destructor frees nothing.
FrozenTree::FrozenTree(FrozenTree&& o) noexcept
    : nodes_(std::exchange(o.nodes_, nullptr)), attributes_(std::exchange(o.attributes_, nullptr)),
      node_count_(std::exchange(o.node_count_, 0)), attribute_count_(std::exchange(o.attribute_count_, 0)),
      byte_size_(std::exchange(o.byte_size_, 0)) {}

FrozenTree& FrozenTree::operator=(FrozenTree&& o) noexcept {
    // Without this test a self-assignment would free the block it is about to take.
    if (this != &o) {
        clear();
        nodes_ = std::exchange(o.nodes_, nullptr);
        attributes_ = std::exchange(o.attributes_, nullptr);
        node_count_ = std::exchange(o.node_count_, 0);
        attribute_count_ = std::exchange(o.attribute_count_, 0);
        byte_size_ = std::exchange(o.byte_size_, 0);
    }
    return *this;
}

// Starting at a later node also skips the attributes of the nodes before it, through
// attributes_begin(node).
void FrozenTree::gather_texts(xml::TextCounts& counts, size_t node, bool with_root_tail) const {
    for (size_t i = node; i < node_count_; ++i) {
        const Node& n = nodes_[i];
        counts.add(n.tag);
        counts.add(n.text);
        if (i > 0 || with_root_tail)
            counts.add(n.tail);
    }
    for (uint32_t a = attributes_begin(node); a < attribute_count_; ++a) {
        counts.add(attributes_[a].name);
        counts.add(attributes_[a].value);
    }
}

// Walks with its own stack instead of recursion, so a deep tree does not use up the call stack.
// The size is summed afterwards from the finished block.
FrozenTree::FrozenTree(const xml::Element& root) {
    Walk& walk = Walk::scratch();
    walk.stack.push_back(&root);
    while (!walk.stack.empty()) {
        const xml::Element* e = walk.stack.back();
        walk.stack.pop_back();
        walk.take(*e);
    }
    fill(walk);
    byte_size_ = all_bytes();
}

namespace {

// A node's own part of the bytes, as the writer puts it: <tag name="value"…>text</tag> or
// <tag … />, then the tail; `each_attribute` hands every name and value to its argument.
template <typename EachAttribute>
qsizetype own_bytes(const xml::SharedText& tag, const xml::SharedText& text, const xml::SharedText& tail,
                    bool has_children, EachAttribute&& each_attribute) {
    // Counts "<" and the tag name.
    qsizetype total = 1 + written_name_size(tag);
    // The 4 covers a space, the equals sign and two quotes.
    each_attribute([&total](const xml::SharedText& name, const xml::SharedText& value) {
        total += 4 + written_name_size(name) + written_value_size(value);
    });
    // An element with neither children nor text closes with " />", 3 bytes: <a b="c" /> gives 1+1,
    // 4+1+1 and 3, which is 11. Otherwise ">" adds 1 and "</" with ">" adds 3: <a>hi</a> gives
    // 1+1, 1+2 and 3+1, which is 9. An element with children but no text takes the second form.
    if (!has_children && text.isEmpty())
        total += 3;
    else
        total += 1 + written_text_size(text) + 3 + written_name_size(tag);
    return total + written_text_size(tail);
}

// Measures a live element with the same formula as a frozen node, so that the two sizes can be
// subtracted from each other.
qsizetype own_bytes(const xml::Element& e) {
    return own_bytes(e.sharedTag(), e.sharedText(), e.sharedTail(), e.childCount() > 0, [&e](auto&& add) {
        const xml::AttributeList list = e.attributes();
        for (auto it = list.begin(); it != list.end(); ++it)
            add(it.slot()->name, it.slot()->value);
    });
}

} // namespace

// The node's own bytes without its children, which are nodes of their own in the block.
qsizetype FrozenTree::node_bytes(size_t node) const {
    const Node& n = nodes_[node];
    return own_bytes(n.tag, n.text, n.tail, n.children > 0, [&](auto&& add) {
        for (uint32_t a = attributes_begin(node); a < n.attributes_end; ++a)
            add(attributes_[a].name, attributes_[a].value);
    });
}

qsizetype FrozenTree::all_bytes() const {
    qsizetype total = 0;
    for (size_t i = 0; i < node_count_; ++i)
        total += node_bytes(i);
    return total;
}

// Rebuilds the tree from child counts alone. The result is null for a copy that was moved from, as
// it has no nodes.
xml::ElementPtr FrozenTree::thaw(bool with_root_tail) const {
    struct Open {
        xml::Element* element;
        uint32_t left;
    };
    std::vector<Open> stack;
    // Done before any count is raised, so a failure here leaves nothing to undo. The stack holds
    // at most one entry per node, so the later push_back calls do not allocate.
    stack.reserve(node_count_);
    xml::ElementPtr root;
    // Every copy the new nodes take is counted first, in one go; the nodes then adopt them.
    xml::TextCounts counts(xml::TextCounts::Count::Retain);
    // The root's tail is counted under the same condition as it is adopted below; the two must
    // stay in step, or its count would no longer match its copies.
    gather_texts(counts, 0, with_root_tail);
    counts.apply();
    using xml::TextCounts;
    size_t i = 0;
    try {
        uint32_t attributes_begin = 0;
        for (; i < node_count_; ++i) {
            const Node& n = nodes_[i];
            // What can fail comes first (the tag is taken either way); what follows cannot.
            xml::ElementPtr e = xml::Element::create(TextCounts::adopt(n.tag));
            // Room for attributes and children is made here, while the node has adopted no text
            // but its tag.
            e->reserveAttributes(n.attributes_end - attributes_begin);
            if (n.children > 0)
                e->reserveChildren(n.children);
            e->setText(TextCounts::adopt(n.text));
            if (i > 0 || with_root_tail)
                e->setTail(TextCounts::adopt(n.tail));
            for (; attributes_begin < n.attributes_end; ++attributes_begin)
                e->addAttribute(TextCounts::adopt(attributes_[attributes_begin].name),
                                TextCounts::adopt(attributes_[attributes_begin].value));
            // Kept because e is moved into its parent, or into root, before the node can go on the
            // stack.
            xml::Element* raw = e.get();
            if (stack.empty()) {
                root = std::move(e);
            } else {
                // Drops parents whose children have all arrived. For child counts 2, 1, 0, 0 the
                // third node fills the second; the fourth then pops the second and becomes the
                // root's other child.
                while (stack.back().left == 0)
                    stack.pop_back();
                --stack.back().left;
                stack.back().element->appendNew(std::move(e));
            }
            if (n.children > 0)
                stack.push_back({raw, n.children});
        }
    } catch (...) {
        // The copies counted for node i (but its tag) and the nodes after it were never made.
        TextCounts unmade(TextCounts::Count::Release);
        const Node& n = nodes_[i];
        unmade.add(n.text);
        if (i > 0 || with_root_tail)
            unmade.add(n.tail);
        for (uint32_t a = attributes_begin(i); a < n.attributes_end; ++a) {
            unmade.add(attributes_[a].name);
            unmade.add(attributes_[a].value);
        }
        for (size_t j = i + 1; j < node_count_; ++j) {
            unmade.add(nodes_[j].tag);
            unmade.add(nodes_[j].text);
            unmade.add(nodes_[j].tail);
        }
        for (uint32_t a = n.attributes_end; a < attribute_count_; ++a) {
            unmade.add(attributes_[a].name);
            unmade.add(attributes_[a].value);
        }
        throw;
    }
    return root;
}

// The child count is part of the comparison because equal counts all along the walk mean equal
// shapes.
bool FrozenTree::same_node(const Node& n, uint32_t attributes_begin, const xml::Element& e) const {
    return n.children == uint32_t(e.childCount()) && same_texts(n, attributes_begin, e);
}

bool FrozenTree::same_texts(const Node& n, uint32_t attributes_begin, const xml::Element& e) const {
    if (!(n.tag == e.sharedTag()) || !(n.text == e.sharedText()) || !(n.tail == e.sharedTail()))
        return false;
    const xml::AttributeList list = e.attributes();
    // Checked before the loop, so that the index below stays within this node's attributes. They
    // are compared by position: the same attributes in another order count as a difference.
    if (qsizetype(n.attributes_end - attributes_begin) != list.size())
        return false;
    for (auto it = list.begin(); it != list.end(); ++it, ++attributes_begin) {
        const Attribute& a = attributes_[attributes_begin];
        if (!(a.name == it.slot()->name) || !(a.value == it.slot()->value))
            return false;
    }
    return true;
}

bool FrozenTree::same_as(const xml::Element& root) const {
    std::vector<const xml::Element*> stack{&root};
    size_t i = 0;
    uint32_t attributes_begin = 0;
    while (!stack.empty()) {
        const xml::Element* e = stack.back();
        stack.pop_back();
        // The bound is tested first, so that nodes_[i] is not read past the end when the live
        // subtree has more nodes.
        if (i == node_count_ || !same_node(nodes_[i], attributes_begin, *e))
            return false;
        attributes_begin = nodes_[i++].attributes_end;
        const QList<xml::ElementPtr>& children = e->children();
        for (qsizetype c = children.size() - 1; c >= 0; --c)
            stack.push_back(children[c].get());
    }
    return i == node_count_;
}

// Returns nothing when the subtree is unchanged, and a size for any difference, even when the new
// size equals the old one. With frozen sizes 10, 20, 30 and live sizes 10, 5, 20, 30, the total
// goes from 60 by -15, -10 and +30 to 65, the live sum.
std::optional<qsizetype> FrozenTree::size_if_changed(const xml::Element& root) const {
    // The size is the sum of every node's own bytes, so node i here may stand against node i of
    // the subtree whatever the shapes: only the pairs that differ, and the nodes past the shorter
    // of the two, change it.
    std::vector<const xml::Element*>& stack = Walk::scratch().stack;
    stack.push_back(&root);
    qsizetype size = byte_size_;
    bool changed = false;
    size_t i = 0;
    for (; !stack.empty(); ++i) {
        const xml::Element* e = stack.back();
        stack.pop_back();
        // The frozen nodes have run out, so each further live node adds its whole size.
        if (i >= node_count_) {
            size += own_bytes(*e);
            changed = true;
        } else if (!same_node(nodes_[i], attributes_begin(i), *e)) {
            size += own_bytes(*e) - node_bytes(i);
            changed = true;
        }
        const QList<xml::ElementPtr>& children = e->children();
        for (qsizetype c = children.size() - 1; c >= 0; --c)
            stack.push_back(children[c].get());
    }
    // The live subtree ended first, so the sizes of the remaining frozen nodes come off.
    for (; i < node_count_; ++i) {
        size -= node_bytes(i);
        changed = true;
    }
    if (!changed)
        return std::nullopt;
    return size;
}

// Comparing nodes includes their child counts and attribute end marks, so shape and ownership of
// attributes are covered. byte_size_ follows from the rest and is left out.
bool FrozenTree::operator==(const FrozenTree& o) const {
    return node_count_ == o.node_count_ && attribute_count_ == o.attribute_count_ &&
           std::equal(nodes_, nodes_ + node_count_, o.nodes_) &&
           std::equal(attributes_, attributes_ + attribute_count_, o.attributes_);
}

} // namespace kolmo
